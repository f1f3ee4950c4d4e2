// The program's start and end as a whole: WinMain in a child process, and the
// single-instance rule with the real program as the second start.
#include "app/WinMain.h"
#include "platform/registry/Registry.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/SingleInstance.h"
#include "resources/DialogTemplates.h"
#include "settings/SettingsStore.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/OtherUser.h"
#include "tests/support/ProgramAsUser.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UserFolder.h"
#include "tests/support/ui/AppearingDialogs.h"
#include "tests/support/ui/EventPump.h"
#include "tests/support/ui/MessageBoxAnswers.h"
#include "tests/support/ui/TestDialogs.h"
#include "tests/support/ui/UserInput.h"
#include "tests/support/ui/WindowQueries.h"

#include <gtest/gtest.h>

#include <functional>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using httpd::test::TempFolder;
namespace ui = platform::ui;
namespace testing_ui = httpd::test::gui;

namespace {

void StoreTestPort(std::uint16_t port)
{
    namespace registry = platform::registry;
    registry::Key* key = registry::CreateKey(SettingsKeyPath);
    const std::uint8_t bytes[2] = { static_cast<std::uint8_t>(port), static_cast<std::uint8_t>(port >> 8) };
    registry::SetValue(key, ServerPortValue, registry::ValueType::Binary, bytes, 2);
    registry::CloseKey(key);
}

// Runs the real program with the given environment changes, its standard output
// into outputFile when one is given; returns its pid.
pid_t StartProgram(const std::vector<std::string>& settings, const std::string& outputFile = "")
{
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable)
        variables.emplace_back(*variable);
    for (const std::string& setting : settings) {
        std::string name = setting.substr(0, setting.find('=') + 1);
        std::erase_if(variables, [&](const std::string& v) { return v.rfind(name, 0) == 0; });
        variables.push_back(setting);
    }
    std::vector<char*> pointers;
    for (std::string& variable : variables)
        pointers.push_back(variable.data());
    pointers.push_back(nullptr);
    char* arguments[] = { const_cast<char*>(HTTPD_BINARY), nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!outputFile.empty())
        posix_spawn_file_actions_addopen(
            &actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    posix_spawn(&pid, HTTPD_BINARY, &actions, nullptr, arguments, pointers.data());
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Pumps the UI until the child ends; its exit code, or -1 when it did not end in time.
int WaitForExit(pid_t pid, std::chrono::milliseconds limit)
{
    int status = 0;
    bool ended = testing_ui::PumpUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool MainWindowShutDownWithYes()
{
    StoreTestPort(0); // The system picks a free port as the listener binds.
    testing_ui::SetMessageBoxResponder([](const testing_ui::MessageBoxRequest&) { return ui::MessageResult::Yes; });
    testing_ui::WhenDialogAppears("Lintrawen HTTPd", [](ui::Dialog* window) { testing_ui::RequestClose(window); });
    char name[] = "lintrawen-httpd";
    char* arguments[] = { name, nullptr };
    WinMain(1, arguments);
    return false; // WinMain ends the process itself.
}

}

TEST(WinMain, ShutdownWithYesEndsTheProcessWithZero)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(MainWindowShutDownWithYes(), testing::ExitedWithCode(0), "");
}

TEST(WinMain, SecondStartShowsTheHiddenWindowAndReadsNoSettings)
{
    ui::Dialog* window = testing_ui::CreateDialogForTest(
        MainDialogTemplate, nullptr, [](ui::Dialog*, const ui::Message&) { return false; });
    ui::HideWindow(window);
    testing_ui::ProcessEvents();
    ASSERT_FALSE(testing_ui::IsVisible(window));

    TempFolder otherConfig("second-config");
    pid_t second = StartProgram({ "XDG_CONFIG_HOME=" + otherConfig.Path() });
    ASSERT_GT(second, 0);
    EXPECT_EQ(WaitForExit(second, std::chrono::seconds(20)), 0);
    EXPECT_TRUE(testing_ui::PumpUntil([&] { return testing_ui::IsVisible(window); }, std::chrono::seconds(5)));
    // The settings were never read: reading them would have created the store.
    EXPECT_FALSE(std::filesystem::exists(otherConfig / "lintrawen-httpd"));
    testing_ui::DestroyDialogForTest(window);
}

TEST(WinMain, StaleRendezvousDoesNotStopAStart)
{
    // A rendezvous left by an instance that died: bound, then closed.
    std::string path = std::string(getenv("XDG_RUNTIME_DIR")) + "/Lintrawen_HTTPd.window";
    int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(stale);
    EXPECT_EQ(ui::FindWindowByTitle("Lintrawen HTTPd"), nullptr);

    // The real program starts over it and serves; then a second start finds it.
    TempFolder config("stale-config");
    TempFolder home("stale-home");
    // Port 0: the system picks a free one, which the bound line names.
    config.WriteFile("lintrawen-httpd/user.reg",
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Marrowby Development\\Lintrawen HTTPd]\n\"ServerPort\"=hex:00,00\n");
    const std::string output = home / "stdout.txt";
    pid_t first = StartProgram({ "XDG_CONFIG_HOME=" + config.Path(), "QT_QPA_PLATFORM=offscreen" }, output);
    ASSERT_GT(first, 0);
    bool serving = testing_ui::PumpUntil(
        [&] {
            const std::string log = httpd::test::ReadWholeFile(output);
            const std::size_t bound = log.find("Server bound to 127.0.0.1:");
            if (bound == std::string::npos)
                return false;
            const auto port = static_cast<std::uint16_t>(std::stoul(log.substr(bound + 26)));
            int client = httpd::test::ConnectLoopback(port);
            if (client >= 0)
                close(client);
            return client >= 0;
        },
        std::chrono::seconds(20));
    EXPECT_TRUE(serving);
    pid_t second = StartProgram({ "XDG_CONFIG_HOME=" + config.Path() });
    EXPECT_EQ(WaitForExit(second, std::chrono::seconds(20)), 0);
    kill(first, SIGTERM);
    int status = 0;
    waitpid(first, &status, 0);
}

namespace {

int UnprivilegedPortStart()
{
    int start = 1024;
    if (FILE* file = std::fopen("/proc/sys/net/ipv4/ip_unprivileged_port_start", "r")) {
        if (std::fscanf(file, "%d", &start) != 1)
            start = 1024;
        std::fclose(file);
    }
    return start;
}

// Runs the real program as a user without the right to bind port 80, with the store
// text given, until its log holds done; returns the log. As root the test hands it
// user 65534, which runs a copy in a folder of its own, as the build folder may lie
// in a checkout it cannot enter. Skips when that cannot be set up.
std::string RunWithoutPortRights(const std::string& storeValues, const std::function<bool(const std::string&)>& done)
{
    const httpd::test::OtherUser user = httpd::test::UnprivilegedUser();
    if (const std::string why = httpd::test::WhyCannotRunAs(user); !why.empty())
        return "skip: " + why;
    const httpd::test::UserFolder home(user, "privileged");
    if (!home.Problem().empty())
        return "skip: " + home.Problem();
    const std::string program = home.CopyIn(HTTPD_BINARY, "lintrawen-httpd");
    home.WriteFile("config/lintrawen-httpd/user.reg",
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Marrowby Development\\Lintrawen HTTPd]\n" + storeValues);
    const std::string runtime = home.MakeFolder("runtime", 0700);
    const std::string log = home / "stdout.txt";
    httpd::test::ProgramAsUser running(user, program,
        { "XDG_CONFIG_HOME=" + home / "config", "XDG_RUNTIME_DIR=" + runtime, "QT_QPA_PLATFORM=offscreen",
            "HOME=" + home.Path() },
        home.Path(), log);
    std::string text, ended;
    testing_ui::PumpUntil(
        [&] {
            text = httpd::test::ReadWholeFile(log);
            if (done(text))
                return true;
            ended = running.WhyNotRunning();
            if (!ended.empty()) // It may have written its lines just before it ended.
                text = httpd::test::ReadWholeFile(log);
            return !ended.empty();
        },
        std::chrono::seconds(20));
    running.Stop();
    EXPECT_TRUE(done(text)) << (ended.empty() ? "not within 20 s" : "the program " + ended) << ":\n" << text;
    return text;
}

}

TEST(WinMain, PortChosenButNeedingAdministratorRightsIsExplained)
{
    if (UnprivilegedPortStart() <= 80)
        GTEST_SKIP() << "this system lets every user bind port 80";
    const std::string text = RunWithoutPortRights("\"ServerPort\"=hex:50,00\n", [](const std::string& log) {
        return log.find("Another server") != std::string::npos || log.find("rights") != std::string::npos;
    });
    if (text.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << text;
    EXPECT_NE(
        text.find(
            "ERROR: bind() returned SOCKET_ERROR.\nThis port needs administrator rights; choose one from 1024 up.\n"),
        std::string::npos)
        << text;
    EXPECT_EQ(text.find("Server bound to"), std::string::npos);
}

TEST(WinMain, DefaultPortGivesWayTo8080ForAUserWithoutTheRight)
{
    if (UnprivilegedPortStart() <= 80)
        GTEST_SKIP() << "this system lets every user bind port 80";
    const std::string text = RunWithoutPortRights("", [](const std::string& log) {
        return log.find("Server bound to") != std::string::npos || log.find("ERROR") != std::string::npos;
    });
    if (text.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << text;
    const std::size_t fallback = text.find("Port 80 needs administrator rights; using port 8080 instead.\n");
    ASSERT_NE(fallback, std::string::npos) << text;
    // 8080 may be in use on this machine; then the failure lines name it instead.
    EXPECT_TRUE(text.find("Server bound to 127.0.0.1:8080.", fallback) != std::string::npos
        || text.find("Another server may be running on this port.", fallback) != std::string::npos)
        << text;
}
