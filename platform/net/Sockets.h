// IPv4 TCP sockets for the listener and the connections. Every descriptor is
// close-on-exec, every send passes MSG_NOSIGNAL, and waits use poll(), never
// select(), which breaks above descriptor 1023. -1 means "no socket": with
// standard input closed, 0 is a valid socket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::net {

constexpr int NoSocket = -1;

// Starts the socket library for the process; false when it cannot be used.
[[nodiscard]] bool StartSocketLibrary();

// Ends the socket library: every listening socket is shut down, so that a pending
// Accept fails with AcceptStatus::Ended and the listener ends.
void EndSocketLibrary();

// A blocking IPv4 stream socket, or NoSocket.
[[nodiscard]] int CreateTcpSocket();

enum class BindResult {
    Bound,
    Failed, // The port is taken, or another reason.
    NeedsPrivilege, // A port below 1024 without the right to bind it (EACCES).
};

// Binds to every local IPv4 address (INADDR_ANY) and the port, with SO_REUSEADDR.
[[nodiscard]] BindResult BindAnyAddress(int socket, std::uint16_t port);

// Listens with the system's largest backlog (SOMAXCONN).
[[nodiscard]] bool Listen(int socket);

// The port a bound socket really has (useful when it was bound to port 0).
std::uint16_t LocalPort(int socket);

// The IPv4 addresses of the host's interfaces in dotted form, in the order that
// getifaddrs gives, loopback included.
std::vector<std::string> LocalIpv4Addresses();

enum class AcceptStatus {
    Accepted,
    Ended, // The socket library has ended: the listener ends.
    Passing, // A client reset before it was accepted, EINTR, and the like.
    OutOfResources, // Descriptors or memory ran out; worth a short pause.
    Idle, // No client came within the socket's accept time-out.
};

struct AcceptResult {
    AcceptStatus Status;
    int Socket; // NoSocket unless Accepted.
    char Address[16]; // The client's dotted address, terminated.
    std::uint32_t AddressNumber; // The same address as a number, in host order.
};

// Waits for a client on a listening socket. Several threads may wait at once: the
// system hands each client to exactly one of them.
AcceptResult Accept(int listeningSocket);

// Makes Accept on the listening socket give up with AcceptStatus::Idle when no
// client has come for this long. Every socket it accepts afterwards has the same
// time-out for its reads (SO_RCVTIMEO is inherited), which ReceiveWithinTimeout
// relies on.
void SetAcceptTimeout(int listeningSocket, std::uint32_t milliseconds);

// Waits until the socket is readable, for at most the time-out (0: a poll that does
// not wait). False on time-out or failure.
[[nodiscard]] bool WaitReadable(int socket, unsigned timeoutSeconds);
[[nodiscard]] bool WaitReadableMilliseconds(int socket, std::uint64_t timeoutMilliseconds);

// Reads up to length bytes; returns the count, 0 when the peer has closed, -1 on
// failure.
long Receive(int socket, void* buffer, std::size_t length);

// Like Receive but leaves the bytes in the socket's queue.
long Peek(int socket, void* buffer, std::size_t length);

// What PeekWithoutWaiting and ReceiveWithoutWaiting return when no byte has arrived
// yet.
constexpr long NothingYet = -2;

// Like Peek, but returns NothingYet at once instead of waiting for a byte.
long PeekWithoutWaiting(int socket, void* buffer, std::size_t length);

// Like Receive, but returns NothingYet at once instead of waiting for a byte.
long ReceiveWithoutWaiting(int socket, void* buffer, std::size_t length);

// Like Receive on a socket with a receive time-out, but returns NothingYet when no
// byte came before it ran out, or when a signal cut the wait short.
long ReceiveWithinTimeout(int socket, void* buffer, std::size_t length);

// Whether more bytes follow the ones sent at once, so that the system may put them
// into the same segment (a reply's head and its short body).
enum class MoreFollows { No, Yes };

// Sends all bytes; false when the connection failed, or when it took nothing for
// the socket's send time-out (SetSendTimeout), so that part may have gone.
[[nodiscard]] bool SendAll(int socket, const void* data, std::size_t length, MoreFollows more = MoreFollows::No);

// Sends what the socket takes at once, never waiting; false unless all of it went.
// For a short reply on a new connection, whose send buffer is empty.
bool SendWithoutWaiting(int socket, const void* data, std::size_t length);

struct SendOutcome {
    std::size_t Bytes; // Bytes the socket took.
    bool Failed; // The connection failed.
    bool WouldWait; // A socket that does not wait, or whose send time-out ran out, took no more for now.
};

// Sends the bytes: all of them on a socket that waits; on one that does not, or once
// its send time-out runs out, what it took, returning as soon as it takes no more.
SendOutcome SendAvailable(int socket, const void* data, std::size_t length);

// Makes sends on the socket take what fits at once and never wait (or wait again).
void SetWaiting(int socket, bool waits);

// Waits until the socket takes more bytes, for at most the time; false when it
// does not by then, or the connection failed.
bool WaitWritable(int socket, std::uint32_t milliseconds);

struct PeerProgress {
    bool Known; // False when the system cannot tell: the numbers below mean nothing.
    bool Lost; // The connection was reset or failed: what it still held is gone.
    std::uint64_t Acknowledged; // Bytes the peer has received of all that was sent.
};

// How far the peer has received what this side sent (TCP_INFO).
PeerProgress ReadPeerProgress(int socket);

// Bounds each wait of a blocking send for room: after that long without any, the
// send returns what it sent, or fails as one that would wait (BlockOutcome's
// WouldWait). Set on a listening socket, it passes to every connection accepted
// from it.
void SetSendTimeout(int socket, std::uint32_t milliseconds);

// Makes closing the socket reset the connection and drop what it still holds
// unsent, for a peer that takes nothing more.
void DropUnsentOnClose(int socket);

// Waits for the time, or less when the connection fails first (a reset).
void WaitUnlessFailed(int socket, std::uint32_t milliseconds);

// Reads and drops what has arrived, without waiting, so that closing the socket
// ends the connection with a FIN after the reply rather than a reset that may
// destroy the reply before the client has read it.
void DiscardArrived(int socket);

void CloseSocket(int socket);

}
