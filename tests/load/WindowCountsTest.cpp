// The window's counts and log against what clients do: a burst of short connections,
// most of which come and go between two timer steps, and clients that send nothing
// or close at once. Every admitted client is counted, listed, logged once on
// standard output, and gone from the list at the end.
#include "platform/ui/Controls.h"
#include "resources/ResourceIds.h"
#include "server/session/SessionStatistics.h"
#include "tests/load/ProcessFigures.h"
#include "tests/support/CapturedStandardOutput.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/TempFolder.h"
#include "tests/support/system/RunningServer.h"
#include "tests/support/ui/EventPump.h"
#include "tests/support/ui/WindowQueries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <ostream>
#include <thread>
#include <unistd.h>
#include <vector>

using httpd::test::CapturedStandardOutput;
using httpd::test::RunningServer;
using httpd::test::TempFolder;
namespace ui = platform::ui;
namespace gui = httpd::test::gui;

namespace {

using Clock = std::chrono::steady_clock;

std::string Text(const RunningServer& server, int id)
{
    return gui::ControlText(server.Window(), id);
}

int Listed(const RunningServer& server)
{
    return ui::ListGetCount(server.Window(), IdClientList);
}

std::size_t LinesEqualTo(const CapturedStandardOutput& output, const std::string& text)
{
    const std::vector<std::string> lines = output.Lines();
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), text));
}

}

TEST(WindowCounts, BurstOfShortConnectionsIsCountedLoggedAndReaped)
{
    constexpr std::size_t Clients = 2000;
    constexpr std::size_t Threads = 8;
    TempFolder root("burst");
    root.WriteFile("small.txt", "small body");
    CapturedStandardOutput output;
    RunningServer server(httpd::test::TestSettings(root.Path()));
    const std::size_t threadsBefore = httpd::test::ThreadCount();
    const std::uint16_t port = server.Port();
    const std::size_t whole = server.WhilePumping(
        [port] {
            std::atomic<std::size_t> served { 0 };
            std::vector<std::thread> threads;
            for (std::size_t t = 0; t < Threads; ++t)
                threads.emplace_back([port, &served] {
                    for (std::size_t i = 0; i < Clients / Threads; ++i) {
                        const std::string reply = httpd::test::Exchange(port, "GET /small.txt HTTP/1.1\r\n\r\n");
                        served += httpd::test::SplitReply(reply).Body == "small body" ? 1 : 0;
                    }
                });
            for (std::thread& thread : threads)
                thread.join();
            return served.load();
        },
        std::chrono::seconds(240));
    ASSERT_EQ(whole, Clients);
    ASSERT_TRUE(server.WaitUntilNoClients());
    EXPECT_EQ(Text(server, IdConnectionCounter), std::to_string(Clients));
    EXPECT_EQ(SessionStatistics.ConnectionCounter.load(), Clients);
    EXPECT_EQ(Text(server, IdCurrentlyConnected), "0");
    EXPECT_EQ(Listed(server), 0);
    // Every line went to standard output; the window keeps the last 50.
    const std::string served = "[/small.txt -> 127.0.0.1]  HTTP/1.1 200 OK";
    EXPECT_EQ(LinesEqualTo(output, served), Clients);
    const std::vector<std::string> shown = server.LogLines();
    EXPECT_EQ(shown.size(), 50u);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), served), 50);
    // The burst's idle threads end within 5 s; one still parked would take the wake
    // meant for a thread of the next test's server.
    gui::PumpUntil([&] { return httpd::test::ThreadCount() <= threadsBefore; }, std::chrono::seconds(12));
}

namespace {

enum class Quiet { SendsNothing, ClosesAtOnce };

struct QuietCase {
    const char* Name;
    Quiet Kind;
    std::uint16_t SocketTimeout; // Seconds.
};

void PrintTo(const QuietCase& entry, std::ostream* out)
{
    *out << entry.Name;
}

class QuietClient : public testing::TestWithParam<QuietCase> { };

// Past 5 s, the receive time-out that accepted sockets inherit, the first read waits
// by itself and then the rest of the time-out: the 502 still comes at the time-out.
const QuietCase QuietCases[] = {
    { "SendsNothing", Quiet::SendsNothing, 1 },
    { "ClosesAtOnce", Quiet::ClosesAtOnce, 1 },
    { "SendsNothingPastTheAcceptTimeout", Quiet::SendsNothing, 6 },
};

}

// None sends a head: each is counted and listed, gets (or is sent) the 502 once its
// wait ends, and its line is logged once.
TEST_P(QuietClient, IsCountedListedAnsweredAndLogged)
{
    TempFolder root("quiet");
    CapturedStandardOutput output;
    ServerSettingsRecord settings = httpd::test::TestSettings(root.Path());
    const std::uint16_t timeout = GetParam().SocketTimeout;
    settings.SocketTimeout = timeout;
    RunningServer server(settings);
    const int client = httpd::test::ConnectLoopback(server.Port());
    ASSERT_GE(client, 0);
    const auto connected = Clock::now();
    if (GetParam().Kind == Quiet::ClosesAtOnce) {
        close(client);
    } else {
        // Listed while it waits: its time-out is at least 1 s away.
        EXPECT_TRUE(gui::PumpUntil([&] { return Listed(server) == 1; }, std::chrono::milliseconds(900)));
        EXPECT_EQ(Text(server, IdCurrentlyConnected), "1");
        // ReceiveUntilClosed gives up after 10 s, before a wait of 5 s and then the
        // whole time-out again would end.
        const std::string reply = server.WhilePumping([client] { return httpd::test::ReceiveUntilClosed(client); });
        EXPECT_GE(Clock::now() - connected, std::chrono::milliseconds(timeout * 1000 - 100));
        EXPECT_EQ(reply.substr(0, reply.find("\r\n")), "HTTP/1.1 502 Timed Out");
        close(client);
    }
    const std::string logged = "[127.0.0.1]  HTTP/1.1 502 Timed Out";
    EXPECT_TRUE(server.WaitForLogLine(logged));
    ASSERT_TRUE(server.WaitUntilNoClients());
    EXPECT_EQ(Text(server, IdConnectionCounter), "1");
    EXPECT_EQ(Text(server, IdCurrentlyConnected), "0");
    EXPECT_EQ(LinesEqualTo(output, logged), 1u);
}

INSTANTIATE_TEST_SUITE_P(WindowCounts, QuietClient, testing::ValuesIn(QuietCases),
    [](const testing::TestParamInfo<QuietCase>& info) { return std::string(info.param.Name); });
