// Process-wide set-up at start (signals, standard output, the time zone) and the
// immediate end of the process.
#include "platform/process/Process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace platform::process {

void IgnoreBrokenPipes()
{
    // A client or a log reader that went away must not end the process: writes to
    // them fail with EPIPE instead. sendfile() and write() to standard output take
    // no MSG_NOSIGNAL, so this is what protects them.
    std::signal(SIGPIPE, SIG_IGN);
}

void KeepTimeZone()
{
    // With no TZ, the C library looks at /etc/localtime again for every local time,
    // and the toolkit makes several at each repaint of the window. A TZ that names
    // the same file is read once and then kept; one set by the user stays as it is.
    (void)setenv("TZ", ":/etc/localtime", 0);
    tzset();
}

void ProtectStandardOutput()
{
    // A descriptor 1 or 2 that the process was started without would be handed to
    // the first socket or file opened, and log lines or toolkit messages would then
    // go to a client. /dev/null takes the empty place.
    for (int descriptor = 1; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0 && null != descriptor) {
            dup2(null, descriptor);
            close(null);
        }
    }
}

bool RaiseOpenFileLimit()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    if (limit.rlim_cur == limit.rlim_max)
        return true;
    rlim_t wanted = limit.rlim_max;
    // An unlimited hard limit still stops at the kernel's own ceiling.
    if (wanted == RLIM_INFINITY) {
        unsigned long long ceiling = 0;
        if (std::FILE* file = std::fopen("/proc/sys/fs/nr_open", "re")) {
            if (std::fscanf(file, "%llu", &ceiling) != 1)
                ceiling = 0;
            std::fclose(file);
        }
        wanted = ceiling > limit.rlim_cur ? static_cast<rlim_t>(ceiling) : limit.rlim_cur;
    }
    limit.rlim_cur = wanted;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

void ExitProcess(int code)
{
    std::fflush(stdout);
    // _exit, not exit: static destructors must not run under threads that still work.
    _exit(code);
}

}
