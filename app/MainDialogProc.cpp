// MainDialogProc: set-up, minimise-to-hidden, the options dialog, Copy Address, the
// private link's box and button, the timer steps and the shutdown question.
#include "app/MainDialogProc.h"

#include "app/ClientList.h"
#include "app/LogLine.h"
#include "app/MainWindow.h"
#include "app/PrivateLinkControls.h"
#include "app/SharePanel.h"
#include "app/StatusPanel.h"
#include "app/WindowNoticeQueue.h"
#include "platform/net/Sockets.h"
#include "platform/process/Process.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "resources/DialogTemplates.h"
#include "resources/ResourceIds.h"
#include "server/connections/ListenerThread.h"
#include "server/routing/RootFolderCheck.h"
#include "server/text/ServerString.h"
#include "settings/OptionsDialogProc.h"
#include "settings/ServerSettings.h"

#include <string>

using namespace platform::ui;

namespace {

constexpr int ShutdownResult = 2;

void InitMainDialog(Dialog* dialog)
{
    // First, since LogLine and every control write go through the handle.
    MainWindowHandle.store(dialog, std::memory_order_release);
    SetWindowIcon(dialog, MainIcon);
    LogLine(ServerString);
    // A desktop session allows 1,024 open files by default, which a crowd of clients
    // reaches; the hard limit is usually far above it.
    if (!platform::process::RaiseOpenFileLimit())
        LogLine("The limit of open files could not be raised; fewer clients can be served at once.");
    StartSharePanel();
    // The listener's failure to start is not reported: the window stays usable.
    (void)platform::process::StartThread(ListenerThread, nullptr);
    StartTimer(dialog, StatusTimerPeriod);
}

void ConfirmShutdown(Dialog* dialog)
{
    MessageResult answer = ShowMessageBox(dialog, "Are you sure you want to shut down the server?", "Shut Down",
        MessageIcon::Question, MessageButtons::YesNo);
    if (answer == MessageResult::No)
        return;
    // Ending the socket library makes the listener's pending accept fail.
    platform::net::EndSocketLibrary();
    CarryOutWindowNotices();
    FreeAllConnections();
    MainWindowHandle.store(nullptr, std::memory_order_release);
    EndDialog(dialog, ShutdownResult);
}

// Runs the options dialog; a root that OK changed to a folder that is not there is
// said at once, as at start, and the share panel shows the settings as they are now
// (the root, and receiving turned on or off).
void RunOptionsDialog(Dialog* dialog)
{
    const std::string rootBefore = ReadServerSettings().LocalRoot;
    (void)RunModalDialog(OptionsDialogTemplate, dialog, OptionsDialogProc);
    const ServerSettingsRecord after = ReadServerSettings();
    if (rootBefore != after.LocalRoot)
        LogIfRootIsMissing(after.LocalRoot);
    ShowSharePanel();
}

bool HandleMainCommand(Dialog* dialog, const Message& message)
{
    if (message.Notification == NotifyClicked && message.ControlId == IdConfigureOptions) {
        RunOptionsDialog(dialog);
        return true;
    }
    if (message.Notification == NotifySelectionChanged && message.ControlId == IdClientList) {
        ShowSelectedClient();
        return true;
    }
    if (message.Notification == NotifyClicked && message.ControlId == IdCopyAddress) {
        CopyShareAddress();
        return true;
    }
    if (message.Notification == NotifyClicked && message.ControlId == IdPrivateLink) {
        PrivateLinkClicked(dialog);
        return true;
    }
    if (message.Notification == NotifyClicked && message.ControlId == IdNewLink) {
        NewLinkClicked(dialog);
        return true;
    }
    // Enter and Escape arrive as commands 1 and 2, which the window does not handle.
    return false;
}

}

bool MainDialogProc(Dialog* dialog, const Message& message)
{
    switch (message.Kind) {
    case MessageKind::Init:
        InitMainDialog(dialog);
        return true;
    case MessageKind::Size:
        // Minimised means hidden: no window on screen and no taskbar entry.
        if (message.Minimized)
            HideWindow(dialog);
        return true;
    case MessageKind::Close:
        ConfirmShutdown(dialog);
        return true;
    case MessageKind::Command:
        return HandleMainCommand(dialog, message);
    case MessageKind::Timer:
        // First: a client that came and went since the last step is counted,
        // listed and logged before it is reaped.
        CarryOutWindowNotices();
        ReapFinishedConnections();
        ShowSelectedClient();
        UpdateSessionStatistics();
        LookAgainWhenDue();
        return true;
    }
    return false;
}
