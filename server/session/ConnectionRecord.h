// One accepted connection, shared by the listener, its connection thread and the
// UI thread, and CloseConnection, which ends it.
//
// DESIGN: the listener fills Socket and ClientAddress, hands the record to the UI
// thread for the client list (a posted step, queued before anything the connection
// thread will post), starts its connection thread, and never touches it again;
// ClientAddress never changes after that. From then on the connection thread
// is the only writer; the UI thread reads the other fields for the status panel
// without waiting for the connection's I/O (atomics, and a short lock around
// RequestLine). CloseConnection closes the socket and then stores FinishedSocket in
// Socket with release order: it is the thread's last access, published after every
// earlier write. The UI thread tests Socket with acquire order, only for records in
// the client list, and only then frees the record; records are freed on the UI
// thread only, so a connection that ends before the UI thread has added its entry
// is freed at the first timer step after that.
#pragma once

#include "platform/process/Locked.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

// Socket value that marks a finished record. It is -1, not 0, because with
// standard input closed 0 is a valid socket.
constexpr int FinishedSocket = -1;

constexpr std::size_t ClientAddressCapacity = 16; // A dotted IPv4 address and its terminator.
constexpr std::size_t RequestLineCapacity = 256; // At most 255 characters.

using RequestLineText = std::array<char, RequestLineCapacity>;

struct ConnectionRecord {
    std::atomic<int> Socket;
    char ClientAddress[ClientAddressCapacity];
    std::uint32_t AddressNumber; // ClientAddress as a number; its place in the address's share.
    platform::process::Locked<RequestLineText> RequestLine; // Empty until a GET line arrives.
    std::atomic<const char*> StatusLine; // An entry of StatusLineTable, or null until chosen.
    std::atomic<std::uint32_t> ConnectTicks; // Tick count when the thread started; 0 before.
    std::atomic<std::uint64_t> BytesSent; // Body bytes sent so far.
    std::atomic<std::uint64_t> BytesToSend; // Body bytes the reply will send.
    // Set by the connection thread before the body's first byte when the request
    // sends a body to us; the window then shows "Data Received:" and reads the same
    // progress fields it uses for a download as bytes stored against the announced
    // length.
    std::atomic<bool> Receiving { false };
};

// Closes the record's socket, gives back its place in its address's share, then
// marks the record finished. The caller's last access to the record: the UI thread
// may free it from then on.
void CloseConnection(ConnectionRecord* record);

// True once the record's connection has been closed. UI thread, before freeing.
bool IsConnectionFinished(const ConnectionRecord* record);

// Sets or copies out the request line, whole, under the record's short lock. A line
// longer than the field keeps its start, as much as fits.
void SetRequestLine(ConnectionRecord* record, const char* text);
RequestLineText CopyRequestLine(ConnectionRecord* record);
