// The standard-output mirror of the server log: whole lines, never blocking.
//
// DESIGN: any thread may write a line. One mutex makes "is there room" and the
// write a single step, so that two threads cannot both see room for one line; it is
// held across a poll() that does not wait and a write that poll() said has room, so
// it never waits on I/O.
#include "platform/process/Process.h"

#include <algorithm>
#include <climits>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/uio.h>
#include <unistd.h>

namespace platform::process {

namespace {

// At most this much of a line, its line end included, goes out. A pipe that poll()
// reports writable has room for PIPE_BUF bytes, and a write of up to PIPE_BUF bytes
// is never split among other writers' bytes.
constexpr std::size_t MaxLineBytes = PIPE_BUF;

std::mutex OutputMutex;

// Whether standard output takes a line now without blocking. Not O_NONBLOCK on the
// descriptor: it is shared with the user's shell.
bool OutputHasRoom()
{
    pollfd output { STDOUT_FILENO, POLLOUT, 0 };
    if (poll(&output, 1, 0) != 1)
        return false;
    // POLLNVAL: closed. POLLERR: a pipe whose reader went away. Both drop the line.
    return (output.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0 && (output.revents & POLLOUT) != 0;
}

}

void WriteStandardOutputLines(const std::string* lines, std::size_t count)
{
    static char lineEnd = '\n';
    // Whole lines, at most PIPE_BUF bytes a write: a pipe with room for one write
    // takes it whole.
    constexpr std::size_t MaxParts = 64;
    iovec parts[MaxParts];
    std::lock_guard<std::mutex> guard(OutputMutex);
    for (std::size_t next = 0; next < count;) {
        std::size_t used = 0, bytes = 0;
        while (next < count && used + 2 <= MaxParts) {
            const std::size_t length = std::min(lines[next].size(), MaxLineBytes - 1);
            if (used > 0 && bytes + length + 1 > MaxLineBytes)
                break;
            parts[used++] = iovec { const_cast<char*>(lines[next].data()), length };
            parts[used++] = iovec { &lineEnd, 1 };
            bytes += length + 1;
            ++next;
        }
        if (!OutputHasRoom())
            return;
        // A failure (EBADF, EPIPE, ENOSPC) just drops the lines.
        (void)writev(STDOUT_FILENO, parts, static_cast<int>(used));
    }
}

void WriteStandardOutputLine(const char* text)
{
    const std::string line = text ? text : "";
    WriteStandardOutputLines(&line, 1);
}

}
