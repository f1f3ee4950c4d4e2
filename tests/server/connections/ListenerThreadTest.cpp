// The listener through the running server: its log lines, a taken port, passing
// accept failures, the client list and its records, and the finished mark.
#include "platform/net/Sockets.h"
#include "platform/ui/Controls.h"
#include "resources/ResourceIds.h"
#include "server/session/ConnectionRecord.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/TempFolder.h"
#include "tests/support/system/RunningServer.h"
#include "tests/support/ui/EventPump.h"
#include "tests/support/ui/WindowQueries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using httpd::test::RunningServer;
using httpd::test::TempFolder;
namespace ui = platform::ui;
namespace gui = httpd::test::gui;

namespace {

class ListenerThread : public testing::Test {
protected:
    void SetUp() override { root.WriteFile("index.html", "hello"); }

    int ListedClients(RunningServer& server) { return ui::ListGetCount(server.Window(), IdClientList); }
    std::string Text(RunningServer& server, int id) { return gui::ControlText(server.Window(), id); }

    TempFolder root { "listener" };
};

int HighestOpenDescriptor()
{
    int highest = 0;
    DIR* folder = opendir("/proc/self/fd");
    while (dirent* entry = readdir(folder))
        highest = std::max(highest, std::atoi(entry->d_name));
    closedir(folder);
    return highest;
}

}

TEST_F(ListenerThread, LogsOneBoundLinePerLocalAddress)
{
    RunningServer server(httpd::test::TestSettings(root.Path()));
    std::vector<std::string> expected;
    for (const std::string& address : platform::net::LocalIpv4Addresses())
        expected.push_back("Server bound to " + address + ":" + std::to_string(server.Port()) + ".");
    EXPECT_TRUE(server.WaitForLogLine(expected.back()));
    std::vector<std::string> lines = server.LogLines();
    ASSERT_EQ(lines.size(), expected.size() + 1);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), expected);
    EXPECT_EQ(server.Get("/").substr(0, 15), "HTTP/1.1 200 OK");
}

TEST_F(ListenerThread, TakenPortGivesTheTwoErrorLines)
{
    // The other program takes a port the system picks, so that no test can take it
    // in between.
    int other = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    ASSERT_EQ(bind(other, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(other, 5), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(other, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::uint16_t port = ntohs(address.sin_port);

    ServerSettingsRecord settings = httpd::test::TestSettings(root.Path());
    settings.ServerPort = port;
    RunningServer server(settings);
    EXPECT_TRUE(server.WaitForLogLine("Another server may be running on this port."));
    std::vector<std::string> lines = server.LogLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "ERROR: bind() returned SOCKET_ERROR.");
    EXPECT_EQ(lines[2], "Another server may be running on this port.");
    // Clients reach the other program, and nobody is listed here.
    int client = httpd::test::ConnectLoopback(port);
    gui::PumpUntil([] { return false; }, std::chrono::milliseconds(600));
    EXPECT_EQ(ListedClients(server), 0);
    close(client);
    close(other);
}

TEST_F(ListenerThread, CountsAndListsEveryClientWithItsRecord)
{
    RunningServer server(httpd::test::TestSettings(root.Path()));
    constexpr int Clients = 20;
    std::vector<int> held;
    for (int i = 0; i < Clients; ++i)
        held.push_back(httpd::test::ConnectLoopback(server.Port()));
    ASSERT_TRUE(gui::PumpUntil([&] { return ListedClients(server) == Clients; }, std::chrono::seconds(10)));
    EXPECT_EQ(Text(server, IdConnectionCounter), std::to_string(Clients));
    EXPECT_EQ(Text(server, IdCurrentlyConnected), std::to_string(Clients));
    for (int index = 0; index < Clients; ++index) {
        auto* record = static_cast<ConnectionRecord*>(ui::ListGetItemData(server.Window(), IdClientList, index));
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->ClientAddress, "127.0.0.1");
        EXPECT_EQ(gui::ListEntryText(server.Window(), IdClientList, index), "127.0.0.1");
    }
    // Open connections are not finished, so ticks leave them listed.
    gui::PumpUntil([] { return false; }, std::chrono::milliseconds(1200));
    EXPECT_EQ(ListedClients(server), Clients);
    for (int client : held)
        close(client);
    EXPECT_TRUE(server.WaitUntilNoClients());
    EXPECT_EQ(Text(server, IdCurrentlyConnected), "0");
    EXPECT_EQ(Text(server, IdConnectionCounter), std::to_string(Clients));
}

TEST_F(ListenerThread, ClientThatClosesAtOnceIsCountedListedAndServed)
{
    RunningServer server(httpd::test::TestSettings(root.Path()));
    close(httpd::test::ConnectLoopback(server.Port()));
    EXPECT_TRUE(server.WaitForLogLine("[127.0.0.1]  HTTP/1.1 502 Timed Out"));
    EXPECT_TRUE(server.WaitUntilNoClients());
    EXPECT_EQ(Text(server, IdConnectionCounter), "1");
    EXPECT_EQ(Text(server, IdCurrentlyConnected), "0");
}

TEST_F(ListenerThread, ResetsAndTheDescriptorLimitDoNotEndTheListener)
{
    RunningServer server(httpd::test::TestSettings(root.Path()));
    // Clients that reset before the listener takes them.
    for (int i = 0; i < 50; ++i) {
        httpd::test::CloseWithReset(httpd::test::ConnectLoopback(server.Port()));
    }
    EXPECT_EQ(server.Get("/").substr(0, 15), "HTTP/1.1 200 OK");
    EXPECT_TRUE(server.WaitUntilNoClients());
    // A burst that meets the descriptor limit: the clients connect first, then the
    // limit drops to what the process holds, so every accept fails for a while.
    std::vector<int> burst;
    for (int i = 0; i < 40; ++i)
        burst.push_back(httpd::test::ConnectLoopback(server.Port()));
    rlimit original {};
    getrlimit(RLIMIT_NOFILE, &original);
    rlimit low = original;
    low.rlim_cur = static_cast<rlim_t>(HighestOpenDescriptor() + 1);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    // The listener runs on its own; the window waits meanwhile, since under the
    // sanitizers a first check of a painted object needs a pipe, which the limit
    // would refuse and report as a fault of the code that paints.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &original), 0);
    for (int client : burst)
        close(client);
    EXPECT_TRUE(server.WaitUntilNoClients());
    // Every client after the burst is served.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(server.Get("/").substr(0, 15), "HTTP/1.1 200 OK");
}

TEST_F(ListenerThread, ServesCorrectlyWithStandardInputClosed)
{
    int savedInput = dup(0);
    close(0);
    {
        RunningServer server(httpd::test::TestSettings(root.Path()));
        // Descriptor 0 is free, so some connection gets it as its socket.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(server.Get("/").substr(0, 15), "HTTP/1.1 200 OK");
        EXPECT_TRUE(server.WaitUntilNoClients());
        EXPECT_EQ(Text(server, IdCurrentlyConnected), "0");
    }
    dup2(savedInput, 0);
    close(savedInput);
}
