// The server's notices on their way to the window: log lines and admitted records
// in one queue, in the order they were given, which the UI thread takes in one
// batch at a time.
//
// DESIGN: any thread appends under a short lock that no I/O ever holds. The first
// notice after a timer step posts one step to the UI thread, so that a lone client
// shows at once; later ones wait for the next timer step, which takes the whole
// queue before it reaps. So the notices wake the UI thread at most once per timer
// step however many clients come, and a client that came and went between two
// steps is still counted, listed and logged before it is reaped. A connection's
// entry is queued before anything its thread logs, and lines keep their order,
// since everything goes through the one queue.
#pragma once

#include <string>

struct ConnectionRecord;

struct WindowNotice {
    ConnectionRecord* Record; // With Admitted: the record, or null for one not made.
    std::string Line; // Otherwise: a log line, already safe to show.
    bool Admitted;
};

// Appends the notice. On the UI thread the queue is then carried out at once, so a
// line logged there is in the log when the call returns. No effect once the main
// window has ended.
void QueueWindowNotice(WindowNotice notice);

// UI thread: carries out every notice queued so far and lets the next notice wake
// the UI thread again. Each timer step calls it first, and the shutdown before it
// frees the records.
void CarryOutWindowNotices();

// Whether notices wait for the UI thread: a client list that looks empty may then
// still get entries.
bool WindowNoticesWaiting();
