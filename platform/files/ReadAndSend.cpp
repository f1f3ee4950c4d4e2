// The read-and-send path of SendFileBlock, apart so that its buffer is allocated only
// when the kernel refuses sendfile().
#include "platform/files/detail/ReadAndSend.h"

#include <cerrno>
#include <memory>
#include <new>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::files::detail {

namespace {

// Reads until length bytes are in or the file ends; -1 when the first read fails.
long ReadFully(int file, char* buffer, std::size_t length)
{
    std::size_t total = 0;
    while (total < length) {
        ssize_t count = read(file, buffer + total, length - total);
        if (count < 0 && errno == EINTR)
            continue;
        // What was read before a failure still goes out; the next block meets the
        // failure again and reports it.
        if (count < 0)
            return total > 0 ? static_cast<long>(total) : -1;
        if (count == 0)
            break;
        total += static_cast<std::size_t>(count);
    }
    return static_cast<long>(total);
}

bool SendWhole(int socket, const char* data, std::size_t length)
{
    while (length > 0) {
        // MSG_NOSIGNAL: a client that went away must not end the process with SIGPIPE.
        ssize_t sent = send(socket, data, length, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        // A socket that does not wait: the block, read already, still goes whole.
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd writable { socket, POLLOUT, 0 };
            (void)poll(&writable, 1, -1);
            continue;
        }
        if (sent <= 0)
            return false;
        data += sent;
        length -= static_cast<std::size_t>(sent);
    }
    return true;
}

}

BlockOutcome ReadAndSendBlock(int file, int socket, std::size_t maxBytes)
{
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[maxBytes]);
    // Without memory for the block nothing is read; the transfer ends like a failed read.
    if (!buffer)
        return BlockOutcome { 0, false, false };
    long count = ReadFully(file, buffer.get(), maxBytes);
    if (count <= 0)
        return BlockOutcome { 0, false, false };
    std::size_t length = static_cast<std::size_t>(count);
    if (!SendWhole(socket, buffer.get(), length))
        return BlockOutcome { 0, true, false };
    return BlockOutcome { length, false, false };
}

}
