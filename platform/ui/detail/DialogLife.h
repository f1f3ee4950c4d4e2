// Creating and destroying dialogs, and the set of live ones that every call checks
// a handle against. UI thread only.
#pragma once

#include "platform/ui/Dialog.h"

namespace platform::ui::detail {

class DialogWindow;

// Builds the window, opens the rendezvous of an ownerless dialog, sends Init and
// shows the window unless Init ended it. Null when it cannot be created.
Dialog* CreateDialog(const DialogTemplate& dialogTemplate, Dialog* owner, DialogProcedure procedure);

// Destroys the window (and the windows it owns); the handle stays harmless.
void DestroyDialog(Dialog* dialog);

// The window of a dialog that still exists (ended or not), else null.
DialogWindow* LiveWindow(Dialog* dialog);
// The window of a dialog that exists and has not ended, else null.
DialogWindow* OpenWindow(Dialog* dialog);

// Called by the window's destructor: the handle no longer names a window.
void ForgetDialog(Dialog* dialog);

}
