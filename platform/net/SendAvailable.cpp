// Sending bytes from memory for a sender that also looks at the connection's
// progress while a slow client drains what it was handed.
#include "platform/net/Sockets.h"

#include <cerrno>
#include <sys/socket.h>

namespace platform::net {

SendOutcome SendAvailable(int socket, const void* data, std::size_t length)
{
    const char* next = static_cast<const char*>(data);
    std::size_t total = 0;
    while (total < length) {
        // MSG_NOSIGNAL: a client that went away must not end the process with SIGPIPE.
        ssize_t sent = send(socket, next + total, length - total, MSG_NOSIGNAL);
        if (sent > 0) {
            total += static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return SendOutcome { total, false, true };
        return SendOutcome { total, true, false };
    }
    return SendOutcome { total, false, false };
}

}
