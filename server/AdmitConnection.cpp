// AdmitConnections: count, record, list entry, thread.
#include "server/AdmitConnection.h"

#include "app/MainWindow.h"
#include "platform/net/Sockets.h"
#include "platform/process/Process.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UiThread.h"
#include "resources/ResourceIds.h"
#include "server/ConnectionRecord.h"
#include "server/ConnectionThread.h"
#include "server/SessionStatistics.h"

#include <cstring>
#include <new>
#include <vector>

using namespace platform::ui;

namespace {

// One step on the UI thread: the counters raised and shown, and each entry added
// with its record attached, so the timer step never sees an entry without its
// record, nor a count shown that its own change has already overtaken. Posted, not
// waited for: a listener that waited for the UI thread for every burst could accept
// no faster than the UI thread answers.
void CountAndList(std::vector<ConnectionRecord*> records)
{
    Dialog* window = MainWindowHandle.load(std::memory_order_acquire);
    PostStep([window, records = std::move(records)] {
        std::uint16_t counter = 0, current = 0;
        for (ConnectionRecord* record : records) {
            counter = ++SessionStatistics.ConnectionCounter;
            current = ++SessionStatistics.CurrentlyConnected;
            if (!window || !record)
                continue;
            int index = ListAddString(window, IdClientList, record->ClientAddress);
            ListSetItemData(window, IdClientList, index, record);
        }
        if (!window)
            return;
        SetItemUnsigned(window, IdConnectionCounter, counter);
        SetItemUnsigned(window, IdCurrentlyConnected, current);
    });
}

ConnectionRecord* MakeRecord(const AcceptedConnection& connection)
{
    // Value-initialised: empty texts, null status, zero counts.
    ConnectionRecord* record = new (std::nothrow) ConnectionRecord();
    if (!record) {
        platform::net::CloseSocket(connection.Socket);
        return nullptr;
    }
    record->Socket.store(connection.Socket, std::memory_order_relaxed);
    std::strncpy(record->ClientAddress, connection.Address, sizeof record->ClientAddress - 1);
    return record;
}

}

void AdmitConnections(const AcceptedConnection* connections, std::size_t count)
{
    std::vector<ConnectionRecord*> records(count);
    for (std::size_t i = 0; i < count; ++i)
        records[i] = MakeRecord(connections[i]);
    // Handed to the UI thread before the threads start: the steps that a connection
    // thread posts (its log line) then come after its entry has been listed.
    CountAndList(records);
    for (ConnectionRecord* record : records) {
        if (record && !platform::process::StartThread(ConnectionThread, record))
            CloseConnection(record);
    }
}
