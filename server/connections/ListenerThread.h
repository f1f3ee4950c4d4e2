// The listening thread: binds ServerPort on every local IPv4 address, then accepts
// and serves connections, each on a thread of its own (AcceptConnections).
#pragma once

// Thread entry; the argument is not read. Removes the temporary files that an
// earlier run left half-received in the receive folder, logs the bound addresses or the set-up
// failure, tells the window the port it listens on (or 0), logs whether the root is
// missing, then becomes the first of the threads that accept (AcceptConnections),
// with the same end. Returns 0.
int ListenerThread(void* unused);
