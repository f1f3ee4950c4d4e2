// What becomes of a connection just accepted.
#pragma once

namespace platform::net {
struct AcceptResult;
}

struct ConnectionRecord;

// Takes a place for the connection in its address's share and gives it its record,
// which it hands to the client list: counted and listed in one step, before
// anything the connection logs. Returns the record, or null when the address had
// its share (the connection was refused with 503) or no record could be made (the
// connection was closed); either way the connection is done with.
ConnectionRecord* AdmitConnection(const platform::net::AcceptResult& accepted);
