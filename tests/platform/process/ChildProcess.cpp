// Forked children for the process tests.
#include "tests/platform/process/ChildProcess.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace httpd::test {

// Sends the child's standard output into a pipe, polls for its end for up to 600 rounds of 100 ms,
// and reads the pipe only afterwards, so what body writes has to fit in the pipe's buffer.
int RunInChild(const std::function<void()>& body, std::string& output)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        body();
        // Reached only when body returns instead of ending the process.
        _exit(99);
    }
    // While the parent held this end open, the read loop below would never see the end of the
    // pipe.
    close(pipeEnds[1]);
    int status = -1;
    for (int round = 0; child > 0 && round < 600; ++round) {
        if (waitpid(child, &status, WNOHANG) == child)
            break;
        status = -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (child > 0 && status == -1) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    char buffer[256];
    ssize_t count;
    while ((count = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<std::size_t>(count));
    close(pipeEnds[0]);
    return status;
}

}
