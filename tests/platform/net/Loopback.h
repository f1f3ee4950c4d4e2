// Loopback sockets for the socket tests.
#pragma once

#include <cstdint>

namespace httpd::test {

// A socket made with the layer, bound to a port the system chose and listening;
// -1 on failure. The port goes to port.
int ListenOnFreePort(std::uint16_t& port);

// A plain client socket connected to 127.0.0.1:port; -1 on failure.
int ConnectToLoopback(std::uint16_t port);

// Both ends of one loopback TCP connection; -1 in both on failure.
struct TcpPair {
    int Client = -1;
    int Server = -1;
};
TcpPair MakeTcpPair();
void CloseTcpPair(TcpPair& pair);

}
