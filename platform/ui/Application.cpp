// InitializeControls: the QApplication of the process, on the headless platform
// when there is no display.
#include "platform/ui/Application.h"

#include "platform/ui/detail/DialogUnits.h"
#include "platform/ui/detail/UiCall.h"

#include <QApplication>

#include <cstdlib>
#include <cstring>

namespace platform::ui {

namespace {

bool IsSet(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value;
}

bool ChoosesPlatform(int argumentCount, char** arguments)
{
    for (int index = 1; index < argumentCount && arguments[index]; ++index) {
        if (std::strcmp(arguments[index], "-platform") == 0 || std::strcmp(arguments[index], "--platform") == 0)
            return true;
    }
    return false;
}

}

void InitializeControls(int& argumentCount, char** arguments, const char* desktopEntry)
{
    if (QCoreApplication::instance())
        return;
    // Without a display Qt would refuse to start; the offscreen platform lets the
    // server run headless with everything else unchanged.
    if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY") && !IsSet("QT_QPA_PLATFORM")
        && !ChoosesPlatform(argumentCount, arguments))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication keeps a reference to the count for its whole life.
    static int keptCount = argumentCount;
    static QApplication* application = new QApplication(keptCount, arguments);
    // Qt takes its own options out of the arguments; the caller sees the rest.
    argumentCount = keptCount;
    // Only a dialog procedure ends anything.
    application->setQuitOnLastWindowClosed(false);
    if (desktopEntry)
        QGuiApplication::setDesktopFileName(QString::fromUtf8(desktopEntry));
    detail::ChooseDialogFontFamily();
    detail::StartUiThread();
}

}
