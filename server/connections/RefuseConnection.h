// Refusing a connection whose address already has its share open.
#pragma once

namespace platform::net {
struct AcceptResult;
}

// Answers at once with "503 Service Unavailable" and Retry-After, closes the
// connection, and logs "Too many connections from %s; refusing more for now." at
// most once a second for the address. Never waits for the client. On the thread that accepted.
void RefuseConnection(const platform::net::AcceptResult& accepted);
