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
    // A longer line is cut for the panel at a character's start, so that none is split.
    std::size_t length = std::strlen(text);
    if (length >= RequestLineCapacity) {
        length = RequestLineCapacity - 1;
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    record->RequestLine.WithLocked([text, length](RequestLineText& line) {
        std::memcpy(line.data(), text, length);
        line[length] = '\0';
    });
}

RequestLineText CopyRequestLine(ConnectionRecord* record)
{
    return record->RequestLine.Copy();
}
