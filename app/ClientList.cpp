// ListAdmittedConnections, ReapFinishedConnections, SelectedConnection and
// FreeAllConnections: the whole life of the client list's entries.
#include "app/ClientList.h"

#include "app/MainWindow.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UiThread.h"
#include "resources/ResourceIds.h"
#include "server/ConnectionRecord.h"
#include "server/SessionStatistics.h"
#include "server/WindowNotices.h"

#include <vector>

using namespace platform::ui;

namespace {

ConnectionRecord* RecordAt(Dialog* window, int index)
{
    return static_cast<ConnectionRecord*>(ListGetItemData(window, IdClientList, index));
}

// One step: the counters raised and shown, and each entry added with its record
// attached, so the timer step never sees an entry without its record, nor a count
// shown that its own change has already overtaken.
void ListInOneStep(Dialog* window, const std::vector<ConnectionRecord*>& records)
{
    for (ConnectionRecord* record : records) {
        ++SessionStatistics.ConnectionCounter;
        if (!record)
            continue; // Accepted, but closed at once for want of memory.
        ++SessionStatistics.CurrentlyConnected;
        const int index = ListAddString(window, IdClientList, record->ClientAddress);
        ListSetItemData(window, IdClientList, index, record);
    }
    SetItemUnsigned(window, IdConnectionCounter, SessionStatistics.ConnectionCounter.load());
    SetItemUnsigned(window, IdCurrentlyConnected, SessionStatistics.CurrentlyConnected.load());
}

}

void ListAdmittedConnections(ConnectionRecord* const* records, std::size_t count)
{
    Dialog* window = MainWindowHandle.load(std::memory_order_acquire);
    if (!window)
        return;
    // Posted, not waited for: a listener that waited for the UI thread for every
    // burst could accept no faster than the UI thread answers.
    PostStep([window, admitted = std::vector<ConnectionRecord*>(records, records + count)] {
        ListInOneStep(window, admitted);
    });
}

void ReapFinishedConnections()
{
    Dialog* window = MainWindowHandle.load(std::memory_order_relaxed);
    if (!window)
        return;
    // The count is asked again before every test, since each removal moves the
    // next entry up into the same index.
    for (int index = 0; index < ListGetCount(window, IdClientList);) {
        ConnectionRecord* record = RecordAt(window, index);
        if (!record || !IsConnectionFinished(record)) {
            ++index;
            continue;
        }
        delete record;
        ListDeleteString(window, IdClientList, index);
        const std::uint16_t current = --SessionStatistics.CurrentlyConnected;
        SetItemUnsigned(window, IdCurrentlyConnected, current);
    }
}

ConnectionRecord* SelectedConnection()
{
    Dialog* window = MainWindowHandle.load(std::memory_order_relaxed);
    if (!window)
        return nullptr;
    const int selected = ListGetSelection(window, IdClientList);
    return selected < 0 ? nullptr : RecordAt(window, selected);
}

void FreeAllConnections()
{
    Dialog* window = MainWindowHandle.load(std::memory_order_relaxed);
    if (!window)
        return;
    for (int index = 0; index < ListGetCount(window, IdClientList); ++index) {
        ConnectionRecord* record = RecordAt(window, index);
        if (!record || !IsConnectionFinished(record))
            continue;
        // The entry stays until the window ends a moment later; it no longer
        // names the freed record.
        ListSetItemData(window, IdClientList, index, nullptr);
        delete record;
    }
}
