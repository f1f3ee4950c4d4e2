// The first start as a new user meets it: a default port 80 that needs rights gives
// way to 8080, which the options dialog then shows and saves; a port the user chose
// keeps its failure lines; with the right, port 80 is bound; and a shared folder
// that is missing is said at start and after OK. The tests that need a process
// without the right to bind port 80 also run under run_without_port_rights.sh.
#include "platform/ui/Controls.h"
#include "resources/DialogTemplates.h"
#include "resources/ResourceIds.h"
#include "settings/OptionsDialogProc.h"
#include "settings/ServerSettings.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/TempFolder.h"
#include "tests/support/system/RunningServer.h"
#include "tests/support/ui/AppearingDialogs.h"
#include "tests/support/ui/EventPump.h"
#include "tests/support/ui/MessageBoxAnswers.h"
#include "tests/support/ui/TestDialogs.h"
#include "tests/support/ui/UserInput.h"
#include "tests/support/ui/WindowQueries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using httpd::test::RunningServer;
namespace gui = httpd::test::gui;

namespace {

enum class PortState { Free, Taken, NeedsRights };

// What binding the port on every address would meet in this process now.
PortState ProbePort(std::uint16_t port)
{
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int reuse = 1;
    setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    const int bound = bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    const int error = errno;
    close(probe);
    if (bound == 0)
        return PortState::Free;
    return error == EACCES ? PortState::NeedsRights : PortState::Taken;
}

// A port held open by the test, as another program's server would hold it: with
// plain system calls, so that the socket library's state (a library ended by an
// earlier test shuts down each socket that then listens) cannot touch it.
class HeldPort {
public:
    explicit HeldPort(std::uint16_t port)
        : socket_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        const int reuse = 1;
        setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        held_ = bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(socket_, 16) == 0;
    }
    ~HeldPort() { close(socket_); }
    bool Held() const { return held_; }

private:
    int socket_;
    bool held_ = false;
};

std::string StorePath()
{
    return std::string(std::getenv("XDG_CONFIG_HOME")) + "/lintrawen-httpd/user.reg";
}

class FirstStart : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::remove(StorePath());
        SetServerPortChosen(false);
    }
    void TearDown() override { SetServerPortChosen(false); }

    ServerSettingsRecord DefaultPort()
    {
        ServerSettingsRecord settings = httpd::test::TestSettings(root.Path());
        settings.ServerPort = DefaultServerPort;
        return settings;
    }

    // The log from its first line, which is always the server string.
    static std::vector<std::string> LogAfterStart(RunningServer& server)
    {
        std::vector<std::string> lines = server.LogLines();
        return std::vector<std::string>(lines.begin() + 1, lines.end());
    }

    httpd::test::TempFolder root { "first-start" };
};

bool HasLine(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

const char* const FallbackLine = "Port 80 needs administrator rights; using port 8080 instead.";

}

TEST_F(FirstStart, FallbackPortTakenToo)
{
    if (ProbePort(DefaultServerPort) != PortState::NeedsRights)
        GTEST_SKIP() << "this process may bind port 80 (run_without_port_rights.sh runs this test without the right)";
    // Held here as another server would hold it; a listener of this process that
    // ended earlier keeps its port bound, so this test comes first in its suite.
    HeldPort other(FallbackServerPort);
    if (!other.Held())
        GTEST_SKIP() << "port 8080 is in use on this machine";
    RunningServer server(DefaultPort());
    const std::vector<std::string> log = LogAfterStart(server);
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], FallbackLine);
    EXPECT_EQ(log[1], "ERROR: bind() returned SOCKET_ERROR.");
    EXPECT_EQ(log[2], "Another server may be running on this port.");
}

TEST_F(FirstStart, DefaultPortWithoutTheRightGivesWayTo8080)
{
    if (ProbePort(DefaultServerPort) != PortState::NeedsRights)
        GTEST_SKIP() << "this process may bind port 80 (run_without_port_rights.sh runs this test without the right)";
    if (ProbePort(FallbackServerPort) != PortState::Free)
        GTEST_SKIP() << "port 8080 is in use on this machine";
    root.WriteFile("hello.txt", "hello");
    RunningServer server(DefaultPort());
    const std::vector<std::string> log = LogAfterStart(server);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), FallbackLine);
    EXPECT_TRUE(HasLine(log, "Server bound to 127.0.0.1:8080."));
    const std::string reply = server.WhilePumping(
        [] { return httpd::test::Exchange(FallbackServerPort, "GET /hello.txt HTTP/1.1\r\n\r\n"); });
    EXPECT_EQ(httpd::test::SplitReply(reply).Body, "hello");

    // The options dialog shows the port really used, and OK saves it, without the
    // notice of a changed port.
    std::vector<gui::MessageBoxRequest> boxes;
    gui::SetMessageBoxResponder([&](const gui::MessageBoxRequest& request) {
        boxes.push_back(request);
        return platform::ui::MessageResult::Ok;
    });
    platform::ui::Dialog* options = gui::CreateDialogForTest(OptionsDialogTemplate, server.Window(), OptionsDialogProc);
    EXPECT_EQ(gui::ControlText(options, IdServerPort), "8080");
    gui::ClickControl(options, IdOptionsOk);
    gui::ProcessEvents();
    EXPECT_TRUE(gui::HasEnded(options));
    gui::DestroyDialogForTest(options);
    gui::SetMessageBoxResponder(nullptr);
    EXPECT_TRUE(boxes.empty());
    EXPECT_NE(httpd::test::ReadWholeFile(StorePath()).find("\"ServerPort\"=hex:90,1f"), std::string::npos);
}

TEST_F(FirstStart, ChosenPortIsNeverReplaced)
{
    if (ProbePort(DefaultServerPort) != PortState::NeedsRights)
        GTEST_SKIP() << "this process may bind port 80 (run_without_port_rights.sh runs this test without the right)";
    SetServerPortChosen(true);
    RunningServer server(DefaultPort());
    const std::vector<std::string> log = LogAfterStart(server);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "ERROR: bind() returned SOCKET_ERROR.");
    EXPECT_EQ(log[1], "This port needs administrator rights; choose one from 1024 up.");
    EXPECT_FALSE(HasLine(log, FallbackLine));
    EXPECT_EQ(ReadServerSettings().ServerPort, DefaultServerPort);
}

TEST_F(FirstStart, WithTheRightPort80IsBound)
{
    switch (ProbePort(DefaultServerPort)) {
    case PortState::NeedsRights:
        GTEST_SKIP() << "this process may not bind port 80";
    case PortState::Taken:
        GTEST_SKIP() << "port 80 is in use on this machine";
    case PortState::Free:
        break;
    }
    RunningServer server(DefaultPort());
    const std::vector<std::string> log = LogAfterStart(server);
    EXPECT_TRUE(HasLine(log, "Server bound to 127.0.0.1:80."));
    EXPECT_FALSE(HasLine(log, FallbackLine));
    EXPECT_EQ(ReadServerSettings().ServerPort, DefaultServerPort);
}

TEST_F(FirstStart, MissingRootIsSaidAtStartAndAfterOk)
{
    const std::string missing = root / "not-made-yet";
    const std::string missingLine = "The local root folder " + missing
        + " does not exist: create it and put in it the files to share, or choose another in Configure options.";
    ServerSettingsRecord settings = httpd::test::TestSettings(missing);
    {
        RunningServer server(settings);
        EXPECT_TRUE(server.WaitForLogLine(missingLine));
        // After the bound lines.
        const std::vector<std::string> log = server.LogLines();
        const auto bound
            = std::find(log.begin(), log.end(), "Server bound to 127.0.0.1:" + std::to_string(server.Port()) + ".");
        EXPECT_LT(bound - log.begin(), std::find(log.begin(), log.end(), missingLine) - log.begin());
    }
    // A root that exists gets no such line; changing it in the options to a missing
    // one does, at once.
    RunningServer server(httpd::test::TestSettings(root.Path()));
    gui::SetMessageBoxResponder([](const gui::MessageBoxRequest&) { return platform::ui::MessageResult::Ok; });
    gui::WhenDialogAppears("Configure Options", [&](platform::ui::Dialog* options) {
        platform::ui::SetItemText(options, IdLocalRoot, missing.c_str());
        gui::ClickControl(options, IdOptionsOk);
    });
    gui::ClickControl(server.Window(), IdConfigureOptions);
    EXPECT_TRUE(server.WaitForLogLine(missingLine));
    // OK without a change says nothing more.
    gui::WhenDialogAppears(
        "Configure Options", [](platform::ui::Dialog* options) { gui::ClickControl(options, IdOptionsOk); });
    gui::ClickControl(server.Window(), IdConfigureOptions);
    gui::PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    gui::SetMessageBoxResponder(nullptr);
    const std::vector<std::string> log = server.LogLines();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                  [](const std::string& line) { return line.find("does not exist") != std::string::npos; }),
        1);
}
