// "Open on Another Device": the folder's line from a first start on, the address and
// its code while the server listens and none while it does not, and Copy Address
// read back by another program. The ShareNetwork suite runs in a network namespace
// of its own (run_in_network_namespace.sh), where it knows the addresses and changes
// them, and there a stand-in name responder on a bus of its own names the computer.
#include "app/SharePanel.h"
#include "platform/net/ShareAddress.h"
#include "platform/ui/Controls.h"
#include "resources/ResourceIds.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TempFolder.h"
#include "tests/support/system/RunningServer.h"
#include "tests/support/ui/AppearingDialogs.h"
#include "tests/support/ui/EventPump.h"
#include "tests/support/ui/FakeNameService.h"
#include "tests/support/ui/Screenshot.h"
#include "tests/support/ui/UserInput.h"
#include "tests/support/ui/WindowQueries.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using httpd::test::RunningServer;
namespace gui = httpd::test::gui;

namespace {

constexpr auto WithinFiveSeconds = std::chrono::seconds(5);
const std::string NetworkText = "Scan the code with a phone on the same network, or open:";
const std::string ThisComputerOnlyText = "Only this computer can reach the server now:";
const std::string NotListeningText = "The server is not listening, so no device can reach it.";

std::string Url(const std::string& host, std::uint16_t port)
{
    return "http://" + host + ":" + std::to_string(port) + "/";
}

// Pumps until the control shows the text; false when it did not within 5 s.
bool ShowsWithinFiveSeconds(RunningServer& server, int id, const std::string& text)
{
    return gui::PumpUntil([&] { return gui::ControlText(server.Window(), id) == text; }, WithinFiveSeconds);
}

// What the command writes to standard output, run while the UI thread pumps (the
// clipboard's owner must answer the reader).
std::string OutputOf(RunningServer& server, const std::string& command)
{
    return server.WhilePumping([command] { return httpd::test::CommandOutput(command); });
}

// A port taken by a socket of the test's own, as another server would hold it.
class TakenPort {
public:
    TakenPort()
        : socket_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        socklen_t length = sizeof address;
        if (bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(socket_, 4) == 0
            && getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~TakenPort() { close(socket_); }
    std::uint16_t Port() const { return port_; }

private:
    int socket_;
    std::uint16_t port_ = 0;
};

class SharePanel : public testing::Test {
protected:
    httpd::test::TempFolder home { "share" };
};

}

TEST_F(SharePanel, FolderLineFromAFirstStartWithoutTheFolderFollowsItWithinFiveSeconds)
{
    const std::string root = home.Path() + "/wwwroot";
    RunningServer server(httpd::test::TestSettings(root));
    EXPECT_EQ(gui::ControlText(server.Window(), IdSharedFolder), root);
    EXPECT_EQ(gui::ControlText(server.Window(), IdSharedFolderState), "Missing: create this folder.");
    ASSERT_TRUE(std::filesystem::create_directory(root));
    EXPECT_TRUE(ShowsWithinFiveSeconds(server, IdSharedFolderState, "Ready: its files are shared."));
    std::filesystem::remove(root);
    EXPECT_TRUE(ShowsWithinFiveSeconds(server, IdSharedFolderState, "Missing: create this folder."));
    std::ofstream(root) << "a file, not a folder";
    EXPECT_TRUE(ShowsWithinFiveSeconds(server, IdSharedFolderState, "Not a folder: choose another."));
}

TEST_F(SharePanel, FolderLineWithNoFolderSetSaysToChooseOne)
{
    RunningServer server(httpd::test::TestSettings(""));
    EXPECT_EQ(gui::ControlText(server.Window(), IdSharedFolder), "");
    EXPECT_EQ(gui::ControlText(server.Window(), IdSharedFolderState), "None set: choose one.");
}

// While receiving is on, the group says where sent files go and whether the folder
// can take them, following the folder within five seconds; off, it says nothing.
TEST_F(SharePanel, ReceiveLinesFollowTheFolderWhileReceivingIsOn)
{
    const std::string inbox = home.Path() + "/" + std::string(60, 'i');
    ServerSettingsRecord settings = httpd::test::TestSettings(home.Path());
    settings.EnableReceive = 1;
    std::strcpy(settings.ReceiveFolder, inbox.c_str());
    RunningServer server(settings);
    const std::string line = "Files sent from other devices go to " + inbox + ".";
    EXPECT_EQ(gui::ControlText(server.Window(), IdReceiveFolderLine), line);
    // Too long for the group: shortened in the middle, whole as the tooltip.
    EXPECT_NE(gui::ShownText(server.Window(), IdReceiveFolderLine), line);
    EXPECT_EQ(gui::ControlToolTip(server.Window(), IdReceiveFolderLine), line);
    EXPECT_EQ(gui::ControlText(server.Window(), IdReceiveFolderState), "Missing: create this folder.");
    ASSERT_TRUE(std::filesystem::create_directory(inbox));
    EXPECT_TRUE(ShowsWithinFiveSeconds(server, IdReceiveFolderState, "Ready: files can be received."));
    gui::SaveScreenshot(server.Window(), httpd::test::ScreenshotPath("main-window-receive-folder"));
    // Permissions bind every user but root.
    if (geteuid() != 0) {
        std::filesystem::permissions(inbox, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        EXPECT_TRUE(ShowsWithinFiveSeconds(server, IdReceiveFolderState, "Cannot be written: check permissions."));
        std::filesystem::permissions(inbox, std::filesystem::perms::owner_all);
    }
    std::filesystem::remove(inbox);
    std::ofstream(inbox) << "a file, not a folder";
    EXPECT_TRUE(ShowsWithinFiveSeconds(server, IdReceiveFolderState, "Not a folder: choose another."));
    settings.ReceiveFolder[0] = '\0';
    ReplaceServerSettings(settings);
    EXPECT_TRUE(ShowsWithinFiveSeconds(server, IdReceiveFolderState, "None set: choose one."));
    settings.EnableReceive = 0;
    ReplaceServerSettings(settings);
    EXPECT_TRUE(ShowsWithinFiveSeconds(server, IdReceiveFolderLine, ""));
    EXPECT_EQ(gui::ControlText(server.Window(), IdReceiveFolderState), "");
    // The shared folder's lines above keep their own.
    EXPECT_EQ(gui::ControlText(server.Window(), IdSharedFolderState), "Ready: its files are shared.");
}

TEST_F(SharePanel, ReceivingTurnedOnInTheOptionsShowsAtOnce)
{
    RunningServer server(httpd::test::TestSettings(home.Path()));
    EXPECT_EQ(gui::ControlText(server.Window(), IdReceiveFolderLine), "");
    gui::WhenDialogAppears("Configure Options", [&](platform::ui::Dialog* options) {
        gui::ClickControl(options, IdEnableReceive);
        platform::ui::SetItemText(options, IdReceiveFolder, home.Path().c_str());
        gui::ClickControl(options, IdOptionsOk);
    });
    gui::ClickControl(server.Window(), IdConfigureOptions);
    EXPECT_EQ(gui::ControlText(server.Window(), IdReceiveFolderLine),
        "Files sent from other devices go to " + home.Path() + ".");
    EXPECT_EQ(gui::ControlText(server.Window(), IdReceiveFolderState), "Ready: files can be received.");
}

TEST_F(SharePanel, ListeningShowsTheAddressAndItsCode)
{
    RunningServer server(httpd::test::TestSettings(home.Path()));
    const platform::net::ShareAddress share = platform::net::CurrentShareAddress();
    const std::string address = Url(share.Address, server.Port());
    EXPECT_TRUE(ShowsWithinFiveSeconds(server, IdShareAddress, address));
    EXPECT_EQ(gui::ControlText(server.Window(), IdShareCode), address);
    EXPECT_EQ(gui::ControlText(server.Window(), IdShareStatus),
        share.Reach == platform::net::ShareReach::Network ? NetworkText : ThisComputerOnlyText);
    EXPECT_TRUE(gui::IsControlEnabled(server.Window(), IdCopyAddress));
    EXPECT_EQ(gui::ControlText(server.Window(), IdSharedFolderState), "Ready: its files are shared.");
}

TEST_F(SharePanel, TakenPortShowsThatTheServerIsNotListeningAndNoCode)
{
    TakenPort taken;
    ASSERT_NE(taken.Port(), 0);
    ServerSettingsRecord settings = httpd::test::TestSettings(home.Path());
    settings.ServerPort = taken.Port();
    RunningServer server(settings);
    ASSERT_TRUE(server.WaitForLogLine("ERROR: bind() returned SOCKET_ERROR."));
    EXPECT_TRUE(ShowsWithinFiveSeconds(server, IdShareStatus, NotListeningText));
    EXPECT_EQ(gui::ControlText(server.Window(), IdShareAddress), "");
    EXPECT_EQ(gui::ControlText(server.Window(), IdShareCode), "");
    EXPECT_FALSE(gui::IsControlEnabled(server.Window(), IdCopyAddress));
}

TEST_F(SharePanel, CopyAddressPutsTheAddressOnTheClipboardForOtherPrograms)
{
    const char* platformName = std::getenv("HTTPD_TEST_PLATFORM");
    if (!platformName || std::string(platformName) != "xcb")
        GTEST_SKIP() << "another program reads the clipboard only on an X server: app_tests_under_xvfb runs this";
    RunningServer server(httpd::test::TestSettings(home.Path()));
    ASSERT_TRUE(
        gui::PumpUntil([&] { return gui::IsControlEnabled(server.Window(), IdCopyAddress); }, WithinFiveSeconds));
    const std::string address = gui::ControlText(server.Window(), IdShareAddress);
    gui::ClickControl(server.Window(), IdCopyAddress);
    EXPECT_EQ(OutputOf(server, "xclip -o -selection clipboard"), address);
    // The selection too, which a middle click pastes.
    EXPECT_EQ(OutputOf(server, "xclip -o -selection primary"), address);
}

namespace {

// Runs ip(8) in the test's own network namespace.
void Ip(const std::string& arguments)
{
    ASSERT_EQ(std::system(("ip " + arguments).c_str()), 0) << "ip " << arguments;
}

class ShareNetwork : public SharePanel {
protected:
    void SetUp() override
    {
        if (!std::getenv("HTTPD_TEST_NETWORK_NAMESPACE"))
            GTEST_SKIP() << "runs in a network namespace of its own: see run_in_network_namespace.sh";
    }
    // Leaves every network: only loopback stays up.
    static void GoOffline()
    {
        Ip("link set wlp2s0 down");
        Ip("link set eth1 down");
        Ip("link set docker0 down");
    }
    // Back on the network as run_in_network_namespace.sh made it.
    static void ComeBack()
    {
        Ip("link set docker0 up");
        Ip("link set eth1 up");
        Ip("link set wlp2s0 up");
        Ip("route replace default via 192.168.77.1 dev wlp2s0");
    }
    void TearDown() override
    {
        if (!std::getenv("HTTPD_TEST_NETWORK_NAMESPACE"))
            return;
        // As run_in_network_namespace.sh made it, for the next test.
        (void)std::system("ip link set docker0 up; ip link set eth1 up; ip link set wlp2s0 up;"
                          " ip addr flush dev wlp2s0; ip addr add 192.168.77.23/24 dev wlp2s0;"
                          " ip route replace default via 192.168.77.1 dev wlp2s0");
    }
};

}

// The bridge and the cable come before wlp2s0 in the system's order: only the rules
// pick the default route's address.
TEST_F(ShareNetwork, TheDefaultRoutesAddressNotAnEarlierBridgesOrCablesAndANewOneWithinFiveSeconds)
{
    RunningServer server(httpd::test::TestSettings(home.Path()));
    EXPECT_TRUE(ShowsWithinFiveSeconds(server, IdShareAddress, Url("192.168.77.23", server.Port())));
    EXPECT_EQ(gui::ControlText(server.Window(), IdShareCode), Url("192.168.77.23", server.Port()));
    EXPECT_EQ(gui::ControlText(server.Window(), IdShareStatus), NetworkText);
    // Another Wi-Fi: a new address and a new default route.
    Ip("addr flush dev wlp2s0");
    Ip("addr add 10.44.0.7/16 dev wlp2s0");
    Ip("route add default via 10.44.0.1 dev wlp2s0");
    EXPECT_TRUE(ShowsWithinFiveSeconds(server, IdShareCode, Url("10.44.0.7", server.Port())));
    EXPECT_EQ(gui::ControlText(server.Window(), IdShareAddress), Url("10.44.0.7", server.Port()));
}

TEST_F(ShareNetwork, OfflineOnlyThisComputerThenBackWithinFiveSeconds)
{
    RunningServer server(httpd::test::TestSettings(home.Path()));
    ASSERT_TRUE(ShowsWithinFiveSeconds(server, IdShareAddress, Url("192.168.77.23", server.Port())));
    GoOffline();
    EXPECT_TRUE(ShowsWithinFiveSeconds(server, IdShareStatus, ThisComputerOnlyText));
    EXPECT_EQ(gui::ControlText(server.Window(), IdShareAddress), Url("127.0.0.1", server.Port()));
    EXPECT_EQ(gui::ControlText(server.Window(), IdShareCode), Url("127.0.0.1", server.Port()));
    // The address a phone would open works on this computer.
    EXPECT_EQ(server.Get("/").substr(0, 15), "HTTP/1.1 200 OK");
    ComeBack();
    EXPECT_TRUE(ShowsWithinFiveSeconds(server, IdShareCode, Url("192.168.77.23", server.Port())));
    EXPECT_EQ(gui::ControlText(server.Window(), IdShareStatus), NetworkText);
}

TEST_F(ShareNetwork, ThePublishedNameBesideTheNumberWhileTheResponderRunsAndOnANetwork)
{
    if (!std::getenv("DBUS_SYSTEM_BUS_ADDRESS"))
        GTEST_SKIP() << "needs a message bus of its own: dbus-run-session (dbus-daemon) is not installed";
    RunningServer server(httpd::test::TestSettings(home.Path()));
    ASSERT_TRUE(ShowsWithinFiveSeconds(server, IdShareAddress, Url("192.168.77.23", server.Port())));
    EXPECT_EQ(gui::ControlText(server.Window(), IdShareLocalName), "");
    {
        gui::FakeNameService responder("lintrawen-test.local");
        ASSERT_TRUE(responder.Running());
        EXPECT_TRUE(
            ShowsWithinFiveSeconds(server, IdShareLocalName, "or " + Url("lintrawen-test.local", server.Port())));
        // The code keeps the number.
        EXPECT_EQ(gui::ControlText(server.Window(), IdShareCode), Url("192.168.77.23", server.Port()));
        responder.Rename("lintrawen-test-2.local");
        EXPECT_TRUE(
            ShowsWithinFiveSeconds(server, IdShareLocalName, "or " + Url("lintrawen-test-2.local", server.Port())));
        // Offline, the name reaches no other device: only the loopback number shows.
        GoOffline();
        EXPECT_TRUE(ShowsWithinFiveSeconds(server, IdShareStatus, ThisComputerOnlyText));
        EXPECT_EQ(gui::ControlText(server.Window(), IdShareLocalName), "");
        ComeBack();
        EXPECT_TRUE(
            ShowsWithinFiveSeconds(server, IdShareLocalName, "or " + Url("lintrawen-test-2.local", server.Port())));
    }
    EXPECT_TRUE(ShowsWithinFiveSeconds(server, IdShareLocalName, ""));
}
