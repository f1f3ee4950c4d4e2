// The desktop's folder chooser.
#pragma once

#include <string>

namespace platform::ui {

struct Dialog;

// Runs the desktop's own folder chooser where the theme offers one (else Qt's),
// modal over owner, with the caption (UTF-8), open at startFolder or, when that is
// missing, at the nearest folder above it that exists. Returns the chosen folder's
// absolute path, or the empty text when the user cancelled. Timers and calls from
// other threads go on while it is open. UI thread only.
std::string ChooseFolder(Dialog* owner, const char* caption, const char* startFolder);

}
