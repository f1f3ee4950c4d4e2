// Running dialogs modally and the calls on their windows. Every call checks its
// handle on the UI thread, so a dialog that ended or went away takes no effect.
#include "platform/ui/Dialog.h"

#include "platform/ui/detail/DialogLife.h"
#include "platform/ui/detail/DialogWindow.h"
#include "platform/ui/detail/UiCall.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

namespace platform::ui {

using detail::DialogWindow;
using detail::OnUi;
using detail::OpenWindow;

int RunModalDialog(const DialogTemplate& dialogTemplate, Dialog* owner, DialogProcedure procedure)
{
    Dialog* dialog = detail::CreateDialog(dialogTemplate, owner, procedure);
    if (!dialog)
        return -1;
    QEventLoop loop;
    dialog->Loop = &loop;
    // Timers, sockets and calls from other threads go on inside this loop.
    if (!dialog->Ended && dialog->Window)
        loop.exec(QEventLoop::DialogExec);
    dialog->Loop = nullptr;
    detail::DestroyDialog(dialog);
    return dialog->Result;
}

void EndDialog(Dialog* dialog, int result)
{
    OnUi([dialog, result] {
        if (!OpenWindow(dialog))
            return;
        dialog->Ended = true;
        dialog->Result = result;
        dialog->Window->StopTimer();
        // The loop ends once the procedure that called this has returned to it.
        if (dialog->Loop)
            dialog->Loop->quit();
    });
}

void HideWindow(Dialog* dialog)
{
    OnUi([dialog] {
        if (DialogWindow* window = OpenWindow(dialog))
            window->hide();
    });
}

void ShowWindowNormal(Dialog* dialog)
{
    OnUi([dialog] {
        DialogWindow* window = OpenWindow(dialog);
        if (!window)
            return;
        // Restored first: a minimised window shown again would come back minimised.
        if (window->windowState() & Qt::WindowMinimized)
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        if (OpenWindow(dialog))
            window->show();
    });
}

void BringToFront(Dialog* dialog)
{
    OnUi([dialog] {
        DialogWindow* window = OpenWindow(dialog);
        if (!window)
            return;
        // Headless windows have no stacking order, and the platform would only
        // warn on standard error about each raise.
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            window->raise();
        window->activateWindow();
    });
}

void SetWindowIcon(Dialog* dialog, const IconImage& icon)
{
    OnUi([dialog, &icon] {
        DialogWindow* window = OpenWindow(dialog);
        if (!window || !icon.XpmLines)
            return;
        QPixmap pixmap(icon.XpmLines);
        if (pixmap.isNull())
            return;
        window->setWindowIcon(QIcon(pixmap));
    });
}

void StartTimer(Dialog* dialog, int periodMilliseconds)
{
    OnUi([dialog, periodMilliseconds] {
        if (DialogWindow* window = OpenWindow(dialog); window && periodMilliseconds > 0)
            window->StartTimer(periodMilliseconds);
    });
}

}
