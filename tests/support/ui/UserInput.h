// The user's actions on a dialog: keys, clicks, list selection, the close and
// minimise boxes, and typing. Keys and clicks are QtTest's key and mouse events,
// which reach the widgets as the user's own do. A dialog that is gone takes none.
#pragma once

#include "platform/ui/Dialog.h"

#include <string>
#include <vector>

namespace httpd::test::gui {

enum class Key { Escape, Enter };

// Presses and releases the key at the dialog's focused widget, or at the window
// when none has the focus.
void PressKey(platform::ui::Dialog* dialog, Key key);

// A left click in the middle of a push button, or on a check box's box. A disabled
// control ignores it, as it ignores the mouse.
void ClickControl(platform::ui::Dialog* dialog, int id);

// A double click in the middle of the control, which in a text selects a word.
void DoubleClickControl(platform::ui::Dialog* dialog, int id);

// Presses Tab from the focused control until the focus comes back to it; returns
// the ids of the controls it stopped at, the focused one first. Empty when no
// control has the focus.
std::vector<int> TabThroughControls(platform::ui::Dialog* dialog);

// A left click on a list box's entry, scrolled into view first. An index outside
// the list clicks nothing.
void SelectListEntry(platform::ui::Dialog* dialog, int id, int index);

// What the close box does: the window is asked to close.
void RequestClose(platform::ui::Dialog* dialog);

// What the minimise box does.
void Minimize(platform::ui::Dialog* dialog);

// Types the UTF-8 text into an edit box one character at a time, each as a key
// press and release, subject to the box's limit, filter and read-only state.
void TypeText(platform::ui::Dialog* dialog, int id, const std::string& text);

}
