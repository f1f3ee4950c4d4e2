// Waiting for, receiving and sending bytes on a connected socket.
#include "platform/net/Sockets.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <poll.h>
#include <sys/socket.h>

namespace platform::net {

namespace {

// poll() takes an int of milliseconds.
constexpr long long MaxPollMilliseconds = 0x7fffffff;

long long MonotonicMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

long ReceiveWithFlags(int socket, void* buffer, std::size_t length, int flags)
{
    for (;;) {
        ssize_t received = recv(socket, buffer, length, flags);
        if (received >= 0)
            return static_cast<long>(received);
        if (errno != EINTR)
            return -1;
    }
}

// As ReceiveWithFlags, but NothingYet at once when no byte has arrived.
long ReceiveNowWithFlags(int socket, void* buffer, std::size_t length, int flags)
{
    for (;;) {
        ssize_t received = recv(socket, buffer, length, flags | MSG_DONTWAIT);
        if (received >= 0)
            return static_cast<long>(received);
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return NothingYet;
        if (errno != EINTR)
            return -1;
    }
}

}

bool WaitReadable(int socket, unsigned timeoutSeconds)
{
    return WaitReadableMilliseconds(socket, static_cast<std::uint64_t>(timeoutSeconds) * 1000);
}

bool WaitReadableMilliseconds(int socket, std::uint64_t timeoutMilliseconds)
{
    // poll(), not select(): select() cannot watch descriptors above 1023.
    const long long deadline
        = MonotonicMilliseconds() + static_cast<long long>(std::min<std::uint64_t>(timeoutMilliseconds, INT64_MAX / 2));
    pollfd watched { socket, POLLIN, 0 };
    for (;;) {
        long long remaining = std::clamp(deadline - MonotonicMilliseconds(), 0LL, MaxPollMilliseconds);
        int ready = poll(&watched, 1, static_cast<int>(remaining));
        if (ready > 0) {
            // A closed peer or a pending error counts as readable, so that the
            // Receive that follows reports it.
            return (watched.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
        }
        if (ready == 0)
            return false;
        // A signal cut the wait short: wait again for what is left of it.
        if (errno != EINTR)
            return false;
    }
}

long Receive(int socket, void* buffer, std::size_t length)
{
    return ReceiveWithFlags(socket, buffer, length, 0);
}

long Peek(int socket, void* buffer, std::size_t length)
{
    return ReceiveWithFlags(socket, buffer, length, MSG_PEEK);
}

long PeekWithoutWaiting(int socket, void* buffer, std::size_t length)
{
    return ReceiveNowWithFlags(socket, buffer, length, MSG_PEEK);
}

long ReceiveWithoutWaiting(int socket, void* buffer, std::size_t length)
{
    return ReceiveNowWithFlags(socket, buffer, length, 0);
}

long ReceiveWithinTimeout(int socket, void* buffer, std::size_t length)
{
    const ssize_t received = recv(socket, buffer, length, 0);
    if (received >= 0)
        return static_cast<long>(received);
    // The caller knows how long it waited and waits on for what is left.
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? NothingYet : -1;
}

bool SendAll(int socket, const void* data, std::size_t length, MoreFollows more)
{
    const char* next = static_cast<const char*>(data);
    // MSG_MORE holds the bytes back until the next send, which pushes them together.
    const int flags = MSG_NOSIGNAL | (more == MoreFollows::Yes ? MSG_MORE : 0);
    while (length > 0) {
        // MSG_NOSIGNAL: a client that went away must not end the process with SIGPIPE.
        ssize_t sent = send(socket, next, length, flags);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        next += sent;
        length -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool SendWithoutWaiting(int socket, const void* data, std::size_t length)
{
    for (;;) {
        ssize_t sent = send(socket, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno == EINTR)
            continue;
        return sent == static_cast<ssize_t>(length);
    }
}

void DiscardArrived(int socket)
{
    char scratch[4096];
    // Bounded: a client that keeps sending is left to the reset.
    for (int round = 0; round < 16; ++round) {
        if (recv(socket, scratch, sizeof scratch, MSG_DONTWAIT) <= 0)
            return;
    }
}

}
