// Dialogs that a test opens without a modal loop of their own, so that it can
// drive them and pump events itself, and what became of them.
#pragma once

#include "platform/ui/Dialog.h"

namespace httpd::test::gui {

// Creates the dialog as RunModalDialog does (Init sent, the window shown unless
// Init ended it) but returns at once; null when it cannot be created. EndDialog
// then only marks it ended.
platform::ui::Dialog* CreateDialogForTest(const platform::ui::DialogTemplate& dialogTemplate,
    platform::ui::Dialog* owner, platform::ui::DialogProcedure procedure);

// Destroys the window and the windows it owns; the handle stays harmless.
void DestroyDialogForTest(platform::ui::Dialog* dialog);

// Whether the procedure has ended the dialog; false for a null handle.
bool HasEnded(platform::ui::Dialog* dialog);

// The result that EndDialog gave; 0 before that and for a null handle.
int EndResult(platform::ui::Dialog* dialog);

}
