// Limits on what a connection's sends may wait for: bounded waits for room, and a
// close that drops what a peer will never take.
#include "platform/net/Sockets.h"

#include <sys/socket.h>
#include <sys/time.h>

namespace platform::net {

void SetSendTimeout(int socket, std::uint32_t milliseconds)
{
    // SO_SNDTIMEO bounds the wait for room of send() and of sendfile() alike, and
    // accept() copies it to the connection from the listening socket.
    timeval timeout { static_cast<time_t>(milliseconds / 1000), static_cast<suseconds_t>(milliseconds % 1000 * 1000) };
    (void)setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

void DropUnsentOnClose(int socket)
{
    // A zero linger time: close() sends a reset and frees the connection at once,
    // instead of leaving the system to retry bytes that nobody reads.
    linger abort { 1, 0 };
    (void)setsockopt(socket, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

}
