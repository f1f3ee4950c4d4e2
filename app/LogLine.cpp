// LogLine: one step on the UI thread, so that no two lines' steps interleave and the
// log never holds more than 50 lines. Each line is also written to standard output,
// inside the same step, so the mirror keeps the log's order.
#include "app/LogLine.h"

#include "app/MainWindow.h"
#include "platform/process/Process.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UiThread.h"
#include "resources/ResourceIds.h"
#include "server/DisplayText.h"

#include <string>

using namespace platform::ui;

void LogLine(const char* text)
{
    Dialog* window = MainWindowHandle.load(std::memory_order_acquire);
    if (!window)
        return;
    // Posted, not waited for: the caller needs no answer, and a busy server would
    // otherwise wait for the UI thread once more for every request it serves. The
    // step keeps its own copy of the line, made safe for a person to read: a URL or
    // a folder name may hold any byte, and a terminal acts on control bytes.
    PostStep([window, line = DisplayText(text)] {
        if (ListGetCount(window, IdServerLog) >= ServerLogLines)
            ListDeleteString(window, IdServerLog, 0);
        int index = ListAddString(window, IdServerLog, line.c_str());
        ListSetCurrent(window, IdServerLog, index);
        platform::process::WriteStandardOutputLine(line.c_str());
    });
}
