// Accepting clients: every thread that serves connections accepts its own.
#pragma once

// Waits in accept() on the listening socket and serves each connection it gets on
// this thread, with the connection's record; when no other thread waits in accept
// meanwhile it starts one first, so that a client is never kept waiting for one
// being served. Ends when the socket library ends, or when it has waited for 5 s
// without a client while another thread waits too. The argument is the listening
// socket. Returns 0.
int AcceptConnections(void* listeningSocket);
