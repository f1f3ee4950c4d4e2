// The read-and-send path of SendFileBlock, apart so that its buffer is allocated only
// when the kernel refuses sendfile().
#include "platform/files/detail/ReadAndSend.h"

#include "platform/net/Sockets.h"

#include <cerrno>
#include <memory>
#include <new>
#include <unistd.h>

namespace platform::files::detail {

namespace net = platform::net;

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
    const net::SendOutcome sent = net::SendAvailable(socket, buffer.get(), static_cast<std::size_t>(count));
    if (sent.Failed)
        return BlockOutcome { 0, true, false };
    if (sent.Bytes == static_cast<std::size_t>(count))
        return BlockOutcome { sent.Bytes, false, false };
    // The file's position moves back to the first byte not sent, as sendfile() leaves
    // it, so the caller may wait and go on from there.
    if (lseek(file, static_cast<off_t>(sent.Bytes) - count, SEEK_CUR) < 0)
        return BlockOutcome { sent.Bytes, true, false };
    return BlockOutcome { sent.Bytes, false, true };
}

}
