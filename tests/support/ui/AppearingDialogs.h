// Acting on a dialog as soon as it appears: the way to drive a dialog that runs its
// own modal loop, which returns only when the dialog has ended.
#pragma once

#include "platform/ui/Dialog.h"

#include <functional>

namespace httpd::test::gui {

// Runs action once, from the UI thread's event loop, with the first dialog of this
// caption (UTF-8) that is shown from now on, or with an open one that exists
// already. The action does not run when the dialog is gone by then.
void WhenDialogAppears(const char* caption, std::function<void(platform::ui::Dialog*)> action);

}
