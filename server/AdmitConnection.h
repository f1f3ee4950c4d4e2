// What the listener does with each accepted connection.
#pragma once

// Counts the connection, creates its record, lists it in the client list and starts
// its connection thread. Listener thread only. A connection that cannot get a
// record is closed at once; one whose thread cannot start is closed and its record
// marked finished, so that the next timer step frees it.
void AdmitConnection(int socket, const char* clientAddress);
