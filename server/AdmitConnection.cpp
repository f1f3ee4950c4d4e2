// AdmitConnections: count, record, list entry, thread.
#include "server/AdmitConnection.h"

#include "platform/net/Sockets.h"
#include "platform/process/Process.h"
#include "server/ConnectionRecord.h"
#include "server/ConnectionThread.h"
#include "server/WindowNotices.h"

#include <cstring>
#include <new>

namespace {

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
    ConnectionRecord* records[AdmissionBatchLimit] = {};
    for (std::size_t i = 0; i < count; ++i)
        records[i] = MakeRecord(connections[i]);
    // Handed to the client list before the threads start: the steps that a
    // connection thread posts (its log line) then come after its entry has been
    // listed.
    ListAdmittedConnections(records, count);
    for (std::size_t i = 0; i < count; ++i) {
        ConnectionRecord* record = records[i];
        if (record && !platform::process::StartThread(ConnectionThread, record))
            CloseConnection(record);
    }
}
