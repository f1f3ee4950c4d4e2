// The read-and-send path of SendFileBlock, apart so that its buffer is allocated only
// when the kernel refuses sendfile().
#include "platform/files/detail/ReadAndSend.h"

#include <cerrno>
#include <memory>
#include <new>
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

// Sends as much of the data as the socket takes; -1 when the connection failed.
// A socket that does not wait, or whose send time-out ran out, takes less.
long SendWhatFits(int socket, const char* data, std::size_t length)
{
    std::size_t total = 0;
    while (total < length) {
        // MSG_NOSIGNAL: a client that went away must not end the process with SIGPIPE.
        ssize_t sent = send(socket, data + total, length - total, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (sent <= 0)
            return -1;
        total += static_cast<std::size_t>(sent);
    }
    return static_cast<long>(total);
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
    long sent = SendWhatFits(socket, buffer.get(), static_cast<std::size_t>(count));
    if (sent < 0)
        return BlockOutcome { 0, true, false };
    if (sent == count)
        return BlockOutcome { static_cast<std::size_t>(sent), false, false };
    // The file's position moves back to the first byte not sent, as sendfile() leaves
    // it, so the caller may wait and go on from there.
    if (lseek(file, sent - count, SEEK_CUR) < 0)
        return BlockOutcome { static_cast<std::size_t>(sent), true, false };
    return BlockOutcome { static_cast<std::size_t>(sent), false, true };
}

}
