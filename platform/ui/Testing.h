// Test seams of the UI layer: modeless dialogs, simulated user input, message box
// answers, geometry and screenshots. Linked only into tests (httpd_platform_testing).
#pragma once

#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"

#include <chrono>
#include <functional>
#include <string>

namespace platform::ui::testing {

// Creates the dialog as RunModalDialog does (Init sent, window shown) but returns at
// once; the test then drives it and pumps events. EndDialog marks it ended.
Dialog* CreateDialogForTest(const DialogTemplate& dialogTemplate, Dialog* owner, DialogProcedure procedure);
void DestroyDialogForTest(Dialog* dialog);
bool HasEnded(Dialog* dialog);
int EndResult(Dialog* dialog);

// Handles pending events on the UI thread (timers, calls from other threads).
void ProcessEvents();
// Pumps events until done() is true or the time is up; returns done().
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

// Runs action on the UI thread's event loop as soon as a dialog with this caption
// exists (for driving a modal dialog from inside its own loop).
void WhenDialogAppears(const char* caption, std::function<void(Dialog*)> action);

enum class Key { Escape, Enter };
// A real key press delivered to the dialog's focused widget.
void PressKey(Dialog* dialog, Key key);
// A mouse click on a push button or check box.
void ClickControl(Dialog* dialog, int id);
// The user selects an entry of a list box, as a mouse click would.
void SelectListEntry(Dialog* dialog, int id, int index);
// What the close box does.
void RequestClose(Dialog* dialog);
// What the minimise box does.
void Minimize(Dialog* dialog);
// Types text into an edit box as the user would, subject to its limit and filter.
void TypeText(Dialog* dialog, int id, const std::string& text);

struct MessageBoxRequest {
    bool HasOwner;
    std::string Text;
    std::string Caption;
    MessageIcon Icon;
    MessageButtons Buttons;
};
// While set, message boxes are not shown: responder answers them instead.
void SetMessageBoxResponder(std::function<MessageResult(const MessageBoxRequest&)> responder);

struct Rect {
    int X, Y, Width, Height;
};
Rect ControlGeometry(Dialog* dialog, int id); // Pixels, relative to the client area.
Rect WindowGeometry(Dialog* dialog); // Pixels, the frame's position and the client size.
Rect ClientOrigin(Dialog* dialog); // Screen position of the client area's top-left corner.
bool IsVisible(Dialog* dialog);
bool IsControlEnabled(Dialog* dialog, int id);
bool HasFocus(Dialog* dialog, int id);
bool HasIcon(Dialog* dialog);
std::string WindowTitle(Dialog* dialog);
std::string ControlText(Dialog* dialog, int id);
int ControlLimit(Dialog* dialog, int id);
int ProgressPosition(Dialog* dialog, int id);
int ListCurrentIndex(Dialog* dialog, int id);
std::string ListEntryText(Dialog* dialog, int id, int index);
// Dialog base units of the dialog's font, in pixels (horizontal, vertical).
void DialogBaseUnits(Dialog* dialog, int* baseX, int* baseY);

// Renders the window to a PNG file; returns false when it could not be written.
bool SaveScreenshot(Dialog* dialog, const std::string& pngPath);

}
