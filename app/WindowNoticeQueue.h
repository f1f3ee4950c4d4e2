// The server's notices on their way to the window: log lines and admitted records
// in one queue, in the order they were given, which the UI thread takes in one
// batch at a time.
//
// DESIGN: any thread appends under a short lock that no I/O ever holds; the first
// notice into an empty queue posts one step to the UI thread, which then takes the
// whole queue at once, so under load a single step carries many connections and
// lines. A connection's entry is queued before anything its thread logs, and lines
// keep their order, since everything goes through the one queue.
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
