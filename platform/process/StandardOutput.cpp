// The standard-output mirror of the server log: one write per line, never blocking.
//
// DESIGN: any thread may write a line. One mutex makes "is there room" and the
// write a single step, so that two threads cannot both see room for one line; it is
// held across a poll() that does not wait and a write that poll() said has room, so
// it never waits on I/O.
#include "platform/process/Process.h"

#include <climits>
#include <cstring>
#include <mutex>
#include <poll.h>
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

void WriteStandardOutputLine(const char* text)
{
    std::size_t length = text ? std::strlen(text) : 0;
    if (length > MaxLineBytes - 1)
        length = MaxLineBytes - 1;
    char lineEnd = '\n';
    iovec parts[2] = { { const_cast<char*>(text), length }, { &lineEnd, 1 } };
    std::lock_guard<std::mutex> guard(OutputMutex);
    if (!OutputHasRoom())
        return;
    // One writev, so that the line and its end are never apart; a failure (EBADF,
    // EPIPE, ENOSPC) just drops the line.
    (void)writev(STDOUT_FILENO, parts, 2);
}

}
