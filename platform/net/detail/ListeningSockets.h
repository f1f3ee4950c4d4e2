// The registry of listening sockets that EndSocketLibrary shuts down, and the
// library's ended mark that Accept consults after a failure.
#pragma once

namespace platform::net::detail {

// Records a socket that now listens; shuts it down at once when the library has
// already ended, so that an Accept on it cannot wait for ever.
void RegisterListeningSocket(int socket);

// Forgets a socket before it is closed, so that its number, once reused, is never
// shut down by EndSocketLibrary.
void ForgetListeningSocket(int socket);

// True from EndSocketLibrary until the next StartSocketLibrary.
bool LibraryHasEnded();

}
