// What the peer of a connection has received, from the kernel's own account of the
// connection, for a window that must show what reached the client rather than what
// was handed to a send buffer of up to several MiB.
#include "platform/net/Sockets.h"

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace platform::net {

namespace {

// The kernel's state of a connection that has been reset or has ended; its state
// numbers are not in linux/tcp.h, and netinet/tcp.h cannot stand beside it.
constexpr unsigned ClosedState = 7;

}

void SetWaiting(int socket, bool waits)
{
    const int flags = fcntl(socket, F_GETFL);
    if (flags >= 0)
        (void)fcntl(socket, F_SETFL, waits ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}

bool WaitWritable(int socket, std::uint32_t milliseconds)
{
    pollfd watched { socket, POLLOUT, 0 };
    int ready;
    while ((ready = poll(&watched, 1, static_cast<int>(milliseconds))) < 0 && errno == EINTR) { }
    return ready > 0 && (watched.revents & POLLOUT) != 0;
}

PeerProgress ReadPeerProgress(int socket)
{
    tcp_info info {};
    socklen_t length = sizeof info;
    if (getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return PeerProgress { true, true, 0 };
    // Kernels before 4.1 give no count of acknowledged bytes.
    if (length < offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked)
        return PeerProgress { false, false, 0 };
    // A reset leaves the connection closed with its send queue thrown away.
    const bool lost = info.tcpi_state == ClosedState;
    return PeerProgress { true, lost, info.tcpi_bytes_acked };
}

void WaitUnlessFailed(int socket, std::uint32_t milliseconds)
{
    // No events asked for: only a failure or a hang-up ends the wait early.
    pollfd watched { socket, 0, 0 };
    while (poll(&watched, 1, static_cast<int>(milliseconds)) < 0 && errno == EINTR) { }
}

}
