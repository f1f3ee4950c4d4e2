// Ending a connection and the guarded request line of its record.
#include "server/session/ConnectionRecord.h"

#include "platform/net/Sockets.h"
#include "server/session/AddressShare.h"
#include "server/session/HiddenLink.h"
#include "server/text/Utf8.h"

#include <cstring>
#include <string>

void CloseConnection(ConnectionRecord* record)
{
    platform::net::CloseSocket(record->Socket.load(std::memory_order_relaxed));
    ReleaseAddressPlace(record->AddressNumber);
    // Release: every earlier write of this thread to the record is visible before
    // the UI thread can see the mark and free the record.
    record->Socket.store(FinishedSocket, std::memory_order_release);
}

bool IsConnectionFinished(const ConnectionRecord* record)
{
    return record->Socket.load(std::memory_order_acquire) == FinishedSocket;
}

void SetRequestLine(ConnectionRecord* record, const char* line)
{
    // The key is hidden before the cut, so that no part of it stays at the end.
    const std::string shown = WithLinkHidden(line);
    const char* text = shown.c_str();
    // A longer line is cut for the panel at a character's start, so that none is split.
    const std::size_t length = Utf8CutLength(text, std::strlen(text), RequestLineCapacity - 1);
    record->RequestLine.WithLocked([text, length](RequestLineText& line) {
        std::memcpy(line.data(), text, length);
        line[length] = '\0';
    });
}

RequestLineText CopyRequestLine(ConnectionRecord* record)
{
    return record->RequestLine.Copy();
}
