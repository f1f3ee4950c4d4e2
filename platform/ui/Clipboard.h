// The desktop's clipboard.
#pragma once

namespace platform::ui {

// Puts the UTF-8 text on the clipboard, and on X11 into the selection too, which a
// middle click pastes. The text stays there while the program runs or until
// another program replaces it. Any thread.
void CopyToClipboard(const char* text);

}
