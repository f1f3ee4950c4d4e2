// LogLine: one step on the UI thread, so that no two lines' steps interleave and the
// log never holds more than 50 lines.
#include "app/LogLine.h"

#include "app/MainWindow.h"
#include "platform/process/Process.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UiThread.h"
#include "resources/ResourceIds.h"

using namespace platform::ui;

void LogLine(const char* text)
{
    Dialog* window = MainWindowHandle.load(std::memory_order_acquire);
    if (!window)
        return;
    RunAsOneStep([window, text] {
        if (ListGetCount(window, IdServerLog) >= ServerLogLines)
            ListDeleteString(window, IdServerLog, 0);
        int index = ListAddString(window, IdServerLog, text);
        ListSetCurrent(window, IdServerLog, index);
        // Inside the step, so the mirror keeps the log's order.
        platform::process::WriteStandardOutputLine(text);
    });
}
