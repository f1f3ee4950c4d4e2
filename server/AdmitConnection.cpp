// AdmitConnection: count, record, list entry, thread.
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

using namespace platform::ui;

namespace {

// One step on the UI thread: both counters raised and shown, and the entry added
// with its record attached, so the timer step never sees an entry without its
// record, nor a count shown that its own change has already overtaken.
void CountAndList(ConnectionRecord* record)
{
    Dialog* window = MainWindowHandle.load(std::memory_order_acquire);
    RunAsOneStep([window, record] {
        std::uint16_t counter = ++SessionStatistics.ConnectionCounter;
        std::uint16_t current = ++SessionStatistics.CurrentlyConnected;
        if (!window)
            return;
        SetItemUnsigned(window, IdConnectionCounter, counter);
        SetItemUnsigned(window, IdCurrentlyConnected, current);
        int index = ListAddString(window, IdClientList, record->ClientAddress);
        ListSetItemData(window, IdClientList, index, record);
    });
}

}

void AdmitConnection(int socket, const char* clientAddress)
{
    // Value-initialised: empty texts, null status, zero counts.
    ConnectionRecord* record = new (std::nothrow) ConnectionRecord();
    if (!record) {
        platform::net::CloseSocket(socket);
        return;
    }
    record->Socket.store(socket, std::memory_order_relaxed);
    std::strncpy(record->ClientAddress, clientAddress, sizeof record->ClientAddress - 1);
    CountAndList(record);
    if (!platform::process::StartThread(ConnectionThread, record))
        CloseConnection(record);
}
