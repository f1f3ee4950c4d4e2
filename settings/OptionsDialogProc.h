// The options dialog, dialog 103.
#pragma once

namespace platform::ui {
struct Dialog;
struct Message;
}

// Dialog procedure of the options dialog; UI thread. Returns true for a handled message.
bool OptionsDialogProc(platform::ui::Dialog* dialog, const platform::ui::Message& message);
