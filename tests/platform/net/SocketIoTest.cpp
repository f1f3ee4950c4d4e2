// Waiting, receiving and sending on a loopback connection.
#include "platform/net/Sockets.h"
#include "tests/platform/net/Loopback.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <unistd.h>

namespace net = platform::net;
using httpd::test::TcpPair;

namespace {

class SocketIoTest : public testing::Test {
protected:
    void SetUp() override
    {
        pair_ = httpd::test::MakeTcpPair();
        ASSERT_GE(pair_.Client, 0);
    }
    void TearDown() override { httpd::test::CloseTcpPair(pair_); }

    TcpPair pair_;
};

}

TEST_F(SocketIoTest, WaitReadableTimesOutWithoutData)
{
    for (unsigned timeout : { 0u, 1u }) {
        SCOPED_TRACE(timeout);
        EXPECT_FALSE(net::WaitReadable(pair_.Server, timeout));
    }
}

TEST_F(SocketIoTest, WaitReadableSeesDataAndPeekLeavesIt)
{
    ASSERT_TRUE(net::SendAll(pair_.Client, "GET", 3));
    ASSERT_TRUE(net::WaitReadable(pair_.Server, 5));
    char peeked[8] = {};
    ASSERT_EQ(net::Peek(pair_.Server, peeked, sizeof peeked), 3);
    char received[8] = {};
    ASSERT_EQ(net::Receive(pair_.Server, received, sizeof received), 3);
    EXPECT_EQ(std::string(peeked, 3), "GET");
    EXPECT_EQ(std::string(received, 3), "GET");
    EXPECT_FALSE(net::WaitReadable(pair_.Server, 0));
}

// A closed peer wakes the wait, so that the Receive after it reports the end.
TEST_F(SocketIoTest, PeerCloseIsReadableThenReceivesZero)
{
    close(pair_.Client);
    pair_.Client = -1;
    ASSERT_TRUE(net::WaitReadable(pair_.Server, 5));
    char buffer[8];
    EXPECT_EQ(net::Receive(pair_.Server, buffer, sizeof buffer), 0);
}

TEST_F(SocketIoTest, ReceiveOnNoSocketFails)
{
    char buffer[8];
    EXPECT_EQ(net::Receive(net::NoSocket, buffer, sizeof buffer), -1);
    EXPECT_FALSE(net::WaitReadable(net::NoSocket, 0));
}

// More than the socket buffers hold, so that sends are partial and must be resumed.
TEST_F(SocketIoTest, SendAllDeliversEveryByte)
{
    std::string sent(8 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<char>(i * 7 + i / 4093);
    std::string received;
    std::thread reader([this, &received, expected = sent.size()] {
        char buffer[65536];
        while (received.size() < expected) {
            long count = net::Receive(pair_.Server, buffer, sizeof buffer);
            if (count <= 0)
                break;
            received.append(buffer, static_cast<std::size_t>(count));
        }
    });
    bool allSent = net::SendAll(pair_.Client, sent.data(), sent.size());
    reader.join();
    EXPECT_TRUE(allSent);
    EXPECT_EQ(received.size(), sent.size());
    EXPECT_TRUE(received == sent);
}

// SIGPIPE keeps its default action here: only MSG_NOSIGNAL keeps the process alive.
TEST_F(SocketIoTest, SendAllToAClosedPeerFailsWithoutASignal)
{
    auto previous = std::signal(SIGPIPE, SIG_DFL);
    close(pair_.Server);
    pair_.Server = -1;
    char block[4096] = {};
    bool failed = false;
    // The first sends may still be taken; the peer's reset makes a later one fail.
    for (int attempt = 0; attempt < 200 && !failed; ++attempt) {
        failed = !net::SendAll(pair_.Client, block, sizeof block);
        if (!failed)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::signal(SIGPIPE, previous);
    EXPECT_TRUE(failed);
}
