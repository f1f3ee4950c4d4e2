// Clients that send their heads one byte per second: each byte comes within the
// socket time-out and the whole head within twice the time-out, so they keep their
// threads for longer than the time-out, others are served meanwhile, and each gets
// its reply once its head is complete.
#include "platform/ui/Controls.h"
#include "resources/ResourceIds.h"
#include "server/session/ConnectionRecord.h"
#include "tests/load/ProcessFigures.h"
#include "tests/load/ServerLogCount.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/TempFolder.h"
#include "tests/support/system/RunningServer.h"
#include "tests/support/ui/EventPump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <unistd.h>
#include <vector>

using httpd::test::RunningServer;
using httpd::test::TempFolder;
namespace ui = platform::ui;
namespace gui = httpd::test::gui;

namespace {

constexpr std::size_t SlowClients = 200;
constexpr std::uint16_t SocketTimeoutSeconds = 6;
// Ten bytes at one per second: nine seconds of dripping, one and a half time-outs'
// worth, within the head's deadline of two.
const std::string SlowHead = "GET /s\r\n\r\n";
constexpr auto Drip = std::chrono::seconds(1);

// Connects the clients, sends every head one byte per second to all of them, then
// reads every reply.
class Dripper {
public:
    explicit Dripper(std::uint16_t port)
        : thread_([this, port] { Run(port); })
    {
    }
    ~Dripper() { thread_.join(); }

    std::size_t BytesSent() const { return bytesSent_.load(); }
    bool Finished() const { return finished_.load(); }
    // Read only once Finished().
    const std::vector<std::string>& Replies() const { return replies_; }

private:
    void Run(std::uint16_t port)
    {
        std::vector<int> sockets;
        for (std::size_t i = 0; i < SlowClients; ++i)
            sockets.push_back(httpd::test::ConnectLoopback(port));
        // Paced from one start, so a late wake-up does not stretch every later gap.
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t at = 0; at < SlowHead.size(); ++at) {
            std::this_thread::sleep_until(start + at * Drip);
            for (int client : sockets)
                httpd::test::SendText(client, SlowHead.substr(at, 1));
            bytesSent_.store(at + 1);
        }
        // The replies are already on their way; one deadline bounds reading them all.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (int client : sockets) {
            auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            replies_.push_back(httpd::test::ReceiveUntilClosed(client, std::max(left, std::chrono::milliseconds(1))));
            close(client);
        }
        finished_.store(true);
    }

    std::atomic<std::size_t> bytesSent_ { 0 };
    std::atomic<bool> finished_ { false };
    std::vector<std::string> replies_;
    std::thread thread_;
};

// How many listed connections have not finished.
std::size_t RunningListedClients(RunningServer& server)
{
    std::size_t running = 0;
    for (int index = 0; index < ui::ListGetCount(server.Window(), IdClientList); ++index) {
        auto* record = static_cast<ConnectionRecord*>(ui::ListGetItemData(server.Window(), IdClientList, index));
        running += record && !IsConnectionFinished(record) ? 1 : 0;
    }
    return running;
}

}

TEST(SlowClients, HeadsAByteASecondKeepTheirThreadsAndAreServed)
{
    TempFolder root("slow");
    root.WriteFile("s", "slow body");
    root.WriteFile("normal.txt", "normal body");
    ServerSettingsRecord settings = httpd::test::TestSettings(root.Path());
    settings.SocketTimeout = SocketTimeoutSeconds;
    RunningServer server(settings);

    Dripper dripper(server.Port());
    // Past the time-out: a time-out on anything but each wait would have cut them off.
    ASSERT_TRUE(gui::PumpUntil([&] { return dripper.BytesSent() >= 8; }, std::chrono::seconds(15)));
    EXPECT_EQ(RunningListedClients(server), SlowClients);
    // Each waits in a thread of its own.
    EXPECT_GT(httpd::test::ThreadCount(), SlowClients);
    EXPECT_EQ(httpd::test::CountLogLines(server, "502 Timed Out"), 0u);

    // A normal client meanwhile is served at once, and the slow ones still wait.
    EXPECT_EQ(httpd::test::SplitReply(server.Get("/normal.txt")).Body, "normal body");
    EXPECT_TRUE(server.WaitForLogLine("[/normal.txt -> 127.0.0.1]  HTTP/1.1 200 OK"));
    EXPECT_LT(dripper.BytesSent(), SlowHead.size());
    EXPECT_EQ(RunningListedClients(server), SlowClients);

    ASSERT_TRUE(gui::PumpUntil([&] { return dripper.Finished(); }, std::chrono::seconds(20)));
    ASSERT_EQ(dripper.Replies().size(), SlowClients);
    for (std::size_t i = 0; i < SlowClients; ++i) {
        SCOPED_TRACE(i);
        auto reply = httpd::test::SplitReply(dripper.Replies()[i]);
        EXPECT_EQ(reply.Head.substr(0, 15), "HTTP/1.1 200 OK");
        EXPECT_EQ(reply.Body, "slow body");
    }
    EXPECT_TRUE(server.WaitUntilNoClients());
    EXPECT_EQ(httpd::test::CountLogLines(server, "502 Timed Out"), 0u);
}
