// The main window, dialog 101.
#pragma once

namespace platform::ui {
struct Dialog;
struct Message;
}

// Dialog procedure of the main window; UI thread. Returns true for a handled message.
bool MainDialogProc(platform::ui::Dialog* dialog, const platform::ui::Message& message);
