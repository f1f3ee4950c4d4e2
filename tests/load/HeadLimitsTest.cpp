// The limits of a request head: a head that trickles in, each byte within the
// socket time-out, is cut at twice the time-out; a head of more than 64 KiB gets
// 400; a connection that sends nothing is cut at the time-out.
#include "server/text/ServerString.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/TempFolder.h"
#include "tests/support/system/RunningServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <poll.h>
#include <thread>
#include <unistd.h>

using httpd::test::RunningServer;
using Clock = std::chrono::steady_clock;

namespace {

std::string ErrorReplyOf(const std::string& status)
{
    const std::string page = "<html><body><h1>" + status + "</h1></body></html>";
    return status + "\r\nServer: " + ServerString + "\r\nContent-Length: " + std::to_string(page.size())
        + "\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n" + page;
}

class HeadLimits : public testing::Test {
protected:
    ServerSettingsRecord Settings(std::uint16_t socketTimeout)
    {
        ServerSettingsRecord settings = httpd::test::TestSettings(root.Path());
        settings.SocketTimeout = socketTimeout;
        return settings;
    }
    httpd::test::TempFolder root { "head-limits" };
};

}

TEST_F(HeadLimits, TrickledHeadIsCutAtTwiceTheTimeout)
{
    RunningServer server(Settings(2));
    const std::uint16_t port = server.Port();
    struct Outcome {
        std::string Reply;
        Clock::duration Took;
        int BytesSent;
    };
    Outcome outcome = server.WhilePumping([port] {
        const int client = httpd::test::ConnectLoopback(port);
        const auto started = Clock::now();
        httpd::test::SendText(client, "GET /x HTTP/1.1\r\nX-Slow: ");
        // One byte every 400 ms, each well within the 2 s time-out, until the server
        // answers or 10 s have passed.
        Outcome result {};
        while (Clock::now() - started < std::chrono::seconds(10)) {
            pollfd answer { client, POLLIN, 0 };
            if (poll(&answer, 1, 400) > 0) {
                result.Took = Clock::now() - started;
                result.Reply = httpd::test::ReceiveUntilClosed(client, std::chrono::seconds(5));
                break;
            }
            if (!httpd::test::SendText(client, "a"))
                break;
            ++result.BytesSent;
        }
        close(client);
        return result;
    });
    EXPECT_EQ(outcome.Reply, ErrorReplyOf("HTTP/1.1 502 Timed Out"));
    // Bytes kept coming all the while: the head's deadline cut it, not a wait.
    EXPECT_GE(outcome.BytesSent, 7);
    EXPECT_GE(outcome.Took, std::chrono::milliseconds(3900));
    EXPECT_TRUE(server.WaitForLogLine("[127.0.0.1]  HTTP/1.1 502 Timed Out"));
}

TEST_F(HeadLimits, HeadOverSixtyFourKibibytesGets400)
{
    RunningServer server(Settings(15));
    std::string longHead = "GET /x HTTP/1.1\r\n";
    while (longHead.size() < 70 * 1024)
        longHead += "X-Filler: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n";
    // Never ended: the length alone decides.
    EXPECT_EQ(server.Fetch(longHead), ErrorReplyOf("HTTP/1.1 400 Bad Request"));
    EXPECT_TRUE(server.WaitForLogLine("[127.0.0.1]  HTTP/1.1 400 Bad Request"));

    // A head of just under 64 KiB is read whole.
    std::string fullHead = "GET /x HTTP/1.1\r\n";
    while (fullHead.size() + 60 < 64 * 1024)
        fullHead += "X-Filler: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n";
    EXPECT_EQ(server.Fetch(fullHead + "\r\n").substr(0, 22), "HTTP/1.1 404 Not Found");
}

TEST_F(HeadLimits, SilentConnectionIsCutAtTheTimeout)
{
    RunningServer server(Settings(1));
    const std::uint16_t port = server.Port();
    auto [reply, took] = server.WhilePumping([port] {
        const int client = httpd::test::ConnectLoopback(port);
        const auto started = Clock::now();
        std::string received = httpd::test::ReceiveUntilClosed(client, std::chrono::seconds(10));
        close(client);
        return std::make_pair(received, Clock::now() - started);
    });
    EXPECT_EQ(reply, ErrorReplyOf("HTTP/1.1 502 Timed Out"));
    EXPECT_GE(took, std::chrono::milliseconds(900));
    EXPECT_TRUE(server.WaitForLogLine("[127.0.0.1]  HTTP/1.1 502 Timed Out"));
}
