// What the server tells the window: a line for the server log, and the records of
// newly accepted connections for the client list. Declared here and carried out
// by the application (app/), so that the server depends on nothing above it.
#pragma once

#include <cstddef>

struct ConnectionRecord;

// Appends a line to the server log, from any thread, as one indivisible step that
// never waits for the window: the log keeps at most its last 50 lines, in the order
// they were logged, and its own copy of each. The text may hold any byte; the log
// shows it safe (DisplayText). No effect once the main window has ended.
void LogLine(const char* text);

// Hands the records of connections just accepted to the client list, in the order
// they were accepted, as one step that raises ConnectionCounter and
// CurrentlyConnected by their number and lists each with its record attached. It
// does not wait for the window, and it queues the step before anything the records'
// connection threads will log. A null record (one that could not be made) is
// counted but not listed. From here on the client list owns the records.
void ListAdmittedConnections(ConnectionRecord* const* records, std::size_t count);
