// Two thousand clients at once (five hundred under a sanitizer), each fetching
// 1 MiB: every body whole, the data count exact, the client list emptied, and the
// burst's threads and memory gone again once the idle threads have ended.
#include "platform/ui/Controls.h"
#include "resources/ResourceIds.h"
#include "server/session/SessionStatistics.h"
#include "tests/load/ClientCrowd.h"
#include "tests/load/LoadScale.h"
#include "tests/load/ProcessFigures.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/TempFolder.h"
#include "tests/support/system/RunningServer.h"
#include "tests/support/ui/EventPump.h"
#include "tests/support/ui/WindowQueries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>

using httpd::test::ClientCrowd;
using httpd::test::RunningServer;
using httpd::test::TempFolder;
namespace ui = platform::ui;
namespace gui = httpd::test::gui;

namespace {

constexpr std::size_t BodySize = 1 << 20;
// Finished threads wait 5 s for more work before they end; this leaves room for a
// slow machine on top.
constexpr auto ThreadsEndWithin = std::chrono::seconds(12);
// Generous: the allocator keeps some of what the burst's threads used (arenas, the
// cached stacks), and that is no leak. It still catches some 32 KiB or more kept
// per connection; threads that stay alive are caught by the thread count instead.
constexpr std::size_t ResidentGrowthBoundKilobytes = 64 * 1024;

std::string PatternedBody(std::size_t size)
{
    std::mt19937 generator(20240611);
    std::string body(size, '\0');
    for (char& byte : body)
        byte = static_cast<char>(generator());
    return body;
}

// Descriptors per client: its own socket, the server's socket and the open file.
constexpr std::size_t DescriptorsPerClient = 3;

// As many clients as wanted, or as the descriptor limit allows after raising it.
std::size_t ClientsTheLimitAllows(httpd::test::DescriptorLimit& limit, std::size_t wanted)
{
    const std::size_t reserve = httpd::test::OpenDescriptorCount() + 256;
    const rlim_t soft = limit.RaiseTo(static_cast<rlim_t>(wanted * DescriptorsPerClient + reserve));
    const std::size_t allowed = soft > reserve ? (static_cast<std::size_t>(soft) - reserve) / DescriptorsPerClient : 0;
    if (allowed < wanted)
        std::printf("Descriptor limit %llu allows only %zu clients.\n", static_cast<unsigned long long>(soft), allowed);
    return std::min(wanted, allowed);
}

}

TEST(ManyClients, TwoThousandAtOnceGetWholeBodiesAndTheirThreadsEnd)
{
    httpd::test::DescriptorLimit limit;
    const std::size_t clients = ClientsTheLimitAllows(limit, httpd::test::Scaled(2000, 500));
    ASSERT_GE(clients, 100u);
    TempFolder root("many");
    const std::string body = PatternedBody(BodySize);
    root.WriteFile("body.bin", body);
    const std::string request = "GET /body.bin HTTP/1.1\r\nHost: localhost\r\n\r\n";
    RunningServer server(httpd::test::TestSettings(root.Path()));

    // One request first, so that the idle level already holds what every request
    // sets up once (the file-type database, the first thread).
    ASSERT_EQ(httpd::test::SplitReply(server.Fetch(request)).Body, body);
    ASSERT_TRUE(server.WaitUntilNoClients());
    const std::uint64_t sentBefore = SessionStatistics.TotalDataSent.load();
    const std::size_t residentBefore = httpd::test::ResidentKilobytes();
    const std::size_t threadsBefore = httpd::test::ThreadCount();

    auto crowd = std::make_unique<ClientCrowd>(clients);
    ASSERT_EQ(crowd->Size(), clients);
    std::uint16_t port = server.Port();
    ASSERT_EQ(server.WhilePumping([&] { return crowd->ConnectAll(port, std::chrono::seconds(30)); }), clients);
    // All connected and listed at the same moment, each with a thread of its own
    // (idle threads left from earlier requests take some of them).
    EXPECT_TRUE(
        gui::PumpUntil([&] { return ui::ListGetCount(server.Window(), IdClientList) == static_cast<int>(clients); },
            std::chrono::seconds(20)));
    // Entries are listed before their threads start, so the threads may come a moment later.
    EXPECT_TRUE(gui::PumpUntil([&] { return httpd::test::ThreadCount() > clients; }, std::chrono::seconds(20)))
        << httpd::test::ThreadCount() << " threads for " << clients << " clients";

    auto replies = server.WhilePumping(
        [&] { return crowd->FetchAll(request, body, 4, std::chrono::seconds(90)); }, std::chrono::seconds(120));
    const std::size_t residentPeak = httpd::test::ResidentKilobytes();
    crowd.reset();
    EXPECT_EQ(httpd::test::CountWhole(replies, "HTTP/1.1 200 OK"), clients);
    ASSERT_TRUE(server.WaitUntilNoClients());
    // Read after the reaping, which has seen every thread's last write.
    EXPECT_EQ(SessionStatistics.TotalDataSent.load() - sentBefore, clients * BodySize);
    EXPECT_TRUE(gui::PumpUntil(
        [&] { return gui::ControlText(server.Window(), IdConnectionCounter) == std::to_string(clients + 1); },
        std::chrono::seconds(5)));

    gui::PumpUntil(
        [&] {
            return httpd::test::ThreadCount() <= threadsBefore
                && (httpd::test::UnderSanitizer
                    || httpd::test::ResidentKilobytes() <= residentBefore + ResidentGrowthBoundKilobytes);
        },
        ThreadsEndWithin);
    const std::size_t residentAfter = httpd::test::ResidentKilobytes();
    std::printf("%zu clients: resident %zu KiB idle, %zu KiB after the transfers, %zu KiB once threads ended.\n",
        clients, residentBefore, residentPeak, residentAfter);
    EXPECT_LE(httpd::test::ThreadCount(), threadsBefore);
    // Under a sanitizer the figure is mostly the sanitizer's: it keeps what it kept
    // for every thread (shadow, thread records, freed memory in quarantine).
    if (!httpd::test::UnderSanitizer) {
        EXPECT_LE(residentAfter, residentBefore + ResidentGrowthBoundKilobytes);
    }
}
