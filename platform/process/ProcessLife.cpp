// Process-wide signal set-up at start and the immediate end of the process.
#include "platform/process/Process.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace platform::process {

void IgnoreBrokenPipes()
{
    // A client or a log reader that went away must not end the process: writes to
    // them fail with EPIPE instead. sendfile() and write() to standard output take
    // no MSG_NOSIGNAL, so this is what protects them.
    std::signal(SIGPIPE, SIG_IGN);
}

void ExitProcess(int code)
{
    std::fflush(stdout);
    // _exit, not exit: static destructors must not run under threads that still work.
    _exit(code);
}

}
