// Measures the UI thread's cost of one status timer step (reap, selected client,
// statistics, the share panel's look when due) with 1,000 listed clients: with every
// client still connected, and with all 1,000 finishing between two steps. Also the
// cost of the events that follow a step (the list's refresh and the repaint) and of
// one look at the network and the shared folder. Prints medians and the 99th
// percentile.
// Usage: timer_tick_cost
#include "app/ClientList.h"
#include "app/SharePanel.h"
#include "app/StatusPanel.h"
#include "platform/clock/Ticks.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "resources/ResourceIds.h"
#include "server/replies/StatusLineTable.h"
#include "server/session/ConnectionRecord.h"
#include "server/session/SessionStatistics.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/system/RunningServer.h"
#include "tests/support/ui/EventPump.h"
#include "tests/support/ui/UserInput.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace ui = platform::ui;
namespace gui = httpd::test::gui;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int Clients = 1000;
constexpr int Ticks = 200;

void ListClients(ui::Dialog* window, std::vector<ConnectionRecord*>& records, int count)
{
    for (int i = 0; i < count; ++i) {
        auto* record = new ConnectionRecord();
        record->Socket = 1 << 20; // Still connected.
        std::snprintf(record->ClientAddress, sizeof record->ClientAddress, "10.0.%u.%u",
            static_cast<unsigned>(i / 250 % 256), static_cast<unsigned>(i % 250));
        SetRequestLine(record, "GET /films/holiday.mkv HTTP/1.1");
        record->StatusLine = StatusText(Status::Ok);
        record->ConnectTicks = platform::clock::GetTickCount();
        record->BytesToSend = 1'000'000'000;
        record->BytesSent = 123'456'789;
        int index = ui::ListAddString(window, IdClientList, record->ClientAddress);
        ui::ListSetItemData(window, IdClientList, index, record);
        ++SessionStatistics.CurrentlyConnected;
        records.push_back(record);
    }
}

double Micros(Clock::duration duration)
{
    return std::chrono::duration<double, std::micro>(duration).count();
}

void Report(const char* what, std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    std::printf("%-52s median %8.1f us   p99 %8.1f us\n", what, samples[samples.size() / 2],
        samples[samples.size() * 99 / 100]);
}

void TimerStep()
{
    ReapFinishedConnections();
    ShowSelectedClient();
    UpdateSessionStatistics();
    LookAgainWhenDue();
}

}

int main(int argc, char** argv)
{
    httpd::test::UsePrivateUserFolders();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ui::InitializeControls(argc, argv);
    httpd::test::TempFolder root("tick");
    httpd::test::RunningServer server(httpd::test::TestSettings(root.Path()));
    ui::Dialog* window = server.Window();

    std::vector<ConnectionRecord*> records;
    ListClients(window, records, Clients);
    gui::SelectListEntry(window, IdClientList, Clients / 2);
    gui::ProcessEvents();

    std::vector<double> steps, events;
    for (int tick = 0; tick < Ticks; ++tick) {
        SessionStatistics.TotalDataSent += 65536;
        auto started = Clock::now();
        TimerStep();
        auto stepped = Clock::now();
        steps.push_back(Micros(stepped - started));
        // The list's refresh and the repaint come when their timers are due.
        std::this_thread::sleep_for(std::chrono::milliseconds(45));
        auto waited = Clock::now();
        gui::ProcessEvents();
        events.push_back(Micros(Clock::now() - waited));
    }
    Report("timer step, 1000 clients connected", steps);
    Report("refresh and repaint that follow it", events);

    std::vector<double> reaps;
    for (int round = 0; round < 20; ++round) {
        for (ConnectionRecord* record : records)
            record->Socket = FinishedSocket;
        records.clear();
        auto started = Clock::now();
        TimerStep();
        reaps.push_back(Micros(Clock::now() - started));
        gui::ProcessEvents();
        ListClients(window, records, Clients);
        gui::ProcessEvents();
    }
    Report("timer step, all 1000 clients finished since the last", reaps);

    // The look at the network, the published name and the folder, which one step in
    // every few makes.
    std::vector<double> looks;
    for (int round = 0; round < 50; ++round) {
        auto started = Clock::now();
        ShowSharePanel();
        looks.push_back(Micros(Clock::now() - started));
        gui::ProcessEvents();
    }
    Report("look at the network and the shared folder", looks);
    for (ConnectionRecord* record : records)
        record->Socket = FinishedSocket;
    TimerStep();
    return 0;
}
