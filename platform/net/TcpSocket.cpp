// Creating, binding, listening on and closing IPv4 TCP sockets.
#include "platform/net/Sockets.h"
#include "platform/net/detail/ListeningSockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::net {

int CreateTcpSocket()
{
    // Close-on-exec, so that no program the server might start inherits a client.
    int created = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return created < 0 ? NoSocket : created;
}

BindResult BindAnyAddress(int socket, std::uint16_t port)
{
    // Without SO_REUSEADDR a restart fails for a minute while the server's own closed
    // connections sit in TIME_WAIT; with it, a port that another socket listens on
    // still cannot be bound.
    int on = 1;
    if (setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
        return BindResult::Failed;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    if (bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return BindResult::Bound;
    return errno == EACCES ? BindResult::NeedsPrivilege : BindResult::Failed;
}

bool Listen(int socket)
{
    // The system's largest backlog: a small one overflows under ordinary load here
    // and leaves clients waiting for one-second SYN retries.
    if (listen(socket, SOMAXCONN) != 0)
        return false;
    detail::RegisterListeningSocket(socket);
    return true;
}

std::uint16_t LocalPort(int socket)
{
    sockaddr_in address {};
    socklen_t length = sizeof address;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sin_family != AF_INET)
        return 0;
    return ntohs(address.sin_port);
}

void CloseSocket(int socket)
{
    if (socket == NoSocket)
        return;
    detail::ForgetListeningSocket(socket);
    close(socket);
}

}
