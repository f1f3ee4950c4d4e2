// IgnoreBrokenPipes and ExitProcess, each checked in a child process.
#include "platform/process/Process.h"
#include "tests/platform/process/ChildProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace process = platform::process;
using httpd::test::RunInChild;

namespace {

// Judges from outside how a process ends: each body runs in a forked child, and the parent checks
// its wait status and caught output. The handler uses write() rather than stdio, so its text would
// reach the pipe without a flush.
void AtExitHandler()
{
    (void)write(STDOUT_FILENO, "[exit handlers ran]", 19);
}

}

TEST(IgnoreBrokenPipes, WriteToAGoneReaderFailsInsteadOfEndingTheProcess)
{
    std::string output;
    int status = RunInChild(
        [] {
            process::IgnoreBrokenPipes();
            int ends[2];
            if (pipe(ends) != 0)
                _exit(2);
            // With the only read end closed, a write raises SIGPIPE, whose default action would
            // end the child before it could report 0 or 1.
            close(ends[0]);
            bool failed = write(ends[1], "x", 1) < 0 && errno == EPIPE;
            _exit(failed ? 0 : 1);
        },
        output);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by a signal";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ExitProcess, FlushesStandardOutputAndRunsNoExitHandlers)
{
    std::string output;
    int status = RunInChild(
        [] {
            std::atexit(AtExitHandler);
            // Standard output is a pipe, so stdio holds this back until a flush.
            std::printf("buffered line\n");
            // 7 differs from the 99 that RunInChild gives when body returns.
            process::ExitProcess(7);
        },
        output);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    EXPECT_EQ(output, "buffered line\n");
}
