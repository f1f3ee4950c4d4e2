// The status panel on the running main window: reaping finished entries, the
// selected client's details and the session statistics.
#include "app/StatusPanel.h"
#include "app/ClientList.h"
#include "app/MainWindow.h"
#include "platform/clock/Ticks.h"
#include "platform/ui/Controls.h"
#include "resources/ResourceIds.h"
#include "server/replies/StatusLineTable.h"
#include "server/session/ConnectionRecord.h"
#include "server/session/SessionStatistics.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TempFolder.h"
#include "tests/support/system/RunningServer.h"
#include "tests/support/ui/EventPump.h"
#include "tests/support/ui/Screenshot.h"
#include "tests/support/ui/UserInput.h"
#include "tests/support/ui/WindowQueries.h"

#include <gtest/gtest.h>

#include <cstring>

using httpd::test::RunningServer;
namespace ui = platform::ui;
namespace testing_ui = httpd::test::gui;

namespace {

// A socket value that no real connection of the test has; the record counts as
// running until it is marked finished.
constexpr int RunningSocket = 1 << 20;

// Fixture that fills the client list of a running server's window by hand. List adds a running
// entry, Finish marks it as over, and ReapFinishedConnections then removes its row and frees its
// record. The tests read the results back as the text and positions of the window's controls.
class StatusPanel : public testing::Test {
protected:
    void SetUp() override { server = std::make_unique<RunningServer>(httpd::test::TestSettings(root.Path())); }

    void TearDown() override
    {
        // Let the panel free whatever the test left running.
        for (ConnectionRecord* record : records)
            record->Socket = FinishedSocket;
        ReapFinishedConnections();
        // Last, because the reaping above works on the client list in the server's window.
        server.reset();
    }

    // Makes an entry without any network traffic: a record, a row that points to it, and the
    // raised count. The record is freed by the panel's reaping, so the returned pointer holds only
    // until the entry is finished and reaped.
    ConnectionRecord* List(const char* address)
    {
        auto* record = new ConnectionRecord();
        // Set before the row exists, so no reaping pass can find the entry without its running
        // mark.
        record->Socket = RunningSocket;
        std::strcpy(record->ClientAddress, address);
        int index = ui::ListAddString(Window(), IdClientList, address);
        ui::ListSetItemData(Window(), IdClientList, index, record);
        // Raised by hand, as no real connection did it; reaping takes it down again, which is why
        // five listed and three finished show as 2.
        ++SessionStatistics.CurrentlyConnected;
        records.push_back(record);
        return record;
    }

    // Only marks the record: row and memory stay until the next reaping. It also leaves the
    // vector, so that TearDown does not write to a record that is already freed.
    void Finish(ConnectionRecord* record)
    {
        record->Socket = FinishedSocket;
        std::erase(records, record);
    }

    std::vector<std::string> Entries()
    {
        std::vector<std::string> entries;
        for (int i = 0; i < ui::ListGetCount(Window(), IdClientList); ++i)
            entries.push_back(testing_ui::ListEntryText(Window(), IdClientList, i));
        return entries;
    }

    ui::Dialog* Window() { return server->Window(); }
    std::string Text(int id) { return testing_ui::ControlText(Window(), id); }

    // Declared before the server, so it is destroyed after it and the folder outlasts the server
    // using it.
    httpd::test::TempFolder root { "panel" };
    std::unique_ptr<RunningServer> server;
    // Entries still running, for TearDown to finish; the vector does not own them.
    std::vector<ConnectionRecord*> records;
};

}

TEST_F(StatusPanel, ReapsFinishedEntriesAndKeepsTheOthersInOrder)
{
    ConnectionRecord* first = List("10.0.0.1");
    ConnectionRecord* second = List("10.0.0.2");
    ConnectionRecord* third = List("10.0.0.3");
    ConnectionRecord* fourth = List("10.0.0.4");
    ConnectionRecord* fifth = List("10.0.0.5");
    // A mark on a survivor, read again after the reaping to show that its record was left alone.
    second->BytesSent = 77;
    Finish(first);
    Finish(third);
    Finish(fourth); // Adjacent to the third: both go in the same pass.
    ReapFinishedConnections();
    EXPECT_EQ(Entries(), (std::vector<std::string> { "10.0.0.2", "10.0.0.5" }));
    // Text and record pointer must move up together; a row left with its old neighbour's pointer
    // would still pass the text check.
    EXPECT_EQ(ui::ListGetItemData(Window(), IdClientList, 0), second);
    EXPECT_EQ(ui::ListGetItemData(Window(), IdClientList, 1), fifth);
    EXPECT_EQ(second->BytesSent.load(), 77u);
    EXPECT_EQ(Text(IdCurrentlyConnected), "2");
}

TEST_F(StatusPanel, SelectedClientMidTransfer)
{
    // Takes row 0, so the client under test is at row 1 and a panel that showed just the first row
    // would fail.
    List("10.0.0.1");
    ConnectionRecord* client = List("192.168.100.200");
    SetRequestLine(client, "GET /films/holiday.mkv HTTP/1.1");
    client->StatusLine = StatusText(Status::Ok);
    client->ConnectTicks = platform::clock::GetTickCount() - 5000;
    // 9999 / 1024 is 9.76 KB and 1536 / 1024 is 1.50 KB; 1536 of 9999 is 15.36 percent, shown as
    // 15.
    client->BytesToSend = 9999;
    client->BytesSent = 1536;
    testing_ui::SelectListEntry(Window(), IdClientList, 1);
    // ShowSelectedClient is not called here: the details have to follow from the selection and the
    // events it leaves.
    testing_ui::ProcessEvents();
    EXPECT_EQ(Text(IdRequestLine), "GET /films/holiday.mkv HTTP/1.1");
    EXPECT_EQ(Text(IdStatusLine), "HTTP/1.1 200 OK");
    // A second may tick over between the stamp and the display, so 6 is accepted too.
    EXPECT_TRUE(Text(IdConnectedTime) == "0:00:05" || Text(IdConnectedTime) == "0:00:06") << Text(IdConnectedTime);
    EXPECT_EQ(Text(IdDataSent), "1.50 KB / 9.76 KB");
    EXPECT_EQ(testing_ui::ProgressPosition(Window(), IdProgress), 15);
    testing_ui::SaveScreenshot(Window(), httpd::test::ScreenshotPath("main-window-transfer"));
}

// A client that sends us a file: its row says "Data Received:" and the same fields
// count what is stored against the announced length; another client, or none,
// brings "Data Sent:" back.
TEST_F(StatusPanel, SelectedClientSendingAFile)
{
    ConnectionRecord* downloading = List("10.0.0.1");
    downloading->BytesToSend = 100;
    downloading->BytesSent = 25;
    ConnectionRecord* sending = List("192.168.100.201");
    SetRequestLine(sending, "PUT /holiday.mkv HTTP/1.1");
    sending->Receiving = true;
    // In units of 1,048,576 bytes, 4,000,000 is 3.81 MB and 3,000,000 is 2.86 MB, which is 75
    // percent.
    sending->BytesToSend = 4'000'000;
    sending->BytesSent = 3'000'000;
    testing_ui::SelectListEntry(Window(), IdClientList, 1);
    testing_ui::ProcessEvents();
    EXPECT_EQ(Text(IdRequestLine), "PUT /holiday.mkv HTTP/1.1");
    EXPECT_EQ(Text(IdDataSentLabel), "Data Received:");
    EXPECT_EQ(Text(IdDataSent), "2.86 MB / 3.81 MB");
    EXPECT_EQ(testing_ui::ProgressPosition(Window(), IdProgress), 75);
    testing_ui::SaveScreenshot(Window(), httpd::test::ScreenshotPath("main-window-data-received"));
    sending->BytesSent = 4'000'000;
    // Changing the record does not redraw anything by itself; this call reads it again.
    ShowSelectedClient();
    EXPECT_EQ(testing_ui::ProgressPosition(Window(), IdProgress), 100);

    testing_ui::SelectListEntry(Window(), IdClientList, 0);
    ShowSelectedClient();
    EXPECT_EQ(Text(IdDataSentLabel), "Data Sent:");
    EXPECT_EQ(testing_ui::ProgressPosition(Window(), IdProgress), 25);
    testing_ui::SelectListEntry(Window(), IdClientList, 1);
    ShowSelectedClient();
    EXPECT_EQ(Text(IdDataSentLabel), "Data Received:");
    // Now the selected row itself goes, so the label must change back without the test selecting
    // another.
    Finish(sending);
    ReapFinishedConnections();
    ShowSelectedClient();
    EXPECT_EQ(Text(IdDataSentLabel), "Data Sent:");
}

TEST_F(StatusPanel, DetailsBeforeTheReplyIsChosen)
{
    ConnectionRecord* client = List("10.0.0.9");
    testing_ui::SelectListEntry(Window(), IdClientList, 0);
    ShowSelectedClient();
    // Not stamped yet: no elapsed time to show.
    EXPECT_EQ(Text(IdConnectedTime), "0:00:00");
    // With a total of zero there is no share to compute, and the bar has to stay at 0.
    EXPECT_EQ(Text(IdDataSent), "0 bytes / 0 bytes");
    SetRequestLine(client, "GET / HTTP/1.1");
    // 90,061,000 ms is 25 h 1 min 1 s: hours run on past 24 instead of turning into days. The
    // check leaves out the seconds, which may move on.
    client->ConnectTicks = platform::clock::GetTickCount() - 90061000; // Across a wrap on a young machine.
    ShowSelectedClient();
    EXPECT_EQ(Text(IdRequestLine), "GET / HTTP/1.1");
    EXPECT_EQ(Text(IdStatusLine), "");
    EXPECT_EQ(Text(IdConnectedTime).substr(0, 6), "25:01:");
    EXPECT_EQ(testing_ui::ProgressPosition(Window(), IdProgress), 0);
}

TEST_F(StatusPanel, SelectedEntryThatFinishesBlanksTheDetails)
{
    ConnectionRecord* client = List("10.0.0.7");
    SetRequestLine(client, "GET /x HTTP/1.1");
    client->StatusLine = StatusText(Status::Ok);
    client->BytesToSend = 100;
    client->BytesSent = 300; // More than announced: the bar is full.
    testing_ui::SelectListEntry(Window(), IdClientList, 0);
    ShowSelectedClient();
    // 300 of 100 would be 300 percent; the position stops at 100.
    EXPECT_EQ(testing_ui::ProgressPosition(Window(), IdProgress), 100);
    Finish(client);
    // Frees the record, so client must not be used from here on.
    ReapFinishedConnections();
    ShowSelectedClient();
    EXPECT_EQ(ui::ListGetSelection(Window(), IdClientList), -1);
    // Without a selection the fields are empty, unlike a selected client with nothing to report,
    // which shows "0:00:00" and "0 bytes / 0 bytes".
    for (int id : { IdRequestLine, IdStatusLine, IdConnectedTime, IdDataSent })
        EXPECT_EQ(Text(id), "") << id;
    EXPECT_EQ(testing_ui::ProgressPosition(Window(), IdProgress), 0);
}

TEST_F(StatusPanel, SessionStatistics)
{
    UpdateSessionStatistics();
    // The throughput covers what was sent since the previous call, so the second call measures an
    // idle stretch from a known total.
    UpdateSessionStatistics();
    EXPECT_EQ(Text(IdTotalDataSent), "0 bytes");
    EXPECT_EQ(Text(IdCurrentThroughput), "0 bytes/s");
    // More than 32 bits can hold; divided by 1,073,741,824 it is 4.66 GB.
    SessionStatistics.TotalDataSent += 5'000'000'000ull;
    UpdateSessionStatistics();
    EXPECT_EQ(Text(IdTotalDataSent), "4.66 GB");
    // The exact rate is left open: it must be above zero and end in "/s".
    EXPECT_NE(Text(IdCurrentThroughput), "0 bytes/s");
    EXPECT_EQ(Text(IdCurrentThroughput).substr(Text(IdCurrentThroughput).size() - 2), "/s");
    // Nothing sent since the last tick.
    UpdateSessionStatistics();
    EXPECT_EQ(Text(IdCurrentThroughput), "0 bytes/s");
}
