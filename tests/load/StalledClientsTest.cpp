// Replies whose clients take nothing more end once nothing new has been
// acknowledged for four socket time-outs: the thread and the descriptor come back,
// the log says "Transfer interrupted.", the window drops the client, and the
// counters keep what it received, whether the body goes out from a file or, as an
// archive of small files does, from memory. A client that keeps receiving, however
// slowly, is never cut.
#include "server/session/SessionStatistics.h"
#include "tests/load/HeldClient.h"
#include "tests/load/ProcessFigures.h"
#include "tests/load/ServerLogCount.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/TempFolder.h"
#include "tests/support/system/RunningServer.h"
#include "tests/support/ui/EventPump.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using httpd::test::HeldClient;
using httpd::test::RunningServer;
using httpd::test::TempFolder;
namespace gui = httpd::test::gui;
using Clock = std::chrono::steady_clock;

namespace {

// A time-out of one second: the limit is four.
constexpr std::uint16_t SocketTimeoutSeconds = 1;
constexpr auto StallLimit = std::chrono::seconds(4);
// Sparse, so it takes no disk, and far more than any socket buffer holds.
constexpr std::uint64_t LargeSize = std::uint64_t { 1 } << 30;
// Past SendBody's CountedAsHanded and the largest send buffer the system gives.
constexpr std::size_t SlowFileSize = 8 << 20;

// An archive of many small files goes out from memory, in pieces that each hold
// many of them: well past what is counted as handed and what the buffers hold.
constexpr int ArchivedFiles = 400;
constexpr std::size_t ArchivedFileSize = 32 * 1024;

struct StallCase {
    const char* Name;
    const char* Url;
    const char* HeadLines; // After the request line.
    std::size_t ReadFirst; // Bytes the client reads before it stops; 0: none at all.
};

const StallCase StallCases[] = {
    { "StopsAfterTheFirstKilobyte", "/large.bin", "", 1024 },
    { "NeverReadsItsHead", "/large.bin", "", 0 },
    { "StopsInsideARange", "/large.bin", "Range: bytes=500000000-\r\n", 64 * 1024 },
    { "StopsInsideAnArchiveOfSmallFiles", "/many/?zip", "", 64 * 1024 },
};

void PrintTo(const StallCase& entry, std::ostream* out)
{
    *out << entry.Name;
}

class StalledClient : public testing::TestWithParam<StallCase> {
protected:
    void SetUp() override
    {
        root.WriteSparseFile("large.bin", LargeSize);
        root.WriteFile("small.txt", "small body");
        for (int i = 0; i < ArchivedFiles; ++i)
            root.WriteFile("many/file" + std::to_string(i) + ".txt", std::string(ArchivedFileSize, 'm'));
        ServerSettingsRecord settings = httpd::test::TestSettings(root.Path());
        settings.SocketTimeout = SocketTimeoutSeconds;
        server = std::make_unique<RunningServer>(settings);
    }

    // Pumps until the process holds no more threads and descriptors than it did.
    bool BackTo(std::size_t threads, std::size_t descriptors)
    {
        return gui::PumpUntil(
            [&] { return httpd::test::ThreadCount() <= threads && httpd::test::OpenDescriptorCount() <= descriptors; },
            std::chrono::seconds(20));
    }

    TempFolder root { "stalled" };
    std::unique_ptr<RunningServer> server;
};

}

TEST_P(StalledClient, IsEndedAtTheLimitAndGivesBackItsThreadAndDescriptor)
{
    const StallCase& entry = GetParam();
    // Once served, so that what a first request sets up for good is there before.
    EXPECT_NE(server->Fetch(std::string("HEAD ") + entry.Url + " HTTP/1.1\r\n\r\n").find("200 OK"), std::string::npos);
    ASSERT_TRUE(server->WaitUntilNoClients());
    const std::size_t threadsBefore = httpd::test::ThreadCount();
    const std::size_t descriptorsBefore = httpd::test::OpenDescriptorCount();
    const std::uint64_t totalBefore = SessionStatistics.TotalDataSent.load();

    HeldClient client(server->Port(), std::string("GET ") + entry.Url + " HTTP/1.1\r\n" + entry.HeadLines + "\r\n");
    ASSERT_TRUE(client.Connected());
    if (entry.ReadFirst > 0) {
        ASSERT_GE(server->WhilePumping([&] { return client.ReadAtLeast(entry.ReadFirst, std::chrono::seconds(10)); }),
            entry.ReadFirst);
    }
    const auto stopped = Clock::now();
    // The client's own socket counts among the descriptors; the thread it holds
    // does not stay.
    const std::size_t descriptorsWithClient = descriptorsBefore + 1;

    const std::string line = std::string("[") + entry.Url + " -> 127.0.0.1]  Transfer interrupted.";
    ASSERT_TRUE(server->WaitForLogLine(line, StallLimit * 4));
    // Not before the limit: the client's kernel acknowledged its last bytes at once.
    EXPECT_GE(Clock::now() - stopped, StallLimit - std::chrono::milliseconds(500));
    EXPECT_EQ(httpd::test::CountLogLines(*server, "Transfer interrupted."), 1u);
    EXPECT_TRUE(server->WaitUntilNoClients());
    EXPECT_TRUE(BackTo(threadsBefore, descriptorsWithClient))
        << httpd::test::ThreadCount() << " threads, " << httpd::test::OpenDescriptorCount() << " descriptors";

    // What it received stays counted, and no more than its buffers could have taken.
    const std::uint64_t counted = SessionStatistics.TotalDataSent.load() - totalBefore;
    const std::size_t head = client.Received().find("\r\n\r\n");
    const std::uint64_t bodyRead = head == std::string::npos ? 0 : client.Received().size() - head - 4;
    EXPECT_GE(counted, bodyRead);
    EXPECT_LT(counted, bodyRead + 4 * 1024 * 1024);

    // The server went on: another client is served at once.
    EXPECT_EQ(httpd::test::SplitReply(server->Get("/small.txt")).Body, "small body");
}

INSTANTIATE_TEST_SUITE_P(Cases, StalledClient, testing::ValuesIn(StallCases));

// A client on a link that carries a kilobyte a second: with a window of one segment
// each kilobyte that arrives is read and acknowledged at once. The file is far
// larger than what is counted as handed and than the buffers hold, so the server
// waits on the client's progress all the while. For three limits' time and more
// the client keeps its connection, and once it reads fast it gets the whole file.
// (A client that empties a large buffer slowly acknowledges in bursts instead, as
// its system opens the window again only once much of the buffer is free; no rule
// that goes by acknowledgements can tell such a pause from a stop.)
TEST(SlowReader, KeepsItsConnectionAndGetsTheWholeFile)
{
    TempFolder root("slow-reader");
    std::string content(SlowFileSize, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i % 251); // A period of no block size: a block out of place shows.
    root.WriteFile("slow.bin", content);
    ServerSettingsRecord settings = httpd::test::TestSettings(root.Path());
    settings.SocketTimeout = SocketTimeoutSeconds;
    RunningServer server(settings);

    int client = httpd::test::ConnectLoopback(server.Port(), 1024, 1448);
    ASSERT_GE(client, 0);
    ASSERT_TRUE(httpd::test::SendText(client, "GET /slow.bin HTTP/1.1\r\n\r\n"));
    const auto started = Clock::now();
    struct SlowPart {
        std::string Received;
        bool Closed = false;
    };
    const SlowPart slow = server.WhilePumping(
        [client, started] {
            SlowPart part;
            char buffer[1024];
            // Bounded: three limits and two seconds.
            for (int second = 1; second <= 14 && !part.Closed; ++second) {
                pollfd ready { client, POLLIN, 0 };
                if (poll(&ready, 1, 1000) > 0) {
                    ssize_t n = recv(client, buffer, sizeof buffer, 0);
                    if (n > 0)
                        part.Received.append(buffer, static_cast<std::size_t>(n));
                    part.Closed = n <= 0;
                }
                std::this_thread::sleep_until(started + std::chrono::seconds(second));
            }
            return part;
        },
        std::chrono::seconds(30));
    EXPECT_GE(Clock::now() - started, StallLimit * 3);
    EXPECT_FALSE(slow.Closed);
    EXPECT_LT(slow.Received.size(), SlowFileSize / 2); // Still well under way.
    EXPECT_EQ(httpd::test::CountLogLines(server, "Transfer interrupted."), 0u);

    // The rest as fast as the window lets it come.
    const int largerBuffer = 1 << 20;
    setsockopt(client, SOL_SOCKET, SO_RCVBUF, &largerBuffer, sizeof largerBuffer);
    const std::string rest
        = server.WhilePumping([client] { return httpd::test::ReceiveUntilClosed(client, std::chrono::seconds(60)); },
            std::chrono::seconds(70));
    close(client);
    const std::string body = httpd::test::SplitReply(slow.Received + rest).Body;
    EXPECT_EQ(body.size(), SlowFileSize);
    EXPECT_TRUE(body == content);
    EXPECT_TRUE(server.WaitForLogLine("[/slow.bin -> 127.0.0.1]  HTTP/1.1 200 OK"));
    EXPECT_EQ(httpd::test::CountLogLines(server, "Transfer interrupted."), 0u);
}
