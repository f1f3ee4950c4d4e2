// A dialog as the user sees it: where its window and controls are, what they show
// and which state they are in. A dialog that is gone reads as empty.
#pragma once

#include "platform/ui/Dialog.h"

#include <optional>
#include <string>

namespace httpd::test::gui {

struct Rect {
    int X, Y, Width, Height;
};

// Pixels, relative to the client area.
Rect ControlGeometry(platform::ui::Dialog* dialog, int id);
// Pixels: the frame's position and the client area's size.
Rect WindowGeometry(platform::ui::Dialog* dialog);
// The screen position of the client area's top-left corner, and its size.
Rect ClientOrigin(platform::ui::Dialog* dialog);

bool IsVisible(platform::ui::Dialog* dialog);
bool IsControlEnabled(platform::ui::Dialog* dialog, int id);
// Whether the control is the window's focus widget, active window or not.
bool HasFocus(platform::ui::Dialog* dialog, int id);
// Whether the program gave the window an icon of its own.
bool HasIcon(platform::ui::Dialog* dialog);
std::string WindowTitle(platform::ui::Dialog* dialog);

// The kind of widget that stands for the control; empty when there is none.
std::optional<platform::ui::ControlKind> ControlKindOf(platform::ui::Dialog* dialog, int id);

// The text as last set, whether or not the window has painted it yet.
std::string ControlText(platform::ui::Dialog* dialog, int id);
int ControlLimit(platform::ui::Dialog* dialog, int id);
int ProgressPosition(platform::ui::Dialog* dialog, int id);
// Whether a selectable text of several lines (WrapLines) shows its whole text.
bool ShowsWholeText(platform::ui::Dialog* dialog, int id);
// What the user's selection of a whole selectable text of several lines puts on
// the clipboard (Ctrl+A, Ctrl+C).
std::string CopiedSelection(platform::ui::Dialog* dialog, int id);
// Where an edit box's cursor stands, which decides the part of a long text in view.
int EditCursorPosition(platform::ui::Dialog* dialog, int id);
// How many times the control has been painted since the first call for it.
int PaintCount(platform::ui::Dialog* dialog, int id);
int ListCurrentIndex(platform::ui::Dialog* dialog, int id);
std::string ListEntryText(platform::ui::Dialog* dialog, int id, int index);
// The tooltip that hovering over the entry shows (the whole text of an entry the box
// cuts), or empty when it shows none.
std::string ListEntryToolTip(platform::ui::Dialog* dialog, int id, int index);

// What a static or selectable text shows on screen now, which may be shortened.
std::string ShownText(platform::ui::Dialog* dialog, int id);
std::string ControlToolTip(platform::ui::Dialog* dialog, int id);
// The part of a selectable text that the user has selected.
std::string SelectedText(platform::ui::Dialog* dialog, int id);

}
