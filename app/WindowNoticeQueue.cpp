// QueueWindowNotice and the batch that carries the queue out on the UI thread.
#include "app/WindowNoticeQueue.h"

#include "app/LogLine.h"
#include "app/MainWindow.h"
#include "platform/process/Process.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UiThread.h"
#include "resources/ResourceIds.h"
#include "server/session/ConnectionRecord.h"
#include "server/session/SessionStatistics.h"

#include <algorithm>
#include <mutex>
#include <vector>

using namespace platform::ui;

namespace {

std::mutex QueueLock;
std::vector<WindowNotice> Queued; // Guarded by QueueLock.
// UI thread only: the memory of the batch before, empty. Kept and handed back to the
// queue, so that the queue grows (in whichever thread's arena) only past its largest
// step so far, instead of anew at every step.
std::vector<WindowNotice> Spare;
bool WokenSinceTimerStep = false; // Guarded by QueueLock.

void AppendToLog(Dialog* window, const std::string& line)
{
    if (ListGetCount(window, IdServerLog) >= ServerLogLines)
        ListDeleteString(window, IdServerLog, 0);
    (void)ListAddString(window, IdServerLog, line.c_str());
}

// How many of a batch's first log lines the window's log would drop again within the
// same batch: those go to standard output only.
std::size_t LinesPastTheLog(const std::vector<WindowNotice>& batch)
{
    const auto lines = static_cast<std::size_t>(
        std::count_if(batch.begin(), batch.end(), [](const WindowNotice& notice) { return !notice.Admitted; }));
    const auto kept = static_cast<std::size_t>(ServerLogLines);
    return lines > kept ? lines - kept : 0;
}

void ListConnection(Dialog* window, ConnectionRecord* record)
{
    ++SessionStatistics.ConnectionCounter;
    if (!record)
        return; // Accepted, but closed at once for want of memory.
    ++SessionStatistics.CurrentlyConnected;
    const int index = ListAddString(window, IdClientList, record->ClientAddress);
    ListSetItemData(window, IdClientList, index, record);
}

// Each entry is added with its record attached and the counters move with them, so
// the timer step never sees an entry without its record, nor a count that its own
// change has already overtaken.
void CarryOutBatch(Dialog* window, std::vector<WindowNotice>& batch)
{
    std::vector<std::string> lines;
    bool listed = false;
    const std::size_t unshown = LinesPastTheLog(batch);
    for (WindowNotice& notice : batch) {
        if (notice.Admitted) {
            ListConnection(window, notice.Record);
            listed = true;
            continue;
        }
        if (lines.size() >= unshown)
            AppendToLog(window, notice.Line);
        lines.push_back(std::move(notice.Line));
    }
    // The newest line in view.
    if (!lines.empty())
        ListSetCurrent(window, IdServerLog, ListGetCount(window, IdServerLog) - 1);
    if (listed) {
        SetItemUnsigned(window, IdConnectionCounter, SessionStatistics.ConnectionCounter.load());
        SetItemUnsigned(window, IdCurrentlyConnected, SessionStatistics.CurrentlyConnected.load());
    }
    // In the log's order, in as few writes as the lines allow.
    platform::process::WriteStandardOutputLines(lines.data(), lines.size());
}

// UI thread: the whole queue in one step.
void CarryOutQueue()
{
    std::vector<WindowNotice> batch = std::move(Spare);
    {
        std::lock_guard guard(QueueLock);
        batch.swap(Queued);
    }
    Dialog* window = MainWindowHandle.load(std::memory_order_acquire);
    if (window && !batch.empty())
        CarryOutBatch(window, batch);
    batch.clear();
    Spare = std::move(batch);
}

}

void QueueWindowNotice(WindowNotice notice)
{
    if (!MainWindowHandle.load(std::memory_order_acquire))
        return;
    const bool onUiThread = IsUiThread();
    bool wake = false;
    {
        std::lock_guard guard(QueueLock);
        Queued.push_back(std::move(notice));
        if (!onUiThread && !WokenSinceTimerStep)
            wake = WokenSinceTimerStep = true;
    }
    if (onUiThread)
        CarryOutQueue();
    else if (wake)
        PostStep(CarryOutQueue);
}

void CarryOutWindowNotices()
{
    {
        std::lock_guard guard(QueueLock);
        WokenSinceTimerStep = false;
    }
    CarryOutQueue();
}

bool WindowNoticesWaiting()
{
    std::lock_guard guard(QueueLock);
    return !Queued.empty();
}
