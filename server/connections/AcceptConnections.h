// Accepting clients: every thread that serves connections accepts its own.
#pragma once

#include <cstdint>

// How long a thread waits in accept() for a client (the listening socket's receive
// time-out) before it may end. Every accepted socket inherits it as its own receive
// time-out, so that a read on it waits this long at most.
constexpr std::uint32_t AcceptTimeout = 5000; // Milliseconds.

// Waits in accept() on the listening socket and serves each connection it gets on
// this thread, with the connection's record; first, when it leaves no other thread
// waiting in accept(), it wakes a parked one or starts a new one, so that a client is
// never kept waiting for one being served. After a connection it goes back to
// accept() while fewer than two wait there, and parks otherwise. Ends when the
// socket library ends, or when it has had no work for 5 s while another thread
// waits. The argument is the listening socket. Returns 0.
int AcceptConnections(void* listeningSocket);
