// WinMain: one server per desktop, then settings, sockets and the main window.
#include "app/WinMain.h"

#include "app/MainDialogProc.h"
#include "app/MainWindow.h"
#include "platform/net/Sockets.h"
#include "platform/process/Process.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SingleInstance.h"
#include "resources/DialogTemplates.h"
#include "settings/LoadSettings.h"

using namespace platform::ui;

int WinMain(int argumentCount, char** arguments)
{
    platform::process::IgnoreBrokenPipes();
    platform::process::ProtectStandardOutput();
    platform::process::KeepTimeZone();
    // A running instance is only brought back: no settings are read and no socket
    // is opened on this path.
    if (RunningWindow* running = FindWindowByTitle(MainWindowTitle)) {
        ShowNormalAndBringToFront(running);
        return 0;
    }
    InitializeControls(argumentCount, arguments, DesktopEntryName);
    LoadSettings();
    if (!platform::net::StartSocketLibrary()) {
        (void)ShowMessageBox(nullptr, "ERROR: WSAStartup() failed. Lintrawen cannot start.", nullptr,
            MessageIcon::Error, MessageButtons::Ok);
        return 0;
    }
    (void)RunModalDialog(MainDialogTemplate, nullptr, MainDialogProc);
    // Ends every thread wherever it is, without running static destructors under them.
    platform::process::ExitProcess(0);
}
