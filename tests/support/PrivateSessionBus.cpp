// The daemon runs in the foreground of a child process with a configuration of the
// test's own (a session bus on a socket in a temporary folder, no service folders),
// and prints its address to a pipe that the test reads within a bounded time.
#include "tests/support/PrivateSessionBus.h"

#include "tests/support/TempFolder.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace httpd::test {

namespace {

constexpr auto AddressWait = std::chrono::seconds(10);

// The folder holds the configuration and the socket; it outlives every bus.
const TempFolder& BusFolder()
{
    static const TempFolder folder("bus");
    static const bool written = [] {
        folder.WriteFile("session.conf",
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n  <type>session</type>\n  <listen>unix:tmpdir="
                + folder.Path()
                + "</listen>\n  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                  "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n");
        return true;
    }();
    (void)written;
    return folder;
}

// Reads the first line the daemon prints, waiting at most AddressWait in all.
std::string ReadAddressLine(int pipe)
{
    const auto deadline = std::chrono::steady_clock::now() + AddressWait;
    std::string line;
    char byte = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready { pipe, POLLIN, 0 };
        if (poll(&ready, 1, 100) == 0)
            continue;
        if (read(pipe, &byte, 1) != 1)
            return std::string();
        if (byte == '\n')
            return line;
        line += byte;
    }
    return std::string();
}

}

PrivateSessionBus::PrivateSessionBus()
{
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return;
    const std::string config = "--config-file=" + BusFolder() / "session.conf";
    const char* arguments[] = { "dbus-daemon", config.c_str(), "--nofork", "--print-address", nullptr };
    daemon_ = fork();
    if (daemon_ == 0) {
        // Only calls that are safe after fork() in a process with threads. The daemon
        // ends with the test process, also one that a sanitizer stops at once.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(pipeEnds[1], STDOUT_FILENO); // The daemon prints its address there.
        execvp("dbus-daemon", const_cast<char**>(arguments));
        _exit(127);
    }
    close(pipeEnds[1]);
    if (daemon_ < 0) {
        close(pipeEnds[0]);
        return;
    }
    address_ = ReadAddressLine(pipeEnds[0]);
    close(pipeEnds[0]);
    if (const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        previous_ = previous;
        hadPrevious_ = true;
    }
    if (!address_.empty())
        setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

PrivateSessionBus::~PrivateSessionBus()
{
    if (daemon_ > 0) {
        kill(daemon_, SIGTERM);
        waitpid(daemon_, nullptr, 0);
    }
    if (hadPrevious_)
        setenv("DBUS_SESSION_BUS_ADDRESS", previous_.c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}
