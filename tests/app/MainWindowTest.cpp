// The main window: its template's controls at their places, the log, the keys and
// the shutdown question.
#include "app/MainWindow.h"
#include "app/LogLine.h"
#include "app/WindowNoticeQueue.h"
#include "platform/ui/Controls.h"
#include "resources/DialogTemplates.h"
#include "resources/ResourceIds.h"
#include "server/text/ServerString.h"
#include "tests/support/CapturedStandardOutput.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TempFolder.h"
#include "tests/support/system/RunningServer.h"
#include "tests/support/ui/EventPump.h"
#include "tests/support/ui/MessageBoxAnswers.h"
#include "tests/support/ui/Screenshot.h"
#include "tests/support/ui/TemplateArrangement.h"
#include "tests/support/ui/TestDialogs.h"
#include "tests/support/ui/UserInput.h"
#include "tests/support/ui/WindowQueries.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <thread>
#include <unistd.h>

using httpd::test::RunningServer;
using httpd::test::TempFolder;
namespace ui = platform::ui;
namespace testing_ui = httpd::test::gui;

namespace {

// Template 101's controls before the share panel, which keep their places; ids as
// numbers, so that a renumbered one shows too.
constexpr testing_ui::KeptControl FirstMainControls[] = {
    { IdUnaddressed, ui::ControlKind::GroupBox, "Connected Clients", 4, 2, 103, 59 },
    { 1001, ui::ControlKind::ListBox, "", 9, 11, 92, 44 },
    { IdUnaddressed, ui::ControlKind::GroupBox, "Info on Selected Client", 112, 2, 127, 78 },
    { 1002, ui::ControlKind::Edit, "", 117, 14, 116, 12 },
    { 1003, ui::ControlKind::Static, "", 117, 26, 116, 8 },
    { IdUnaddressed, ui::ControlKind::Static, "Connected:", 117, 36, 38, 8 },
    { 1006, ui::ControlKind::Static, "", 156, 36, 77, 8 },
    // Addressed since it says "Data Received:" for a client that sends, and wider
    // for that text, the value beside it narrower by as much.
    { 1045, ui::ControlKind::Static, "Data Sent:", 117, 46, 49, 8 },
    { 1005, ui::ControlKind::Static, "", 167, 46, 66, 8 },
    { 1004, ui::ControlKind::ProgressBar, "", 117, 60, 116, 14 },
    { 1012, ui::ControlKind::PushButton, "Configure options...", 4, 65, 103, 14 },
    { IdUnaddressed, ui::ControlKind::GroupBox, "Server Log", 4, 81, 235, 46 },
    { 1007, ui::ControlKind::ListBox, "", 9, 91, 224, 31 },
    { IdUnaddressed, ui::ControlKind::GroupBox, "Session Statistics", 4, 129, 235, 35 },
    { IdUnaddressed, ui::ControlKind::Static, "Connection Counter:", 9, 140, 66, 8 },
    { 1008, ui::ControlKind::Static, "0", 78, 140, 17, 8 },
    { IdUnaddressed, ui::ControlKind::Static, "Currently Connected:", 9, 150, 67, 8 },
    { 1009, ui::ControlKind::Static, "0", 78, 150, 17, 8 },
    { IdUnaddressed, ui::ControlKind::Static, "Total Data Sent:", 117, 140, 53, 8 },
    { 1010, ui::ControlKind::Static, "0 bytes", 195, 140, 38, 8 },
    { IdUnaddressed, ui::ControlKind::Static, "Current Throughput:", 117, 150, 64, 8 },
    { 1011, ui::ControlKind::Static, "0 bytes/s", 195, 150, 38, 8 },
};

// Each test starts its own RunningServer as a local variable, so the server is gone before
// TearDown runs and before the folder it serves is removed.
class MainWindow : public testing::Test {
protected:
    // The responder is held outside the fixture, and one test's responder captures a local
    // variable by reference. Clearing it here keeps a later test from calling into a frame that no
    // longer exists.
    void TearDown() override { testing_ui::SetMessageBoxResponder(nullptr); }
    TempFolder root { "window" };
};

}

TEST_F(MainWindow, EveryControlInItsTemplatePlaceWithItsText)
{
    RunningServer server(httpd::test::TestSettings(root.Path()));
    ui::Dialog* window = server.Window();
    EXPECT_EQ(testing_ui::WindowTitle(window), "Lintrawen HTTPd");
    testing_ui::Rect frame = testing_ui::WindowGeometry(window);
    EXPECT_EQ(frame.X, 0);
    EXPECT_EQ(frame.Y, 0);
    EXPECT_TRUE(testing_ui::HasIcon(window));
    testing_ui::ExpectTemplateArrangement(window, MainDialogTemplate);
    // The share panel fills its texts as the window opens; the others start as the
    // template has them.
    const std::set<int> filledAtOnce = { IdServerLog, IdClientList, IdShareStatus, IdShareAddress, IdShareCode,
        IdSharedFolder, IdSharedFolderState };
    for (const ui::ControlTemplate& control : MainDialogTemplate.Controls) {
        // Unaddressed controls share one id, so a lookup by id could not tell them apart. Their
        // place and text are left to the arrangement check above.
        if (control.Id == IdUnaddressed || filledAtOnce.count(control.Id))
            continue;
        // Names the control's id in a failure, which the loop's line number alone would not tell.
        SCOPED_TRACE(control.Id);
        EXPECT_EQ(testing_ui::ControlText(window, control.Id), control.Text);
    }
    // Taken before the tab walk below, which moves the focus.
    testing_ui::SaveScreenshot(window, httpd::test::ScreenshotPath("main-window"));
    // New Link is left out because it stays disabled until the private link box is ticked, and Tab
    // passes over a disabled control. Comparing whole vectors checks the order as well as the set.
    const std::vector<int> tabStops
        = { IdClientList, IdRequestLine, IdConfigureOptions, IdServerLog, IdCopyAddress, IdPrivateLink };
    EXPECT_EQ(testing_ui::TabThroughControls(window), tabStops);
}

// Reads only the static template, so it needs neither the fixture nor a server. The kept controls
// reach down to 129 + 35 = 164 and right to 4 + 235 = 239 units, which fits the smallest size
// allowed here, 243 by 169. The largest is 373 by 189.
TEST(MainWindowTemplate, KeepsItsFirstControlsAndGrowsAtMost20UnitsDownAnd130UnitsToTheRight)
{
    testing_ui::ExpectControlsKept(MainDialogTemplate, FirstMainControls);
    // The private link's row and the receive folder's two lines take a little
    // height at the share group's foot.
    EXPECT_GE(MainDialogTemplate.Height, 169);
    EXPECT_LE(MainDialogTemplate.Height, 169 + 20);
    EXPECT_GE(MainDialogTemplate.Width, 243);
    EXPECT_LE(MainDialogTemplate.Width, 243 + 130);
}

TEST_F(MainWindow, FirstLineIsTheServerString)
{
    RunningServer server(httpd::test::TestSettings(root.Path()));
    std::vector<std::string> lines = server.LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], ServerString);
    // rfind with position 0 tests for a prefix: it can match at index 0 or not at all, so whatever
    // follows "Server bound to " is left open.
    EXPECT_EQ(lines[1].rfind("Server bound to ", 0), 0u);
}

TEST_F(MainWindow, LogKeepsTheLast50LinesWithTheNewestCurrent)
{
    RunningServer server(httpd::test::TestSettings(root.Path()));
    const std::vector<std::string> before = server.LogLines();
    const int already = static_cast<int>(before.size());
    for (int i = 1; i <= 51 - already; ++i)
        LogLine(("line " + std::to_string(i)).c_str());
    std::vector<std::string> lines = server.LogLines();
    ASSERT_EQ(lines.size(), 50u);
    // The 51st line pushed out the first, the server string.
    EXPECT_EQ(lines[0], before[1]);
    EXPECT_EQ(lines[49], "line " + std::to_string(51 - already));
    EXPECT_EQ(testing_ui::ListCurrentIndex(server.Window(), IdServerLog), 49);
}

TEST_F(MainWindow, LinesFromManyThreadsStayWithinTheLimitAndInOrder)
{
    RunningServer server(httpd::test::TestSettings(root.Path()));
    constexpr int Threads = 8, PerThread = 30;
    std::vector<std::thread> writers;
    for (int t = 0; t < Threads; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < PerThread; ++i)
                LogLine(("thread " + std::to_string(t) + " line " + std::to_string(1000 + i)).c_str());
        });
    bool withinLimit = true;
    // Atomic because the joiner thread sets it while the pumping predicate reads it.
    std::atomic<bool> finished { false };
    // The joins wait on a thread of their own so that this one, the UI thread, can go on pumping
    // and the window takes lines while the writers are still producing them.
    std::thread joiner([&] {
        for (auto& writer : writers)
            writer.join();
        finished = true;
    });
    testing_ui::PumpUntil(
        [&] {
            // Once false it stays false, so a single moment above 50 lines fails the test even if
            // the list shrinks again.
            withinLimit = withinLimit && ui::ListGetCount(server.Window(), IdServerLog) <= 50;
            return finished.load();
        },
        std::chrono::seconds(30));
    // Needed even after a timeout: the joiner holds references to locals, and destroying a
    // std::thread that is still joinable ends the program.
    joiner.join();
    // Lines after the first of a timer step wait for the next step.
    testing_ui::PumpUntil(
        [&] {
            withinLimit = withinLimit && ui::ListGetCount(server.Window(), IdServerLog) <= 50;
            return !WindowNoticesWaiting();
        },
        std::chrono::seconds(5));
    EXPECT_TRUE(withinLimit);
    std::vector<std::string> lines = server.LogLines();
    // The writers produce 8 * 30 = 240 lines, so the start-up lines have long been pushed out and
    // the loop below can take each line as one of theirs.
    ASSERT_EQ(lines.size(), 50u);
    std::map<int, std::string> lastOfThread;
    for (const std::string& line : lines) {
        // "thread " is seven characters long, so index 7 holds the thread's number. This works for
        // one digit, so Threads must not go above 10.
        int thread = line[7] - '0';
        if (lastOfThread.count(thread)) {
            // Threads may interleave freely; only lines of the same thread are compared. Being
            // strict, the comparison also fails on a line shown twice.
            EXPECT_LT(lastOfThread[thread], line) << "lines of one thread out of order";
        }
        lastOfThread[thread] = line;
    }
}

// Lines that come faster than the window takes them reach it in one batch: the log
// shows the batch's last 50 with the newest current, and standard output every one
// of them in order.
TEST_F(MainWindow, BatchLongerThanTheLogShowsItsEndAndWritesEveryLine)
{
    // Capturing starts before the server does, so its start-up lines land here too and are
    // filtered out further down.
    httpd::test::CapturedStandardOutput output;
    RunningServer server(httpd::test::TestSettings(root.Path()));
    constexpr int Lines = 120;
    // From another thread while this (the UI) thread is not pumping, so that all of
    // them wait in the queue together.
    std::thread writer([] {
        for (int i = 1; i <= Lines; ++i)
            LogLine(("batched " + std::to_string(1000 + i)).c_str());
    });
    // Blocks the UI thread until all 120 lines are queued. This ends only because LogLine, called
    // from another thread, does not wait for the window to take the line.
    writer.join();
    const std::string last = "batched " + std::to_string(1000 + Lines);
    // The lines arrive in order, so once the last one shows, the whole batch has been handled.
    ASSERT_TRUE(server.WaitForLogLine(last));
    const std::vector<std::string> shown = server.LogLines();
    ASSERT_EQ(shown.size(), 50u);
    // Expects "batched 1071" at index 0, from 1000 + 120 - 49, up to "batched 1120" at index 49.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(shown[i], "batched " + std::to_string(1000 + Lines - 49 + i));
    EXPECT_EQ(testing_ui::ListCurrentIndex(server.Window(), IdServerLog), 49);
    output.Restore();
    std::vector<std::string> written;
    for (const std::string& line : output.Lines())
        if (line.rfind("batched ", 0) == 0)
            written.push_back(line);
    // Asserted, since the loop below indexes up to Lines - 1. The count includes the 70 lines that
    // the list no longer shows.
    ASSERT_EQ(written.size(), static_cast<std::size_t>(Lines));
    for (int i = 0; i < Lines; ++i)
        EXPECT_EQ(written[i], "batched " + std::to_string(1000 + i + 1));
}

TEST_F(MainWindow, EscapeDoesNothingAndMinimiseHides)
{
    RunningServer server(httpd::test::TestSettings(root.Path()));
    testing_ui::PressKey(server.Window(), testing_ui::Key::Escape);
    // Gives a close the chance to take effect; without it the two checks below would pass before
    // the key was handled.
    testing_ui::ProcessEvents();
    EXPECT_FALSE(testing_ui::HasEnded(server.Window()));
    EXPECT_TRUE(testing_ui::IsVisible(server.Window()));
    testing_ui::Minimize(server.Window());
    EXPECT_TRUE(
        testing_ui::PumpUntil([&] { return !testing_ui::IsVisible(server.Window()); }, std::chrono::seconds(5)));
    // Hidden, it keeps serving.
    EXPECT_EQ(server.Get("/nothing").substr(0, 24), "HTTP/1.1 404 Not Found\r\n");
    // The log goes on filling while the window is hidden.
    EXPECT_TRUE(server.WaitForLogLine("[/nothing -> 127.0.0.1]  HTTP/1.1 404 Not Found"));
}

TEST_F(MainWindow, AnsweringNoKeepsEverythingRunning)
{
    RunningServer server(httpd::test::TestSettings(root.Path()));
    testing_ui::MessageBoxRequest asked {};
    // Keeps a copy of the request and answers in place of a user. If no question came, asked would
    // stay empty and the text check below would fail.
    testing_ui::SetMessageBoxResponder([&asked](const testing_ui::MessageBoxRequest& request) {
        asked = request;
        return ui::MessageResult::No;
    });
    testing_ui::RequestClose(server.Window());
    testing_ui::ProcessEvents();
    EXPECT_EQ(asked.Text, "Are you sure you want to shut down the server?");
    EXPECT_EQ(asked.Caption, "Shut Down");
    EXPECT_EQ(asked.Icon, ui::MessageIcon::Question);
    EXPECT_EQ(asked.Buttons, ui::MessageButtons::YesNo);
    EXPECT_EQ(asked.Owner, server.Window());
    EXPECT_FALSE(testing_ui::HasEnded(server.Window()));
    // The handle must still be set, as log lines reach the window through it; the request below
    // shows that they do.
    EXPECT_EQ(MainWindowHandle.load(), server.Window());
    server.Get("/again");
    EXPECT_TRUE(server.WaitForLogLine("[/again -> 127.0.0.1]"));
}

TEST_F(MainWindow, AnsweringYesEndsTheSocketLibraryAndTheDialog)
{
    RunningServer server(httpd::test::TestSettings(root.Path()));
    server.Get("/finished");
    testing_ui::SetMessageBoxResponder([](const testing_ui::MessageBoxRequest&) { return ui::MessageResult::Yes; });
    testing_ui::RequestClose(server.Window());
    testing_ui::ProcessEvents();
    EXPECT_TRUE(testing_ui::HasEnded(server.Window()));
    EXPECT_EQ(testing_ui::EndResult(server.Window()), 2);
    EXPECT_EQ(MainWindowHandle.load(), nullptr);
    // The listening socket was shut down, so nobody accepts any more.
    int client = httpd::test::ConnectLoopback(server.Port());
    EXPECT_LT(client, 0);
    // EXPECT_LT does not stop the test, so a connection that did succeed is closed here.
    if (client >= 0)
        close(client);
    // With the handle cleared, a late line from a connection thread goes nowhere.
    LogLine("after shutdown");
    // A new line would be added at the end, so looking at the last one is enough.
    EXPECT_EQ(server.LogLines().back().find("after shutdown"), std::string::npos);
}
