// What the listener does with the connections it accepts.
#pragma once

#include <cstddef>

constexpr std::size_t AdmissionBatchLimit = 64;

struct AcceptedConnection {
    int Socket;
    char Address[16];
};

// Counts the connections, creates their records, lists them in the client list in
// one step on the UI thread, and starts a connection thread for each. Listener
// thread only. A connection that cannot get a record is closed at once; one whose
// thread cannot start is closed and its record marked finished, so that the next
// timer step frees it.
void AdmitConnections(const AcceptedConnection* connections, std::size_t count);
