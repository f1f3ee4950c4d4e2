// One address's fair share: 256 downloads at once all complete, the 257th is
// refused with 503 at once, and a place that comes free takes a new connection.
#include "server/session/AddressShare.h"
#include "server/text/ServerString.h"
#include "tests/load/HeldClient.h"
#include "tests/load/LoadScale.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/TempFolder.h"
#include "tests/support/system/RunningServer.h"
#include "tests/support/ui/EventPump.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

using httpd::test::HeldClient;
using httpd::test::RunningServer;
namespace gui = httpd::test::gui;

namespace {

// More than the kernel buffers between a held client and the server, so that every
// held download is still under way when the 257th comes.
constexpr off_t DownloadSize = 8 << 20;

const std::string Loopback = "127.0.0.1";

std::uint32_t LoopbackNumber()
{
    return ntohl(inet_addr(Loopback.c_str()));
}

}

TEST(AddressShare, TwoHundredFiftySixDownloadsAtOnceAndNoMore)
{
    httpd::test::TempFolder root("share");
    const int file = open((root / "big.bin").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_EQ(ftruncate(file, DownloadSize), 0);
    close(file);
    ServerSettingsRecord settings = httpd::test::TestSettings(root.Path());
    // The held downloads are read one after another at the end, each waiting its turn
    // without reading; under the sanitizers that takes longer than the default stall
    // limit, which would end them.
    settings.SocketTimeout = 600;
    RunningServer server(settings);
    const std::string request = "GET /big.bin HTTP/1.1\r\n\r\n";

    std::vector<std::unique_ptr<HeldClient>> held;
    for (std::uint32_t i = 0; i < MaxConnectionsPerAddress; ++i) {
        held.push_back(std::make_unique<HeldClient>(server.Port(), request));
        ASSERT_TRUE(held.back()->Connected());
    }
    ASSERT_TRUE(gui::PumpUntil(
        [] { return OpenConnectionsFrom(LoopbackNumber()) == MaxConnectionsPerAddress; }, std::chrono::seconds(20)));

    // One more from the same address is refused at once, with a reply that says when
    // to try again.
    const std::string refused = server.Fetch(request);
    EXPECT_EQ(refused.substr(0, refused.find("\r\n")), "HTTP/1.1 503 Service Unavailable");
    EXPECT_NE(refused.find("\r\nRetry-After: 5\r\n"), std::string::npos);
    EXPECT_NE(refused.find("\r\nServer: " + std::string(ServerString) + "\r\n"), std::string::npos);
    EXPECT_TRUE(server.WaitForLogLine("Too many connections from 127.0.0.1; refusing more for now."));

    // One download read to its end gives its place to the next connection.
    ASSERT_TRUE(server.WhilePumping(
        [&] { return held.front()->ReadToClose(std::chrono::seconds(60)); }, std::chrono::seconds(70)));
    ASSERT_TRUE(gui::PumpUntil(
        [] { return OpenConnectionsFrom(LoopbackNumber()) < MaxConnectionsPerAddress; }, std::chrono::seconds(10)));
    held.push_back(std::make_unique<HeldClient>(server.Port(), request));
    ASSERT_TRUE(held.back()->Connected());

    // Every download is whole in the end, the new one included.
    const std::size_t whole = server.WhilePumping(
        [&] {
            std::size_t count = 0;
            for (auto& client : held) {
                if (client->ReadToClose(std::chrono::seconds(60))
                    && client->Received().size() > static_cast<std::size_t>(DownloadSize)
                    && client->Received().substr(0, 15) == "HTTP/1.1 200 OK")
                    ++count;
            }
            return count;
        },
        std::chrono::seconds(600));
    EXPECT_EQ(whole, MaxConnectionsPerAddress + 1);
    EXPECT_TRUE(server.WaitUntilNoClients());
    EXPECT_EQ(OpenConnectionsFrom(LoopbackNumber()), 0u);
}
