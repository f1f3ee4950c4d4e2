// Checks, for tests of the program's dialogs, that a window is built from its
// template without restating how dialog units become pixels (the layer's own tests
// hold the exact pixels), and that a template keeps the controls it once had.
#pragma once

#include "platform/ui/Dialog.h"

#include <span>

namespace httpd::test::gui {

// Expects (as GoogleTest expectations) every control of the template whose id is
// its own to be there as a widget of its kind and inside the window, and the
// controls to keep the template's arrangement: of two controls, the one further
// left, further up, wider or taller in dialog units is so in pixels too, and
// controls equal in any of these stay equal.
void ExpectTemplateArrangement(platform::ui::Dialog* dialog, const platform::ui::DialogTemplate& dialogTemplate);

// A control as an earlier version of a template had it, in the template's units.
struct KeptControl {
    int Id;
    platform::ui::ControlKind Kind;
    const char* Text;
    int X, Y, Width, Height;
};

// Expects (as GoogleTest expectations) the template to hold each of the controls
// with the same id, kind, text, position and size.
void ExpectControlsKept(const platform::ui::DialogTemplate& dialogTemplate, std::span<const KeptControl> kept);

}
