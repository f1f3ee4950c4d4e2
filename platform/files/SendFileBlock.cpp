// Sending a block of a file to a socket with sendfile(), which copies inside the
// kernel, and with read and send where the kernel refuses it.
#include "platform/files/Files.h"
#include "platform/files/detail/ReadAndSend.h"

#include <cerrno>
#include <sys/sendfile.h>

namespace platform::files {

namespace {

// Whether a failed sendfile() is the file's side. sendfile() does not say which side
// failed; EIO and EFAULT come from reading the file, and every other code (EPIPE,
// ECONNRESET, EAGAIN, ENOTCONN...) is taken as the connection's.
bool IsReadFailure(int error)
{
    return error == EIO || error == EFAULT;
}

}

BlockOutcome SendFileBlock(int file, int socket, std::size_t maxBytes)
{
    std::size_t total = 0;
    while (total < maxBytes) {
        // A null offset: the file's own position moves on by what was sent. No
        // MSG_NOSIGNAL can be passed here; SIGPIPE is ignored for the whole process
        // (IgnoreBrokenPipes), so a vanished client is an EPIPE result.
        ssize_t sent = sendfile(socket, file, nullptr, maxBytes - total);
        if (sent > 0) {
            total += static_cast<std::size_t>(sent);
            continue;
        }
        if (sent == 0)
            break; // The end of the file.
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return BlockOutcome { total, false, true };
        if (errno == EINVAL || errno == ENOSYS) {
            // The kernel will not do it for this file or socket: read and send the rest.
            BlockOutcome rest = detail::ReadAndSendBlock(file, socket, maxBytes - total);
            return BlockOutcome { total + rest.Bytes, rest.SendFailed, false };
        }
        // What went out before a failed read counts; the next block meets the failure
        // again and ends the transfer.
        return BlockOutcome { total, !IsReadFailure(errno), false };
    }
    return BlockOutcome { total, false, false };
}

}
