// Loopback sockets for the socket tests.
#include "tests/platform/net/Loopback.h"

#include "platform/net/Sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace httpd::test {

namespace net = platform::net;

// Builds loopback connections within one thread from the layer's listening side and a plain client
// socket. MakeTcpPair chains the other helpers: listen on a port the system picks, connect to it,
// accept, then drop the listener, which the accepted connection outlives. A step that fails closes
// what was opened before -1 is given back.
int ListenOnFreePort(std::uint16_t& port)
{
    int listening = net::CreateTcpSocket();
    if (listening == net::NoSocket)
        return -1;
    if (net::BindAnyAddress(listening, 0) != net::BindResult::Bound || !net::Listen(listening)) {
        net::CloseSocket(listening);
        return -1;
    }
    port = net::LocalPort(listening);
    return listening;
}

int ConnectToLoopback(std::uint16_t port)
{
    int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (client < 0)
        return -1;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(client);
        return -1;
    }
    return client;
}

TcpPair MakeTcpPair()
{
    TcpPair pair;
    std::uint16_t port = 0;
    int listening = ListenOnFreePort(port);
    if (listening < 0)
        return pair;
    pair.Client = ConnectToLoopback(port);
    if (pair.Client >= 0) {
        // The kernel completes the handshake into the listen backlog, so connect has returned
        // before Accept is called and no second thread is needed.
        net::AcceptResult accepted = net::Accept(listening);
        pair.Server = accepted.Status == net::AcceptStatus::Accepted ? accepted.Socket : -1;
    }
    net::CloseSocket(listening);
    if (pair.Server < 0)
        CloseTcpPair(pair);
    return pair;
}

void CloseTcpPair(TcpPair& pair)
{
    if (pair.Client >= 0)
        close(pair.Client);
    if (pair.Server >= 0)
        close(pair.Server);
    // Back to -1 in both, so that a second call closes nothing.
    pair = TcpPair {};
}

}
