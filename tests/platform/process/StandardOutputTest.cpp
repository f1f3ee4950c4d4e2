// WriteStandardOutputLine(s) with standard output on a pipe: whole lines, no blocking
// on a full pipe, and nothing to fear from a closed output or a gone reader.
#include "platform/process/Process.h"
#include "tests/platform/process/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using platform::process::WriteStandardOutputLine;

namespace {

// Puts a pipe in place of standard output for the test and puts the real one back
// afterwards. No assertion may print while the pipe is in place, so results are
// checked after Restore().
class StandardOutputTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        ASSERT_GE(saved_, 0);
        ASSERT_EQ(pipe2(pipe_, O_CLOEXEC), 0);
        // Reads of what arrived must not wait for more.
        ASSERT_EQ(fcntl(pipe_[0], F_SETFL, O_NONBLOCK), 0);
        ASSERT_EQ(dup2(pipe_[1], STDOUT_FILENO), STDOUT_FILENO);
    }

    void TearDown() override
    {
        Restore();
        for (int end : pipe_)
            if (end >= 0)
                close(end);
    }

    void Restore()
    {
        if (saved_ < 0)
            return;
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        saved_ = -1;
    }

    std::string Drain()
    {
        std::string text;
        char buffer[65536];
        ssize_t count;
        while ((count = read(pipe_[0], buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(count));
        return text;
    }

    int saved_ = -1;
    int pipe_[2] = { -1, -1 };
};

}

TEST_F(StandardOutputTest, LinesArriveWholeAndLongOnesAreCut)
{
    const std::string longLine(3 * PIPE_BUF, 'L');
    WriteStandardOutputLine("Server bound to 127.0.0.1:80.");
    WriteStandardOutputLine("");
    WriteStandardOutputLine(longLine.c_str());
    std::string written = Drain();
    Restore();
    EXPECT_EQ(written, "Server bound to 127.0.0.1:80.\n\n" + longLine.substr(0, PIPE_BUF - 1) + "\n");
}

// A batch goes out in writes of whole lines: more lines than one write carries, and
// more bytes, arrive in order and whole, long ones cut as single lines are.
TEST_F(StandardOutputTest, BatchArrivesInOrderAcrossItsWrites)
{
    ASSERT_GE(fcntl(pipe_[1], F_SETPIPE_SZ, 1 << 20), 1 << 20);
    std::vector<std::string> batch;
    std::string expected;
    for (int i = 0; i < 100; ++i) {
        std::string line = "batched line " + std::to_string(i) + " ";
        line.append(i % 10 == 9 ? 2 * PIPE_BUF : static_cast<std::size_t>(i * 7), 'x');
        expected += line.substr(0, PIPE_BUF - 1) + "\n";
        batch.push_back(std::move(line));
    }
    platform::process::WriteStandardOutputLines(batch.data(), batch.size());
    std::string written = Drain();
    Restore();
    EXPECT_EQ(written, expected);
}

TEST_F(StandardOutputTest, LinesFromManyThreadsNeverInterleave)
{
    // Room for every line, so that none is dropped and each can be counted.
    ASSERT_GE(fcntl(pipe_[1], F_SETPIPE_SZ, 1 << 20), 1 << 20);
    constexpr int Threads = 8;
    constexpr int LinesEach = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < Threads; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < LinesEach; ++i) {
                std::string line = "thread " + std::to_string(t) + " line " + std::to_string(i) + " ";
                line.append(60, static_cast<char>('a' + t));
                WriteStandardOutputLine(line.c_str());
            }
        });
    for (std::thread& writer : writers)
        writer.join();
    std::string written = Drain();
    Restore();

    std::set<std::string> seen;
    std::istringstream lines(written);
    for (std::string line; std::getline(lines, line);) {
        int t = -1, i = -1;
        char tail[128] = {};
        ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d %127s", &t, &i, tail), 3) << line;
        ASSERT_EQ(std::string(tail), std::string(60, static_cast<char>('a' + t))) << line;
        EXPECT_TRUE(seen.insert(line).second) << "twice: " << line;
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(Threads * LinesEach));
}

// Standard output stays blocking (it is the shell's); the full pipe must still not
// hold the writer, and the line is dropped whole.
TEST_F(StandardOutputTest, FullPipeDropsTheLineWithoutBlocking)
{
    ASSERT_EQ(fcntl(pipe_[1], F_SETFL, O_NONBLOCK), 0);
    const std::string filler(4096, 'f');
    std::size_t filled = 0;
    while (write(pipe_[1], filler.data(), filler.size()) > 0 && filled < (64u << 20))
        filled += filler.size();
    ASSERT_EQ(fcntl(pipe_[1], F_SETFL, 0), 0);

    auto writing = std::async(std::launch::async, [] { WriteStandardOutputLine("dropped"); });
    bool returned = writing.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    std::string written = Drain(); // Also releases a writer that blocked.
    writing.wait();
    Restore();
    EXPECT_TRUE(returned) << "the write waited for the full pipe";
    EXPECT_EQ(written.find('d'), std::string::npos) << "part of the line went into the full pipe";
}

// In a child with SIGPIPE at its default action: a gone reader must not end the
// process even before IgnoreBrokenPipes has run, nor a closed output.
TEST(WriteStandardOutputLine, ClosedOutputOrGoneReaderIsQuietlyDropped)
{
    std::string output;
    int status = httpd::test::RunInChild(
        [] {
            std::signal(SIGPIPE, SIG_DFL);
            int ends[2];
            if (pipe(ends) != 0 || dup2(ends[1], STDOUT_FILENO) != STDOUT_FILENO)
                _exit(2);
            close(ends[0]);
            close(ends[1]);
            WriteStandardOutputLine("to a pipe without a reader");
            close(STDOUT_FILENO);
            WriteStandardOutputLine("to a closed output");
            _exit(0);
        },
        output);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : -1);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
