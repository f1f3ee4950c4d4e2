// Dialogs found as they are shown, by the filter on show events, and the actions
// waiting for them.
#include "tests/support/ui/AppearingDialogs.h"

#include "platform/ui/detail/DialogLife.h"
#include "platform/ui/detail/DialogWindow.h"
#include "platform/ui/detail/UiCall.h"
#include "tests/support/ui/ShowWatch.h"

#include <QApplication>
#include <QTimer>

#include <vector>

namespace httpd::test::gui {

using platform::ui::Dialog;
using platform::ui::detail::DialogWindow;

namespace {

struct PendingAction {
    QString Caption;
    std::function<void(Dialog*)> Action;
};

// UI thread only.
std::vector<PendingAction>& PendingActions()
{
    static std::vector<PendingAction> pending;
    return pending;
}

// The window of a dialog that exists and has not ended, else null.
DialogWindow* OpenDialogWindow(QWidget* window)
{
    auto* dialogWindow = dynamic_cast<DialogWindow*>(window);
    if (!dialogWindow)
        return nullptr;
    return platform::ui::detail::OpenWindow(dialogWindow->Record()) == dialogWindow ? dialogWindow : nullptr;
}

// From the event loop: the code that creates or shows the dialog finishes first,
// as it would before a user could act.
void RunSoon(Dialog* dialog, std::function<void(Dialog*)> action)
{
    QTimer::singleShot(0, QCoreApplication::instance(), [dialog, action = std::move(action)] {
        if (platform::ui::detail::LiveWindow(dialog))
            action(dialog);
    });
}

void OnWindowShown(QWidget* window)
{
    DialogWindow* shown = OpenDialogWindow(window);
    if (!shown)
        return;
    std::vector<PendingAction>& pending = PendingActions();
    for (auto at = pending.begin(); at != pending.end();) {
        if (at->Caption == shown->windowTitle()) {
            RunSoon(shown->Record(), std::move(at->Action));
            at = pending.erase(at);
        } else {
            ++at;
        }
    }
}

Dialog* OpenDialogWithCaption(const QString& caption)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        DialogWindow* open = OpenDialogWindow(window);
        if (open && open->windowTitle() == caption)
            return open->Record();
    }
    return nullptr;
}

}

void WhenDialogAppears(const char* caption, std::function<void(Dialog*)> action)
{
    platform::ui::detail::OnUi([&] {
        detail::WatchShownWindows(OnWindowShown);
        const QString wanted = QString::fromUtf8(caption ? caption : "");
        if (Dialog* existing = OpenDialogWithCaption(wanted))
            RunSoon(existing, std::move(action));
        else
            PendingActions().push_back({ wanted, std::move(action) });
    });
}

}
