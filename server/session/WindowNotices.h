// What the server tells the window: a line for the server log, the record of each
// newly accepted connection for the client list, the port it listens on, and each
// file received.
// Declared here and carried out by the application (app/), so that the server
// depends on nothing above it.
#pragma once

#include <cstdint>

struct ConnectionRecord;

// Appends a line to the server log, from any thread, as one indivisible step that
// never waits for the window: the log keeps at most its last 50 lines, in the order
// they were logged, and its own copy of each. The text may hold any byte; the log
// shows it safe (DisplayText). No effect once the main window has ended.
void LogLine(const char* text);

// Hands the record of a connection just accepted to the client list, as one step
// that raises ConnectionCounter and CurrentlyConnected and lists the record with it
// attached. It does not wait for the window, and it queues the step before anything
// the connection's thread will log. A null record (one that could not be made) is
// counted but not listed. From here on the client list owns the record.
void ListAdmittedConnection(ConnectionRecord* record);

// Tells the window the port that the listener is bound to and listens on, or 0
// when its set-up failed and it is not listening. From the listener thread, once,
// without waiting for the window. No effect once the main window has ended.
void NoticeListeningPort(std::uint16_t port);

// Carried out by the application: shows a desktop notification "Received NAME from
// ADDRESS" with an action that opens the receive folder; never waits for the window
// or the bus; no effect once the main window has ended.
void NoticeFileReceived(const char* storedName, std::uint64_t bytes, const char* clientAddress);
