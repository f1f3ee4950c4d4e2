// Dialogs without their own loop, through the UI layer's own creation and
// destruction of dialogs.
#include "tests/support/ui/TestDialogs.h"

#include "platform/ui/detail/DialogLife.h"
#include "platform/ui/detail/DialogWindow.h"
#include "platform/ui/detail/UiCall.h"

namespace httpd::test::gui {

using platform::ui::Dialog;
using platform::ui::detail::OnUi;

Dialog* CreateDialogForTest(
    const platform::ui::DialogTemplate& dialogTemplate, Dialog* owner, platform::ui::DialogProcedure procedure)
{
    return OnUi([&] { return platform::ui::detail::CreateDialog(dialogTemplate, owner, procedure); });
}

void DestroyDialogForTest(Dialog* dialog)
{
    OnUi([dialog] { platform::ui::detail::DestroyDialog(dialog); });
}

bool HasEnded(Dialog* dialog)
{
    // Records are never freed, so any handle the layer gave out can be read.
    return OnUi([dialog] { return dialog && dialog->Ended; });
}

int EndResult(Dialog* dialog)
{
    return OnUi([dialog] { return dialog ? dialog->Result : 0; });
}

}
