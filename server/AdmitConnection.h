// What the listener does with the connections it accepts.
#pragma once

#include <cstddef>

constexpr std::size_t AdmissionBatchLimit = 64;

struct AcceptedConnection {
    int Socket;
    char Address[16];
};

// Creates the connections' records, hands them to the client list, which counts
// them and lists them in one step, and starts a connection thread for each.
// Listener thread only. A connection that cannot get a record is closed at once; one whose
// thread cannot start is closed and its record marked finished, so that the next
// timer step frees it.
// count is at most AdmissionBatchLimit.
void AdmitConnections(const AcceptedConnection* connections, std::size_t count);
