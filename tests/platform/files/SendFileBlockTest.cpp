// SendFileBlock and its read-and-send path: whole blocks, offsets, the end of the
// file, and a peer that went away.
#include "platform/files/Files.h"
#include "platform/files/detail/ReadAndSend.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <pthread.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

namespace files = platform::files;
using httpd::test::TempFolder;

namespace {

using BlockSender = files::BlockOutcome (*)(int file, int socket, std::size_t maxBytes);

struct SenderCase {
    const char* Name;
    BlockSender Send;
};

void PrintTo(const SenderCase& senderCase, std::ostream* out)
{
    *out << senderCase.Name;
}

std::string Pattern(std::size_t length)
{
    std::string text(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>(i * 13 + i / 251);
    return text;
}

// Both senders over a connected socket pair, with a reader that collects what
// arrives until the sending end closes.
class SendFileBlockTest : public testing::TestWithParam<SenderCase> {
protected:
    void SetUp() override
    {
        content_ = Pattern(1024 * 1024 + 123);
        folder_.WriteFile("data.bin", content_);
        file_ = files::OpenForReading((folder_ / "data.bin").c_str());
        ASSERT_NE(file_, files::NoFile);
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets_), 0);
        // The server ignores SIGPIPE for the whole process; sendfile() relies on it.
        previousPipeAction_ = std::signal(SIGPIPE, SIG_IGN);
    }

    void TearDown() override
    {
        StopReading();
        files::CloseFile(file_);
        for (int socket : sockets_)
            if (socket >= 0)
                close(socket);
        std::signal(SIGPIPE, previousPipeAction_);
    }

    void StartReading()
    {
        reader_ = std::thread([this] {
            char buffer[65536];
            ssize_t count;
            while ((count = read(sockets_[1], buffer, sizeof buffer)) > 0)
                received_.append(buffer, static_cast<std::size_t>(count));
        });
    }

    // Closes the sending end and waits for the reader; received_ is then complete.
    void StopReading()
    {
        if (sockets_[0] >= 0)
            close(sockets_[0]);
        sockets_[0] = -1;
        if (reader_.joinable())
            reader_.join();
    }

    files::BlockOutcome Send(std::size_t maxBytes) { return GetParam().Send(file_, sockets_[0], maxBytes); }

    TempFolder folder_ { "sendfile" };
    std::string content_;
    int file_ = files::NoFile;
    int sockets_[2] = { -1, -1 };
    std::thread reader_;
    std::string received_;
    void (*previousPipeAction_)(int) = SIG_DFL;
};

}

TEST_P(SendFileBlockTest, WholeFileGoesInWholeBlocks)
{
    StartReading();
    const std::size_t blockBytes = 65536;
    std::size_t total = 0;
    for (int block = 0; block < 100; ++block) {
        files::BlockOutcome outcome = Send(blockBytes);
        ASSERT_FALSE(outcome.SendFailed);
        if (outcome.Bytes == 0)
            break;
        // Only the last block of the file may be short.
        EXPECT_EQ(outcome.Bytes, std::min(blockBytes, content_.size() - total));
        total += outcome.Bytes;
    }
    StopReading();
    EXPECT_EQ(total, content_.size());
    EXPECT_TRUE(received_ == content_);
}

// Signals that interrupt the sender (no SA_RESTART) cut sends short or make them
// fail with EINTR; each block must still go out whole.
TEST_P(SendFileBlockTest, InterruptedSendsStillSendWholeBlocks)
{
    struct sigaction interrupt { };
    interrupt.sa_handler = [](int) {};
    struct sigaction previous { };
    ASSERT_EQ(sigaction(SIGUSR1, &interrupt, &previous), 0);
    StartReading();
    std::atomic<bool> sending { true };
    pthread_t sender = pthread_self();
    std::thread poker([&sending, sender] {
        for (int round = 0; round < 20000 && sending.load(); ++round) {
            pthread_kill(sender, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    const std::size_t blockBytes = 256 * 1024;
    std::size_t total = 0;
    bool whole = true;
    for (int block = 0; block < 100 && whole; ++block) {
        files::BlockOutcome outcome = Send(blockBytes);
        whole = !outcome.SendFailed && outcome.Bytes == std::min(blockBytes, content_.size() - total);
        if (outcome.Bytes == 0)
            break;
        total += outcome.Bytes;
    }
    sending.store(false);
    poker.join();
    StopReading();
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_TRUE(whole) << "a block was cut short after " << total << " bytes";
    EXPECT_TRUE(received_ == content_);
}

TEST_P(SendFileBlockTest, BlocksStartAtThePositionAndMoveItOn)
{
    StartReading();
    ASSERT_TRUE(files::SetPosition(file_, 1000));
    EXPECT_EQ(Send(500).Bytes, 500u);
    EXPECT_EQ(Send(300).Bytes, 300u);
    StopReading();
    EXPECT_TRUE(received_ == content_.substr(1000, 800));
}

TEST_P(SendFileBlockTest, EndOfFileSendsNothing)
{
    StartReading();
    ASSERT_TRUE(files::SetPosition(file_, content_.size() - 10));
    EXPECT_EQ(Send(4096).Bytes, 10u);
    files::BlockOutcome atEnd = Send(4096);
    EXPECT_EQ(atEnd.Bytes, 0u);
    EXPECT_FALSE(atEnd.SendFailed);
    StopReading();
    EXPECT_EQ(received_, content_.substr(content_.size() - 10));
}

TEST_P(SendFileBlockTest, PeerThatClosedFailsTheSend)
{
    close(sockets_[1]);
    sockets_[1] = -1;
    files::BlockOutcome outcome = Send(65536);
    EXPECT_TRUE(outcome.SendFailed);
}

// A socket whose send time-out runs out takes part of a block: the rest waits at the
// file's position, and the bytes that follow are the right ones once it drains.
TEST_P(SendFileBlockTest, SendTimeOutGivesBackWhatWentAndKeepsThePosition)
{
    timeval timeout { 0, 50 * 1000 };
    ASSERT_EQ(setsockopt(sockets_[0], SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout), 0);
    files::BlockOutcome first = Send(content_.size());
    EXPECT_FALSE(first.SendFailed);
    EXPECT_TRUE(first.WouldWait);
    EXPECT_GT(first.Bytes, 0u);
    EXPECT_LT(first.Bytes, content_.size());

    StartReading();
    std::size_t total = first.Bytes;
    for (int block = 0; block < 1000 && total < content_.size(); ++block) {
        files::BlockOutcome outcome = Send(content_.size() - total);
        ASSERT_FALSE(outcome.SendFailed);
        total += outcome.Bytes;
    }
    StopReading();
    EXPECT_EQ(total, content_.size());
    EXPECT_TRUE(received_ == content_);
}

INSTANTIATE_TEST_SUITE_P(Senders, SendFileBlockTest,
    testing::Values(
        SenderCase { "Sendfile", files::SendFileBlock }, SenderCase { "ReadAndSend", files::detail::ReadAndSendBlock }),
    [](const testing::TestParamInfo<SenderCase>& info) { return std::string(info.param.Name); });
