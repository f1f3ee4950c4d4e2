// The single-instance rendezvous: a second start brings the hidden window back; a
// stale socket is replaced, a live one left alone; other users and unknown
// requests are refused.
#include "TestDialog.h"

#include "platform/ui/SingleInstance.h"
#include "tests/support/OtherUser.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace uitest;
namespace ui = platform::ui;
namespace testing_ui = httpd::test::gui;

namespace {

const ui::ControlTemplate InstanceControls[] = {
    { -1, ui::ControlKind::Static, "Running", 4, 4, 60, 8, ui::StyleNone },
};
const ui::DialogTemplate InstanceTemplate = { 20, "Instance Test", 100, 40, "MS Sans Serif", 8,
    ui::TitleBar | ui::SystemMenu | ui::MinimizeBox, InstanceControls };
constexpr char ShowRequest[] = "show-normal-and-bring-to-front\n";

std::string RuntimePath(const std::string& name)
{
    return std::string(std::getenv("XDG_RUNTIME_DIR")) + "/" + name;
}

sockaddr_un AddressOf(const std::string& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

bool IsSocket(const std::string& path)
{
    struct stat status { };
    return lstat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

// Sends request to the rendezvous and collects what comes back until it closes,
// within about 3 s. Only system calls, so a forked child may use it too. Returns
// the number of bytes received, or -1 when it could not connect.
int RawExchange(const char* path, const char* request, std::size_t length, char* reply, std::size_t capacity)
{
    int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    if (client < 0 || connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (client >= 0)
            close(client);
        return -1;
    }
    (void)send(client, request, length, MSG_NOSIGNAL);
    std::size_t received = 0;
    for (int round = 0; round < 30 && received < capacity; ++round) {
        pollfd watched { client, POLLIN, 0 };
        if (poll(&watched, 1, 100) <= 0)
            continue;
        ssize_t got = recv(client, reply + received, capacity - received, 0);
        if (got <= 0)
            break;
        received += static_cast<std::size_t>(got);
    }
    close(client);
    return static_cast<int>(received);
}

// What the UI thread answers to request, asked from another thread while it pumps.
std::string AskRaw(const std::string& path, const std::string& request)
{
    std::atomic<bool> finished { false };
    char reply[64] = {};
    int received = -1;
    std::thread asker([&] {
        received = RawExchange(path.c_str(), request.data(), request.size(), reply, sizeof reply);
        finished = true;
    });
    PumpFor([&] { return finished.load(); });
    asker.join();
    return received < 0 ? "<no connection>" : std::string(reply, static_cast<std::size_t>(received));
}

// A second start's steps, run on another thread while the UI pumps; true when a
// window was found.
bool AskToShowFromAnotherThread(const char* title)
{
    std::atomic<bool> finished { false }, found { false };
    std::thread asker([&] {
        ui::RunningWindow* window = ui::FindWindowByTitle(title);
        found = window != nullptr;
        ui::ShowNormalAndBringToFront(window);
        finished = true;
    });
    PumpFor([&] { return finished.load(); });
    asker.join();
    return found;
}

class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override { Recorded = Recorder {}; }
    void TearDown() override
    {
        testing_ui::DestroyDialogForTest(window);
        Recorded = Recorder {};
    }

    void OpenHidden(const ui::DialogTemplate& dialogTemplate = InstanceTemplate)
    {
        window = testing_ui::CreateDialogForTest(dialogTemplate, nullptr, RecordingProcedure);
        ASSERT_NE(window, nullptr);
        ui::HideWindow(window);
        ASSERT_FALSE(testing_ui::IsVisible(window));
    }

    ui::Dialog* window = nullptr;
    const std::string path = RuntimePath("Instance_Test.window");
};

}

TEST_F(SingleInstance, SecondStartShowsTheHiddenWindow)
{
    OpenHidden();
    EXPECT_TRUE(IsSocket(path));
    EXPECT_TRUE(AskToShowFromAnotherThread("Instance Test"));
    EXPECT_TRUE(testing_ui::IsVisible(window));
    EXPECT_EQ(AskRaw(path, ShowRequest), "ok\n");
}

TEST_F(SingleInstance, RendezvousIsNamedAfterTheTitleAndGoesWithTheDialog)
{
    const std::pair<const char*, const char*> cases[] = {
        { "Lintrawen HTTPd", "Lintrawen_HTTPd.window" },
        { "a/b c*\xc3\xa9.-_", "a_b_c___.-_.window" },
    };
    for (const auto& [title, name] : cases) {
        SCOPED_TRACE(title);
        ui::DialogTemplate titled = InstanceTemplate;
        titled.Caption = title;
        ui::Dialog* dialog = testing_ui::CreateDialogForTest(titled, nullptr, RecordingProcedure);
        EXPECT_TRUE(IsSocket(RuntimePath(name)));
        testing_ui::DestroyDialogForTest(dialog);
        EXPECT_FALSE(IsSocket(RuntimePath(name)));
    }
}

TEST_F(SingleInstance, NoRendezvousMeansNoWindow)
{
    EXPECT_EQ(ui::FindWindowByTitle("Nobody Runs This"), nullptr);
    ui::ShowNormalAndBringToFront(nullptr);
    // An owned dialog opens no rendezvous of its own.
    OpenHidden();
    ui::DialogTemplate owned = InstanceTemplate;
    owned.Caption = "Owned Instance";
    ui::Dialog* child = testing_ui::CreateDialogForTest(owned, window, RecordingProcedure);
    EXPECT_FALSE(IsSocket(RuntimePath("Owned_Instance.window")));
    EXPECT_EQ(ui::FindWindowByTitle("Owned Instance"), nullptr);
    testing_ui::DestroyDialogForTest(child);
}

TEST_F(SingleInstance, StaleSocketMeansNoWindowAndIsReplaced)
{
    int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = AddressOf(path);
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(stale);
    ASSERT_TRUE(IsSocket(path));
    EXPECT_EQ(ui::FindWindowByTitle("Instance Test"), nullptr);

    OpenHidden();
    EXPECT_TRUE(AskToShowFromAnotherThread("Instance Test"));
    EXPECT_TRUE(testing_ui::IsVisible(window));
}

TEST_F(SingleInstance, LiveRendezvousOfAnotherInstanceIsLeftAlone)
{
    int other = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un address = AddressOf(path);
    ASSERT_EQ(bind(other, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(other, 4), 0);
    struct stat before { };
    ASSERT_EQ(stat(path.c_str(), &before), 0);

    OpenHidden();
    ui::RunningWindow* found = ui::FindWindowByTitle("Instance Test");
    EXPECT_NE(found, nullptr);
    // The connections (the dialog's probe, then the second start's) went to the
    // other instance, not to this dialog.
    std::vector<int> accepted;
    for (int peer; (peer = accept(other, nullptr, nullptr)) >= 0;)
        accepted.push_back(peer);
    EXPECT_EQ(accepted.size(), 2u);
    testing_ui::DestroyDialogForTest(window);
    window = nullptr;
    struct stat after { };
    EXPECT_EQ(stat(path.c_str(), &after), 0) << "the other instance's socket was removed";
    EXPECT_EQ(after.st_ino, before.st_ino);
    for (int peer : accepted)
        close(peer);
    ui::ShowNormalAndBringToFront(found); // The peer closed: this returns at once.
    close(other);
    unlink(path.c_str());
}

TEST_F(SingleInstance, UnknownRequestsAreRefused)
{
    OpenHidden();
    const std::string requests[] = {
        "hello\n",
        "show-normal-and-bring-to-front", // No line end before the peer stops sending.
        "show-normal-and-bring-to-front\nmore\n",
        std::string(100, 'x'),
    };
    for (const std::string& request : requests) {
        SCOPED_TRACE(request);
        EXPECT_EQ(AskRaw(path, request), "");
        EXPECT_FALSE(testing_ui::IsVisible(window));
    }
    // The listener still serves the known request after them.
    EXPECT_EQ(AskRaw(path, ShowRequest), "ok\n");
    EXPECT_TRUE(testing_ui::IsVisible(window));
}

TEST_F(SingleInstance, PeerOfAnotherUserIsRefused)
{
    const httpd::test::OtherUser user = httpd::test::Nobody();
    if (const std::string why = httpd::test::WhyCannotRunAs(user); !why.empty())
        GTEST_SKIP() << why;
    OpenHidden();
    // Let the other user reach the socket, so that only the listener's own check
    // stands in its way.
    const std::string folder = std::getenv("XDG_RUNTIME_DIR");
    ASSERT_EQ(chmod(folder.c_str(), 0711), 0);
    ASSERT_EQ(chmod(path.c_str(), 0777), 0);
    if (const std::string why = httpd::test::WhyCannotReach(user, path); !why.empty()) {
        chmod(folder.c_str(), 0700);
        GTEST_SKIP() << why;
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!httpd::test::BecomeUser(user))
            _exit(4);
        char reply[16] = {};
        int received = RawExchange(path.c_str(), ShowRequest, sizeof ShowRequest - 1, reply, sizeof reply);
        _exit(received < 0 ? 2 : received > 0 ? 3 : 0);
    }
    int status = 0;
    const bool ended = PumpFor([&] { return waitpid(child, &status, WNOHANG) == child; }, std::chrono::seconds(20));
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    chmod(folder.c_str(), 0700);
    ASSERT_TRUE(ended) << "the child did not end within 20 s";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: could not connect, 3: was answered, 4: could not change user";
    EXPECT_FALSE(testing_ui::IsVisible(window));
    // The same request from this user is served.
    EXPECT_EQ(AskRaw(path, ShowRequest), "ok\n");
}
