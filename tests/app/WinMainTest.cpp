// The program's start and end as a whole: WinMain in a child process, and the
// single-instance rule with the real program as the second start.
#include "app/WinMain.h"
#include "platform/registry/Registry.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/SingleInstance.h"
#include "resources/DialogTemplates.h"
#include "settings/SettingsStore.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ui/AppearingDialogs.h"
#include "tests/support/ui/EventPump.h"
#include "tests/support/ui/MessageBoxAnswers.h"
#include "tests/support/ui/TestDialogs.h"
#include "tests/support/ui/UserInput.h"
#include "tests/support/ui/WindowQueries.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/stat.h>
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

// Runs the real program with the given environment changes; returns its pid.
pid_t StartProgram(const std::vector<std::string>& settings)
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
    pid_t pid = -1;
    posix_spawn(&pid, HTTPD_BINARY, nullptr, nullptr, arguments, pointers.data());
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
    StoreTestPort(httpd::test::FindFreePort());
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
    ui::Dialog* window = testing_ui::CreateDialogForTest(MainDialogTemplate, nullptr,
        [](ui::Dialog*, const ui::Message&) { return false; });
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
    std::uint16_t port = httpd::test::FindFreePort();
    std::string store = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Marrowby Development\\Lintrawen HTTPd]\n"
                        "\"ServerPort\"=hex:"
        + [&] {
              char bytes[8];
              std::snprintf(bytes, sizeof bytes, "%02x,%02x", port & 0xff, port >> 8);
              return std::string(bytes);
          }()
        + "\n";
    config.WriteFile("lintrawen-httpd/user.reg", store);
    pid_t first = StartProgram({ "XDG_CONFIG_HOME=" + config.Path(), "QT_QPA_PLATFORM=offscreen" });
    ASSERT_GT(first, 0);
    bool serving = testing_ui::PumpUntil(
        [&] {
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

}

TEST(WinMain, PortNeedingAdministratorRightsIsExplained)
{
    if (UnprivilegedPortStart() <= 80)
        GTEST_SKIP() << "this system lets every user bind port 80";
    // The program runs as a user without the right to bind port 80: as root the
    // test hands it user 65534.
    const uid_t user = geteuid() == 0 ? 65534 : geteuid();
    TempFolder config("privileged-config"), runtime("privileged-runtime"), output("privileged-output");
    config.WriteFile("lintrawen-httpd/user.reg",
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Marrowby Development\\Lintrawen HTTPd]\n\"ServerPort\"=hex:50,00\n");
    for (const std::string& path : { config.Path(), config / "lintrawen-httpd", runtime.Path(), output.Path() })
        ASSERT_EQ(chown(path.c_str(), user, user), 0);
    chmod(runtime.Path().c_str(), 0700);
    const std::string log = output / "stdout.txt";
    const std::string configSetting = "XDG_CONFIG_HOME=" + config.Path();
    const std::string runtimeSetting = "XDG_RUNTIME_DIR=" + runtime.Path();
    char* environment[] = { const_cast<char*>(configSetting.c_str()), const_cast<char*>(runtimeSetting.c_str()),
        const_cast<char*>("QT_QPA_PLATFORM=offscreen"), const_cast<char*>("HOME=/tmp"), nullptr };
    char* arguments[] = { const_cast<char*>(HTTPD_BINARY), nullptr };
    pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        // Only calls that are safe between fork and exec.
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || dup2(out, 1) < 0 || chdir("/tmp") != 0)
            _exit(127);
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(user, user, user) != 0 || setresuid(user, user, user) != 0))
            _exit(127);
        execve(HTTPD_BINARY, arguments, environment);
        _exit(127);
    }
    std::string text;
    bool explained = testing_ui::PumpUntil(
        [&] {
            text = httpd::test::ReadWholeFile(log);
            return text.find("Another server") != std::string::npos || text.find("rights") != std::string::npos;
        },
        std::chrono::seconds(20));
    kill(program, SIGTERM);
    int status = 0;
    waitpid(program, &status, 0);
    ASSERT_TRUE(explained) << text;
    EXPECT_NE(text.find("ERROR: bind() returned SOCKET_ERROR.\nThis port needs administrator rights; choose one from 1024 up.\n"),
        std::string::npos)
        << text;
    EXPECT_EQ(text.find("Server bound to"), std::string::npos);
}
