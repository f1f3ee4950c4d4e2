// A burst of clients that meets the descriptor limit: the clients beyond it wait in
// the backlog or are refused with an error reply, the listener keeps running, and
// once the limit is back every client is served.
#include "platform/ui/Controls.h"
#include "resources/ResourceIds.h"
#include "tests/load/ClientCrowd.h"
#include "tests/load/ProcessFigures.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/TempFolder.h"
#include "tests/support/system/RunningServer.h"
#include "tests/support/ui/EventPump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

using httpd::test::ClientCrowd;
using httpd::test::RunningServer;
using httpd::test::TempFolder;
namespace ui = platform::ui;
namespace gui = httpd::test::gui;

namespace {

constexpr std::size_t BurstClients = 60;
constexpr std::size_t LaterClients = 20;
// Descriptors left free above the highest one open: a few connections' worth.
constexpr rlim_t SpareDescriptors = 8;
const std::string Request = "GET /small.txt HTTP/1.1\r\n\r\n";
const std::string Body = "small body";

}

TEST(DescriptorLimit, BurstBeyondItWaitsOrIsRefusedAndLaterClientsAreServed)
{
    TempFolder root("limit");
    root.WriteFile("small.txt", Body);
    RunningServer server(httpd::test::TestSettings(root.Path()));
    // The first request sets up what every later one uses (the file-type database),
    // so that nothing but the connections and files needs descriptors under the limit.
    ASSERT_EQ(httpd::test::SplitReply(server.Get("/small.txt")).Body, Body);
    ASSERT_TRUE(server.WaitUntilNoClients());

    // The clients' own sockets exist before the limit drops; connecting takes none.
    ClientCrowd burst(BurstClients);
    ASSERT_EQ(burst.Size(), BurstClients);
    // The thread that fetches starts before the limit drops and fetches on its own,
    // as do the connects and the UI thread: under the limit the test keeps to plain
    // calls, since the sanitizers' first check of a new thread or future type needs a
    // descriptor of its own and would fail.
    std::vector<httpd::test::CrowdReply> replies;
    std::atomic<bool> requestsGo { false };
    std::atomic<bool> fetched { false };
    std::atomic<bool> running { false };
    std::atomic<bool> limitBack { false };
    std::thread fetching([&] {
        running.store(true);
        while (!requestsGo.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        replies = burst.FetchAll(Request, Body, 1, std::chrono::seconds(30));
        fetched.store(true);
        // Its end, where the sanitizers check the thread's state once more, waits
        // for the limit to be back too.
        while (!limitBack.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    // Running, so that the sanitizers' check of its first call, which needs a
    // descriptor, is behind it: on a busy machine a new thread may first run late.
    while (!running.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    httpd::test::DescriptorHoles holes;
    httpd::test::DescriptorLimit limit;
    const rlim_t low = static_cast<rlim_t>(httpd::test::HighestOpenDescriptor() + 1) + SpareDescriptors;
    const std::size_t free = static_cast<std::size_t>(low) - httpd::test::OpenDescriptorCount();
    const bool lowered = limit.SetSoft(low);
    // The connections complete in the backlog without the UI, so nothing is pumped.
    const std::size_t connected = burst.ConnectAll(server.Port(), std::chrono::seconds(10));
    // Held without requests, each accepted connection keeps its descriptor: the
    // listener can take no more than the free ones, and the rest wait.
    gui::PumpUntil([] { return false; }, std::chrono::milliseconds(1000));
    const int listed = ui::ListGetCount(server.Window(), IdClientList);
    requestsGo.store(true);
    gui::PumpUntil([] { return false; }, std::chrono::milliseconds(1500));
    limit.Restore();
    limitBack.store(true);
    gui::PumpUntil([&] { return fetched.load(); }, std::chrono::seconds(40));
    fetching.join();
    ASSERT_TRUE(lowered);
    ASSERT_EQ(connected, BurstClients);
    EXPECT_LE(static_cast<std::size_t>(listed), free);
    EXPECT_LT(static_cast<std::size_t>(listed), BurstClients);
    std::size_t served = 0, refused = 0;
    for (const auto& reply : replies) {
        served += reply.StatusLine == "HTTP/1.1 200 OK" && reply.BodyMatches ? 1 : 0;
        refused += reply.StatusLine == "HTTP/1.1 500 Internal Server Error" ? 1 : 0;
    }
    std::printf("Burst of %zu at %zu free descriptors: %zu served, %zu refused with 500.\n", BurstClients, free, served,
        refused);
    EXPECT_EQ(served + refused, BurstClients);

    ClientCrowd later(LaterClients);
    ASSERT_EQ(
        server.WhilePumping([&] { return later.ConnectAll(server.Port(), std::chrono::seconds(10)); }), LaterClients);
    auto laterReplies = server.WhilePumping([&] { return later.FetchAll(Request, Body, 1, std::chrono::seconds(20)); });
    EXPECT_EQ(httpd::test::CountWhole(laterReplies, "HTTP/1.1 200 OK"), LaterClients);
    burst.CloseAll();
    later.CloseAll();
    EXPECT_TRUE(server.WaitUntilNoClients());
}
