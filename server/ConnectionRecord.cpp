// Ending a connection and the guarded request line of its record.
#include "server/ConnectionRecord.h"

#include "platform/net/Sockets.h"

#include <cstring>

void CloseConnection(ConnectionRecord* record)
{
    platform::net::CloseSocket(record->Socket.load(std::memory_order_relaxed));
    // Release: every earlier write of this thread to the record is visible before
    // the UI thread can see the mark and free the record.
    record->Socket.store(FinishedSocket, std::memory_order_release);
}

bool IsConnectionFinished(const ConnectionRecord* record)
{
    return record->Socket.load(std::memory_order_acquire) == FinishedSocket;
}

void SetRequestLine(ConnectionRecord* record, const char* text)
{
    record->RequestLine.WithLocked([text](RequestLineText& line) {
        std::strncpy(line.data(), text, line.size() - 1);
        line.back() = '\0';
    });
}

RequestLineText CopyRequestLine(ConnectionRecord* record)
{
    return record->RequestLine.Copy();
}
