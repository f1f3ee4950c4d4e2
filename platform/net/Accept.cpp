// Accepting clients on a listening socket, with the failures sorted by what the
// listener should do about them.
#include "platform/net/Sockets.h"
#include "platform/net/detail/ListeningSockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace platform::net {

namespace {

AcceptStatus ClassifyFailure(int error)
{
    // After EndSocketLibrary shut the socket down, accept() fails with EINVAL, the
    // code of a socket that does not listen: that socket has ended for good, also
    // once a later start of the library has cleared the mark. A thread that still
    // waited on it (parked, and woken by another listener's thread) must end too,
    // rather than count as one that waits and try again at once.
    if (detail::LibraryHasEnded() || error == EINVAL)
        return AcceptStatus::Ended;
    switch (error) {
    case EAGAIN:
        return AcceptStatus::Idle; // The accept time-out ran out.
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
        return AcceptStatus::OutOfResources;
    default:
        // ECONNABORTED, EINTR, EPROTO, EPERM and the like concern one client only.
        return AcceptStatus::Passing;
    }
}

}

AcceptResult Accept(int listeningSocket)
{
    AcceptResult result {};
    result.Socket = NoSocket;
    sockaddr_in address {};
    socklen_t length = sizeof address;
    // Close-on-exec from the start, so that no program started meanwhile inherits it.
    int accepted = accept4(listeningSocket, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
    if (accepted < 0) {
        result.Status = ClassifyFailure(errno);
        return result;
    }
    result.Status = AcceptStatus::Accepted;
    result.Socket = accepted;
    if (!inet_ntop(AF_INET, &address.sin_addr, result.Address, sizeof result.Address))
        result.Address[0] = '\0';
    result.AddressNumber = ntohl(address.sin_addr.s_addr);
    return result;
}

void SetAcceptTimeout(int listeningSocket, std::uint32_t milliseconds)
{
    // SO_RCVTIMEO bounds accept() as it bounds a read.
    timeval timeout { static_cast<time_t>(milliseconds / 1000), static_cast<suseconds_t>(milliseconds % 1000 * 1000) };
    (void)setsockopt(listeningSocket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
}

}
