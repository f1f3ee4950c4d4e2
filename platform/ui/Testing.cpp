// Test seams: dialogs without their own loop, pumping events, driving dialogs that
// appear inside modal loops, and answering message boxes.
#include "platform/ui/Testing.h"

#include "platform/ui/detail/DialogLife.h"
#include "platform/ui/detail/DialogWindow.h"
#include "platform/ui/detail/TestHooks.h"
#include "platform/ui/detail/UiCall.h"

#include <QCoreApplication>
#include <QTimer>

#include <thread>
#include <vector>

namespace platform::ui::testing {

using detail::OnUi;

namespace {

// A poll interval for PumpUntil: done() is asked at least this often.
constexpr int PumpTickMilliseconds = 5;

struct PendingAction {
    std::string Caption;
    std::function<void(Dialog*)> Action;
};

std::vector<PendingAction>& PendingActions()
{
    static std::vector<PendingAction> pending;
    return pending;
}

// Runs the action from the event loop, once the code that made the dialog is done.
void RunSoon(Dialog* dialog, std::function<void(Dialog*)> action)
{
    QTimer::singleShot(0, QCoreApplication::instance(), [dialog, action = std::move(action)] {
        if (detail::LiveWindow(dialog))
            action(dialog);
    });
}

void OnDialogAppeared(Dialog* dialog)
{
    const std::string caption = dialog->Window->Caption().toStdString();
    std::vector<PendingAction>& pending = PendingActions();
    for (auto at = pending.begin(); at != pending.end();) {
        if (at->Caption == caption) {
            RunSoon(dialog, std::move(at->Action));
            at = pending.erase(at);
        } else {
            ++at;
        }
    }
}

}

Dialog* CreateDialogForTest(const DialogTemplate& dialogTemplate, Dialog* owner, DialogProcedure procedure)
{
    return OnUi([&] { return detail::CreateDialog(dialogTemplate, owner, procedure); });
}

void DestroyDialogForTest(Dialog* dialog)
{
    OnUi([dialog] { detail::DestroyDialog(dialog); });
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

void ProcessEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    if (!QCoreApplication::instance()) {
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(PumpTickMilliseconds));
        return done();
    }
    // The tick ends each wait below, so that a condition that no event announces
    // (a child process that ended, say) is still noticed.
    QTimer tick;
    tick.start(PumpTickMilliseconds);
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

void WhenDialogAppears(const char* caption, std::function<void(Dialog*)> action)
{
    OnUi([&] {
        detail::DialogAppeared = OnDialogAppeared;
        Dialog* existing = detail::FindLiveDialog(caption);
        if (existing && !existing->Ended)
            RunSoon(existing, std::move(action));
        else
            PendingActions().push_back({ caption ? caption : "", std::move(action) });
    });
}

void SetMessageBoxResponder(std::function<MessageResult(const MessageBoxRequest&)> responder)
{
    OnUi([&] { detail::MessageBoxResponder() = std::move(responder); });
}

}
