// AdmitConnection: the share, the record, the list entry.
#include "server/connections/AdmitConnection.h"

#include "platform/net/Sockets.h"
#include "server/connections/RefuseConnection.h"
#include "server/session/AddressShare.h"
#include "server/session/ConnectionRecord.h"
#include "server/session/WindowNotices.h"

#include <cstring>
#include <new>

ConnectionRecord* AdmitConnection(const platform::net::AcceptResult& accepted)
{
    if (!TakeAddressPlace(accepted.AddressNumber)) {
        RefuseConnection(accepted);
        return nullptr;
    }
    // Value-initialised: empty texts, null status, zero counts.
    ConnectionRecord* record = new (std::nothrow) ConnectionRecord();
    if (!record) {
        platform::net::CloseSocket(accepted.Socket);
        ReleaseAddressPlace(accepted.AddressNumber);
    } else {
        record->Socket.store(accepted.Socket, std::memory_order_relaxed);
        record->AddressNumber = accepted.AddressNumber;
        std::memcpy(record->ClientAddress, accepted.Address, sizeof record->ClientAddress);
        record->ClientAddress[sizeof record->ClientAddress - 1] = '\0';
    }
    // Counted as accepted also without a record; listed only with one.
    ListAdmittedConnection(record);
    return record;
}
