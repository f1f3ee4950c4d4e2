// What the window shows of clients that read slowly: five clients reading at a
// steady 195 KB/s each. The shown throughput follows the rate at which they really
// read, and no client's Data Sent runs ahead of what it has received by more than
// 256 KiB; send buffers of several MiB must not show as sent.
#include "platform/ui/Controls.h"
#include "resources/ResourceIds.h"
#include "server/session/ConnectionRecord.h"
#include "server/session/SessionStatistics.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/TempFolder.h"
#include "tests/support/system/RunningServer.h"
#include "tests/support/ui/EventPump.h"
#include "tests/support/ui/WindowQueries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using httpd::test::RunningServer;
using Clock = std::chrono::steady_clock;
namespace gui = httpd::test::gui;
namespace ui = platform::ui;

namespace {

constexpr int Clients = 5;
constexpr double ClientRate = 195'000; // Bytes per second, each.
constexpr std::uint64_t AheadBound = 256 * 1024;
constexpr off_t FileSize = 64 << 20; // Far more than the test reads.
// The client's own receive buffer is small, so that what it has received and what
// it has read are close, and it tells the server of every few KiB it has read: the
// check is of the server's counting, not of the client's window updates.
constexpr int ClientReceiveBuffer = 8 * 1024;

// A client that reads its reply at a steady rate until told to stop.
class SteadyReader {
public:
    SteadyReader(std::uint16_t port, const std::atomic<bool>& stop)
        : thread_([this, port, &stop] { Run(port, stop); })
    {
    }
    ~SteadyReader() { thread_.join(); }
    std::uint64_t Received() const { return received_.load(); }
    bool Failed() const { return failed_.load(); }

private:
    void Run(std::uint16_t port, const std::atomic<bool>& stop)
    {
        // Segments of an Ethernet frame's size, as a phone's on a real network.
        const int socket = httpd::test::ConnectLoopback(port, ClientReceiveBuffer, 1448);
        if (socket < 0 || !httpd::test::SendText(socket, "GET /big.bin HTTP/1.1\r\n\r\n")) {
            failed_ = true;
            return;
        }
        auto last = Clock::now();
        double allowed = 0;
        std::uint64_t taken = 0;
        char buffer[8192];
        while (!stop.load()) {
            // What the rate allows by now, read as it arrives. A reader that was kept
            // from running does not catch up in a burst: the rate stays steady.
            const auto now = Clock::now();
            allowed += std::chrono::duration<double>(now - last).count() * ClientRate;
            last = now;
            allowed = std::min(allowed, static_cast<double>(taken) + ClientRate / 10);
            if (taken >= allowed) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            pollfd readable { socket, POLLIN, 0 };
            if (poll(&readable, 1, 50) <= 0)
                continue;
            const std::size_t wanted
                = std::min<std::size_t>(sizeof buffer, static_cast<std::size_t>(allowed - taken) + 1);
            const ssize_t count = recv(socket, buffer, wanted, 0);
            if (count <= 0) {
                failed_ = true;
                break;
            }
            taken += static_cast<std::size_t>(count);
            received_.store(taken);
        }
        close(socket);
    }

    std::atomic<std::uint64_t> received_ { 0 };
    std::atomic<bool> failed_ { false };
    std::thread thread_;
};

// "975 KB/s" and the like, back to bytes per second.
double ShownRate(const std::string& text)
{
    const std::map<std::string, double> units { { "bytes/s", 1 }, { "KB/s", 1024 }, { "MB/s", 1048576 },
        { "GB/s", 1073741824.0 } };
    const std::size_t space = text.find(' ');
    if (space == std::string::npos || !units.count(text.substr(space + 1)))
        return -1;
    return std::stod(text.substr(0, space)) * units.at(text.substr(space + 1));
}

std::vector<const ConnectionRecord*> ListedRecords(ui::Dialog* window)
{
    std::vector<const ConnectionRecord*> records;
    for (int index = 0; index < ui::ListGetCount(window, IdClientList); ++index)
        records.push_back(static_cast<const ConnectionRecord*>(ui::ListGetItemData(window, IdClientList, index)));
    return records;
}

}

TEST(ShownProgress, FollowsWhatSlowClientsReallyRead)
{
    httpd::test::TempFolder root("shown-progress");
    const int file = open((root / "big.bin").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_EQ(ftruncate(file, FileSize), 0);
    close(file);
    RunningServer server(httpd::test::TestSettings(root.Path()));
    std::atomic<bool> stop { false };
    std::vector<std::unique_ptr<SteadyReader>> readers;
    for (int i = 0; i < Clients; ++i)
        readers.push_back(std::make_unique<SteadyReader>(server.Port(), stop));
    ASSERT_TRUE(gui::PumpUntil(
        [&] { return ui::ListGetCount(server.Window(), IdClientList) == Clients; }, std::chrono::seconds(10)));

    // After two seconds, once the rates have settled, every shown figure for six.
    gui::PumpUntil([] { return false; }, std::chrono::seconds(2));
    // Each shown figure against what the clients really read between it and the
    // figure before, as it changes at each timer step.
    std::vector<std::pair<double, double>> shownAndReal;
    std::uint64_t worstAhead = 0;
    std::string lastShown = gui::ControlText(server.Window(), IdCurrentThroughput);
    auto lastChange = Clock::now();
    std::uint64_t receivedAtLastChange = 0;
    for (const auto& reader : readers)
        receivedAtLastChange += reader->Received();
    const auto until = Clock::now() + std::chrono::seconds(6);
    while (Clock::now() < until) {
        gui::PumpUntil([] { return false; }, std::chrono::milliseconds(50));
        // What the clients have, then what the window counts: a count read later
        // can only be larger, so the check is never too lenient.
        std::vector<std::uint64_t> received, counted;
        for (const auto& reader : readers)
            received.push_back(reader->Received());
        for (const ConnectionRecord* record : ListedRecords(server.Window()))
            counted.push_back(record->BytesSent.load());
        // Which record is which client is not known; in order of size, the k-th
        // largest count is within the bound of the k-th largest received one when
        // each is within it of its own.
        std::sort(received.begin(), received.end());
        std::sort(counted.begin(), counted.end());
        ASSERT_EQ(counted.size(), received.size());
        for (std::size_t i = 0; i < counted.size(); ++i)
            worstAhead = std::max(worstAhead, counted[i] > received[i] ? counted[i] - received[i] : 0);
        const std::string text = gui::ControlText(server.Window(), IdCurrentThroughput);
        if (text != lastShown) {
            const auto now = Clock::now();
            std::uint64_t total = 0;
            for (std::uint64_t bytes : received)
                total += bytes;
            const double seconds = std::chrono::duration<double>(now - lastChange).count();
            shownAndReal.emplace_back(ShownRate(text), (total - receivedAtLastChange) / seconds);
            lastShown = text;
            lastChange = now;
            receivedAtLastChange = total;
        }
    }
    stop = true;
    readers.clear();

    // The first change only starts the count.
    ASSERT_GE(shownAndReal.size(), 5u);
    for (std::size_t i = 1; i < shownAndReal.size(); ++i) {
        const auto [rate, real] = shownAndReal[i];
        EXPECT_GE(rate, real * 0.7) << "shown " << rate << " bytes/s while they read " << real;
        EXPECT_LE(rate, real * 1.3) << "shown " << rate << " bytes/s while they read " << real;
        // And the rate is the one they were meant to read at, near enough.
        EXPECT_GT(real, Clients * ClientRate * 0.5);
    }
    EXPECT_LE(worstAhead, AheadBound);
    std::printf("shown throughput %zu samples, worst Data Sent ahead of received %llu bytes\n", shownAndReal.size(),
        static_cast<unsigned long long>(worstAhead));
    EXPECT_TRUE(server.WaitUntilNoClients());
}

TEST(ShownProgress, ClientThatVanishesWithBytesQueuedIsNotShownAsServed)
{
    httpd::test::TempFolder root("vanishing");
    const int file = open((root / "big.bin").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    constexpr off_t Size = 8 << 20;
    ASSERT_EQ(ftruncate(file, Size), 0);
    close(file);
    RunningServer server(httpd::test::TestSettings(root.Path()));
    const std::uint16_t port = server.Port();
    // Reads fast, so the server's send buffer grows to several MiB, stops reading with
    // 3 MiB of the body still to come, and then goes away with a reset.
    const std::uint64_t received = server.WhilePumping([port] {
        const int socket = httpd::test::ConnectLoopback(port, ClientReceiveBuffer);
        httpd::test::SendText(socket, "GET /big.bin HTTP/1.1\r\n\r\n");
        std::uint64_t taken = 0;
        char buffer[65536];
        while (taken < static_cast<std::uint64_t>(Size) - (3 << 20)) {
            const ssize_t count = recv(socket, buffer, sizeof buffer, 0);
            if (count <= 0)
                break;
            taken += static_cast<std::size_t>(count);
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));
        httpd::test::CloseWithReset(socket);
        return taken;
    });
    EXPECT_TRUE(server.WaitForLogLine("[/big.bin -> 127.0.0.1]  Transfer interrupted."));
    EXPECT_TRUE(server.WaitUntilNoClients());
    const std::uint64_t counted = SessionStatistics.TotalDataSent.load();
    EXPECT_LT(counted, static_cast<std::uint64_t>(Size));
    // What it read, what its small buffer held, and the bound.
    EXPECT_LE(counted, received + 2 * ClientReceiveBuffer + AheadBound);
    std::printf("the client read %llu bytes; %llu were counted\n", static_cast<unsigned long long>(received),
        static_cast<unsigned long long>(counted));
}
