/*
 * Blocking IPv4 sockets on loopback let a test play the client against a server under test. The
 * one-call exchanges connect, send the request, collect bytes until the peer closes or the
 * deadline passes, and close the socket. Tests that need control over single steps get a bare
 * descriptor instead, which they must close themselves. The text helpers then cut the collected
 * reply into head, body, status line and header values without any further I/O.
 */
#include "tests/support/LoopbackClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace httpd::test {

std::uint16_t FindFreePort()
{
    int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero here, so the system picks a free one, which getsockname then reads
    // back.
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

namespace {

// Connects to 127.0.0.1:port from the source address, or from the system's choice
// when it is null; -1 on failure.
int Connect(std::uint16_t port, int receiveBuffer, int segmentSize, const char* sourceAddress)
{
    int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (client < 0)
        return -1;
    sockaddr_in source {};
    source.sin_family = AF_INET;
    // The source port stays zero, so only the address is fixed and the system picks the port.
    if (sourceAddress
        && (inet_pton(AF_INET, sourceAddress, &source.sin_addr) != 1
            || bind(client, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0)) {
        close(client);
        return -1;
    }
    if (receiveBuffer > 0)
        setsockopt(client, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    // TCP announces the segment size in the handshake, so this has to precede connect.
    if (segmentSize > 0)
        setsockopt(client, IPPROTO_TCP, TCP_MAXSEG, &segmentSize, sizeof segmentSize);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(client);
        return -1;
    }
    return client;
}

}

int ConnectLoopback(std::uint16_t port, int receiveBuffer, int segmentSize)
{
    return Connect(port, receiveBuffer, segmentSize, nullptr);
}

int ConnectLoopbackFrom(std::uint16_t port, const char* sourceAddress)
{
    return Connect(port, 0, 0, sourceAddress);
}

void CloseWithReset(int socket)
{
    linger abort { 1, 0 };
    setsockopt(socket, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    close(socket);
}

bool SendText(int socket, const std::string& data)
{
    std::size_t sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error result; otherwise SIGPIPE could end the
        // test process. One send may take only part of the data, hence the loop.
        ssize_t n = send(socket, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::string ReceiveUntilClosed(int socket, std::chrono::milliseconds limit)
{
    std::string received;
    auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[65536];
    for (;;) {
        // Recomputed each round, so a peer that trickles bytes cannot stretch the limit. Less than
        // 1 ms left rounds down to 0 and ends the loop.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd waiting { socket, POLLIN, 0 };
        if (poll(&waiting, 1, static_cast<int>(left.count())) <= 0)
            break;
        ssize_t n = recv(socket, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        received.append(buffer, static_cast<std::size_t>(n));
    }
    return received;
}

std::string Exchange(std::uint16_t port, const std::string& request, std::chrono::milliseconds limit)
{
    return ExchangeFrom(nullptr, port, request, limit);
}

std::string ExchangeFrom(
    const char* sourceAddress, std::uint16_t port, const std::string& request, std::chrono::milliseconds limit)
{
    int client = Connect(port, 0, 0, sourceAddress);
    if (client < 0)
        return {};
    SendText(client, request);
    // The sending side stays open, so a server that keeps the connection alive makes this last the
    // full limit.
    std::string reply = ReceiveUntilClosed(client, limit);
    close(client);
    return reply;
}

Reply SplitReply(const std::string& reply)
{
    std::size_t end = reply.find("\r\n\r\n");
    if (end == std::string::npos)
        return { reply, {} };
    // For "HTTP/1.1 200 OK\r\nA: b\r\n\r\nhi", end is 21 and the body starts at 25.
    return { reply.substr(0, end), reply.substr(end + 4) };
}

std::string StatusLineOf(const std::string& reply)
{
    return reply.substr(0, reply.find("\r\n"));
}

std::string HeaderOf(const std::string& head, const std::string& name)
{
    // The leading line end skips the status line and matches whole names only, case-sensitively.
    const std::size_t start = head.find("\r\n" + name + ": ");
    if (start == std::string::npos)
        return "";
    const std::size_t value = start + name.size() + 4;
    // On the head's last line find returns npos, and the count is still large enough to reach the
    // end.
    return head.substr(value, head.find("\r\n", value) - value);
}

}
