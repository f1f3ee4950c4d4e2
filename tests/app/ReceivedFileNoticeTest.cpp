// The desktop's notice of a received file, through a stand-in notification service
// on a message bus of the test's own: its text, its action opening the receive
// folder, and nothing at all where no service runs or the window has ended.
#include "app/LogLine.h"
#include "server/session/WindowNotices.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TempFolder.h"
#include "tests/support/system/RunningServer.h"
#include "tests/support/ui/EventPump.h"
#include "tests/support/ui/FakeNotificationService.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>

using httpd::test::RunningServer;
namespace gui = httpd::test::gui;

namespace {

constexpr auto WithinFiveSeconds = std::chrono::seconds(5);

class ReceivedFileNotice : public testing::Test {
protected:
    // One bus for the suite: the program joins the session bus once and keeps it.
    static void SetUpTestSuite() { bus = new httpd::test::PrivateSessionBus(); }
    static void TearDownTestSuite()
    {
        delete bus;
        bus = nullptr;
    }

    void SetUp() override
    {
        if (!bus->Running())
            GTEST_SKIP() << "needs a message bus of its own: dbus-daemon could not be started";
        inbox.MakeFolder("inbox");
    }

    ServerSettingsRecord Receiving() const
    {
        ServerSettingsRecord settings = httpd::test::TestSettings(root.Path());
        settings.EnableReceive = 1;
        std::strcpy(settings.ReceiveFolder, (inbox / "inbox").c_str());
        return settings;
    }

    // As the connection thread that stored the file tells it.
    static void NoticeFromAnotherThread(const char* name, const char* address)
    {
        std::thread([name, address] { NoticeFileReceived(name, 1234, address); }).join();
    }

    static httpd::test::PrivateSessionBus* bus;
    httpd::test::TempFolder root { "notice" };
    httpd::test::TempFolder inbox { "received" };
};

httpd::test::PrivateSessionBus* ReceivedFileNotice::bus = nullptr;

}

// A file that really arrives is told, under the name it was stored as.
TEST_F(ReceivedFileNotice, AStoredUploadIsTold)
{
    gui::FakeNotificationService service;
    ASSERT_TRUE(service.Running());
    inbox.WriteFile("inbox/photo.jpg", "taken");
    RunningServer server(Receiving());
    const std::string reply = server.Fetch("PUT /photo.jpg HTTP/1.1\r\nContent-Length: 4\r\n\r\njpeg");
    ASSERT_EQ(reply.substr(0, reply.find('\r')), "HTTP/1.1 201 Created");
    ASSERT_TRUE(gui::PumpUntil([&] { return service.Notices().size() == 1; }, WithinFiveSeconds));
    EXPECT_EQ(service.Notices()[0].Summary, "Received photo (2).jpg from 127.0.0.1");
}

TEST_F(ReceivedFileNotice, SaysWhatCameFromWhomAndItsActionOpensTheReceiveFolder)
{
    gui::FakeNotificationService service;
    ASSERT_TRUE(service.Running());
    gui::OpenedFolders opened;
    RunningServer server(Receiving());
    NoticeFromAnotherThread("holiday (2).jpg", "192.168.1.41");
    ASSERT_TRUE(gui::PumpUntil([&] { return service.Notices().size() == 1; }, WithinFiveSeconds));
    const gui::SentNotice first = service.Notices()[0];
    EXPECT_EQ(first.Summary, "Received holiday (2).jpg from 192.168.1.41");
    EXPECT_EQ(first.Body, "");
    EXPECT_EQ(first.Sender, "Lintrawen HTTPd");
    EXPECT_EQ(first.Icon, "lintrawen-httpd");
    EXPECT_EQ(first.DesktopEntry, "example.lintrawen.httpd");
    EXPECT_EQ(first.Actions, (std::vector<std::string> { "default", "Open Folder" }));

    // A name in any language shows as it is; a control byte never reaches the desktop.
    NoticeFromAnotherThread("\xE5\x86\x99\xE7\x9C\x9F\x1B[2J.png", "10.0.0.7");
    ASSERT_TRUE(gui::PumpUntil([&] { return service.Notices().size() == 2; }, WithinFiveSeconds));
    const gui::SentNotice second = service.Notices()[1];
    EXPECT_EQ(second.Summary, "Received \xE5\x86\x99\xE7\x9C\x9F%1B[2J.png from 10.0.0.7");

    // Another action's key, a notice of another program, and a closed notice open nothing.
    service.InvokeAction(first.Id, "other");
    service.InvokeAction(99, "default");
    service.Close(second.Id);
    service.InvokeAction(second.Id, "default");
    service.InvokeAction(first.Id, "default");
    ASSERT_TRUE(gui::PumpUntil([&] { return !opened.Paths().empty(); }, WithinFiveSeconds));
    gui::PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(opened.Paths(), (std::vector<std::string> { inbox / "inbox" }));
}

// The window goes on at once, with nothing shown, and a service that starts later
// (as a desktop starts its own on the first notice) shows the next notice and its
// action works.
TEST_F(ReceivedFileNotice, WithoutAServiceNothingShowsAndNothingWaits)
{
    gui::OpenedFolders opened;
    RunningServer server(Receiving());
    // On the UI thread itself: the notice goes out there without a step between.
    NoticeFileReceived("first.txt", 10, "192.168.1.41");
    LogLine("after the notice");
    EXPECT_TRUE(server.WaitForLogLine("after the notice"));
    gui::FakeNotificationService service;
    ASSERT_TRUE(service.Running());
    NoticeFromAnotherThread("second.txt", "192.168.1.41");
    ASSERT_TRUE(gui::PumpUntil([&] { return service.Notices().size() == 1; }, WithinFiveSeconds));
    EXPECT_EQ(service.Notices()[0].Summary, "Received second.txt from 192.168.1.41");
    service.InvokeAction(service.Notices()[0].Id, "default");
    EXPECT_TRUE(gui::PumpUntil([&] { return opened.Paths().size() == 1; }, WithinFiveSeconds));
}

TEST_F(ReceivedFileNotice, NoneOnceTheWindowHasEnded)
{
    gui::FakeNotificationService service;
    ASSERT_TRUE(service.Running());
    std::make_unique<RunningServer>(Receiving()).reset();
    NoticeFromAnotherThread("late.txt", "192.168.1.41");
    NoticeFileReceived("late.txt", 10, "192.168.1.41");
    gui::PumpUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_TRUE(service.Notices().empty());
}
