// Icon 102: a folder in front of a globe, 16 x 16 pixels in 16 colours, as XPM lines.
#include "resources/DialogTemplates.h"

namespace {

// One row of the picture a line.
// clang-format off
const char* const MainIconXpm[] = {
    "16 16 8 1",
    "  c None",
    ". c #1A1A1A",
    "y c #F6C944",
    "o c #C98E1B",
    "b c #2F6FD6",
    "l c #9CCBFF",
    "w c #FFF2B8",
    "g c #3DA047",
    "         ...    ",
    "       ..blb..  ",
    "      .blblblb. ",
    "      .ggblbgg. ",
    "     .blbblbglb.",
    "     .lllllllll.",
    "     .blbblbblb.",
    ".......bgblbgg. ",
    ".yyyy........b. ",
    ".wwwwwwwwwwy..  ",
    ".yyyyyyyyyyo.   ",
    ".yyyyyyyyyyo.   ",
    ".yyyyyyyyyyo.   ",
    ".yyyyyyyyyyo.   ",
    ".ooooooooooo.   ",
    ".............   "
};
// clang-format on

}

const platform::ui::IconImage MainIcon = { MainIconXpm };
