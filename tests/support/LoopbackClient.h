// Plain loopback TCP clients for tests: every call is bounded in time.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace httpd::test {

// A port that was free a moment ago on 127.0.0.1.
std::uint16_t FindFreePort();

// Connects to 127.0.0.1:port; -1 on failure. A receiveBuffer above 0 is set before
// the connection, so that the window the client offers is small from the start; a
// segmentSize above 0 asks for segments of that size, as on a real network (1448
// for Ethernet), where loopback's are 64 KiB.
int ConnectLoopback(std::uint16_t port, int receiveBuffer = 0, int segmentSize = 0);

// Connects to 127.0.0.1:port from another loopback address (127.0.0.2, say), as
// another machine would; -1 on failure.
int ConnectLoopbackFrom(std::uint16_t port, const char* sourceAddress);

// Closes with a reset (linger 0) instead of the orderly end, as a client that
// vanishes does: the server's next send or receive fails at once.
void CloseWithReset(int socket);

// Sends all of data; false on failure.
bool SendText(int socket, const std::string& data);

// Reads until the peer closes or the time is up; what arrived.
std::string ReceiveUntilClosed(int socket, std::chrono::milliseconds limit = std::chrono::seconds(10));

// Connects, sends the request, reads the whole reply and closes.
std::string Exchange(
    std::uint16_t port, const std::string& request, std::chrono::milliseconds limit = std::chrono::seconds(10));

// As Exchange, from the source address (the system's choice when null).
std::string ExchangeFrom(const char* sourceAddress, std::uint16_t port, const std::string& request,
    std::chrono::milliseconds limit = std::chrono::seconds(10));

// A reply split into its head (without the empty line) and body.
struct Reply {
    std::string Head;
    std::string Body;
};
Reply SplitReply(const std::string& reply);

// The reply's status line, without its line end.
std::string StatusLineOf(const std::string& reply);
// The value of the head's line of that name (as the server writes it: "Name: value"),
// or empty when there is none.
std::string HeaderOf(const std::string& head, const std::string& name);

}
