// ListAdmittedConnection, ReapFinishedConnections, SelectedConnection and
// FreeAllConnections: the whole life of the client list's entries. Entries are
// added by the window's notice queue, in its batches.
#include "app/ClientList.h"

#include "app/MainWindow.h"
#include "app/WindowNoticeQueue.h"
#include "platform/ui/Controls.h"
#include "resources/ResourceIds.h"
#include "server/session/ConnectionRecord.h"
#include "server/session/SessionStatistics.h"
#include "server/session/WindowNotices.h"

#include <string>

using namespace platform::ui;

namespace {

ConnectionRecord* RecordAt(Dialog* window, int index)
{
    return static_cast<ConnectionRecord*>(ListGetItemData(window, IdClientList, index));
}

}

void ListAdmittedConnection(ConnectionRecord* record)
{
    QueueWindowNotice(WindowNotice { record, std::string(), true });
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
