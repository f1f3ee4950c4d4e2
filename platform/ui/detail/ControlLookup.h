// Finding a dialog's control by id, after the handle has been checked. UI thread only.
#pragma once

#include "platform/ui/detail/DialogLife.h"
#include "platform/ui/detail/DialogWindow.h"

namespace platform::ui::detail {

// A control of a dialog that has not ended; changes go only there.
template<typename Widget = QWidget>
Widget* ChangeableControl(Dialog* dialog, int id)
{
    DialogWindow* window = OpenWindow(dialog);
    return window ? dynamic_cast<Widget*>(window->Control(id)) : nullptr;
}

// A control of a dialog that still exists, ended or not; reading changes nothing.
template<typename Widget = QWidget>
Widget* ReadableControl(Dialog* dialog, int id)
{
    DialogWindow* window = LiveWindow(dialog);
    return window ? dynamic_cast<Widget*>(window->Control(id)) : nullptr;
}

}
