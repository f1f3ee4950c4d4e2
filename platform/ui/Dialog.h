// Dialogs driven by dialog procedures: the layer builds a dialog from its template,
// delivers messages to its procedure and never closes it by itself.
#pragma once

#include "platform/ui/DialogTemplate.h"

namespace platform::ui {

// Opaque handle of a dialog window; only platform/ui defines it.
struct Dialog;

enum class MessageKind {
    Init, // The dialog's widgets exist; sent once before it is shown.
    Size, // The window was minimised or restored; see Message::Minimized.
    Close, // Close box, Alt+F4 or the window manager asked to close.
    Command, // A control notification, or Enter (1) and Escape (2).
    Timer, // The dialog's timer fired.
};

// Notification codes of Command messages.
constexpr int NotifyClicked = 0; // Push button or check box clicked.
constexpr int NotifySelectionChanged = 1; // List box selection changed.

// Command ids that Enter and Escape send when no push button takes them.
constexpr int CommandEnter = 1;
constexpr int CommandEscape = 2;

struct Message {
    MessageKind Kind;
    int ControlId = 0;
    int Notification = 0;
    bool Minimized = false;
};

// Returns true when the procedure handled the message. Called on the UI thread.
using DialogProcedure = bool (*)(Dialog* dialog, const Message& message);

// Creates the dialog (owned by owner, or top-level when owner is null), sends Init,
// shows it and runs a nested event loop until the procedure calls EndDialog. Returns
// EndDialog's result, or -1 when the dialog could not be created. UI thread only.
// An ownerless dialog opens the single-instance rendezvous under its caption.
int RunModalDialog(const DialogTemplate& dialogTemplate, Dialog* owner, DialogProcedure procedure);

// Ends a modal dialog: RunModalDialog returns result once the procedure returns.
void EndDialog(Dialog* dialog, int result);

// Hides the window completely: no window on screen and no taskbar entry.
void HideWindow(Dialog* dialog);

// Shows the window in its normal (not minimised) size and position.
void ShowWindowNormal(Dialog* dialog);

// Raises the window and asks the window manager to activate it.
void BringToFront(Dialog* dialog);

// Makes the icon the window's icon.
void SetWindowIcon(Dialog* dialog, const IconImage& icon);

// Sends the dialog a Timer message about every period until it ends.
void StartTimer(Dialog* dialog, int periodMilliseconds);

}
