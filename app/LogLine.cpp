// LogLine: a line through the window's notice queue, made safe to show.
#include "app/LogLine.h"

#include "app/WindowNoticeQueue.h"
#include "server/text/DisplayText.h"

void LogLine(const char* text)
{
    // The log is for a person: a URL or a folder name may hold any byte, and a
    // terminal acts on control bytes.
    QueueWindowNotice(WindowNotice { nullptr, DisplayText(text), false });
}
