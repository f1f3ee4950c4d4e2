// ShowSelectedClient and UpdateSessionStatistics.
#include "app/StatusPanel.h"

#include "app/ClientList.h"
#include "app/MainWindow.h"
#include "app/StatusTexts.h"
#include "platform/clock/Ticks.h"
#include "platform/ui/Controls.h"
#include "resources/ResourceIds.h"
#include "server/session/ConnectionRecord.h"
#include "server/session/SessionStatistics.h"
#include "server/text/DisplayText.h"

#include <cstring>

using namespace platform::ui;

namespace {

// Means nothing until HadTick is true; 0 cannot serve as that mark, since a tick count may be 0.
std::uint32_t LastTickTime;
bool HadTick;

constexpr char DataSentLabel[] = "Data Sent:";
constexpr char DataReceivedLabel[] = "Data Received:";

void BlankSelectedClient(Dialog* window)
{
    SetItemText(window, IdRequestLine, "");
    SetItemText(window, IdStatusLine, "");
    SetItemText(window, IdConnectedTime, "");
    SetItemText(window, IdDataSentLabel, DataSentLabel);
    SetItemText(window, IdDataSent, "");
    SetProgressPosition(window, IdProgress, 0);
}

}

void ShowSelectedClient()
{
    Dialog* window = MainWindowHandle.load(std::memory_order_relaxed);
    if (!window)
        return;
    ConnectionRecord* record = SelectedConnection();
    if (!record) {
        BlankSelectedClient(window);
        return;
    }
    // The client's own bytes: shown safe, never as control characters.
    SetItemText(window, IdRequestLine, DisplayText(CopyRequestLine(record).data()).c_str());
    SetItemText(window, IdStatusLine, record->StatusLine.load(std::memory_order_relaxed));

    char text[64];
    std::uint32_t connectTicks = record->ConnectTicks.load(std::memory_order_relaxed);
    // Before the thread has stamped the record, the tick count itself is no
    // elapsed time; show none.
    FormatElapsedTime(text, connectTicks == 0 ? 0 : platform::clock::GetTickCount() - connectTicks);
    SetItemText(window, IdConnectedTime, text);

    // A client that sends us a file: the same fields count the bytes stored
    // against the announced length.
    const bool receiving = record->Receiving.load(std::memory_order_relaxed);
    SetItemText(window, IdDataSentLabel, receiving ? DataReceivedLabel : DataSentLabel);
    std::uint64_t sent = record->BytesSent.load(std::memory_order_relaxed);
    std::uint64_t toSend = record->BytesToSend.load(std::memory_order_relaxed);
    FormatSize(text, sent);
    std::strcat(text, " / ");
    FormatSize(text + std::strlen(text), toSend);
    SetItemText(window, IdDataSent, text);
    SetProgressPosition(window, IdProgress, ProgressPercent(sent, toSend));
}

void UpdateSessionStatistics()
{
    Dialog* window = MainWindowHandle.load(std::memory_order_relaxed);
    if (!window)
        return;
    char text[64];
    std::uint64_t total = SessionStatistics.TotalDataSent.load(std::memory_order_relaxed);
    FormatSize(text, total);
    SetItemText(window, IdTotalDataSent, text);

    // The total shown is also the one kept, so bytes added after the load count in the next step,
    // and none twice.
    std::uint64_t growth = total - SessionStatistics.TotalAtLastTick;
    SessionStatistics.TotalAtLastTick = total;
    // Timers run late under load: scale by the time that really passed.
    std::uint32_t now = platform::clock::GetTickCount();
    // Growth of 65,536 bytes in 640 ms gives 102,400 a second, shown as "100 KB/s". The unsigned
    // subtraction stays right when the tick count wraps past 0.
    std::uint32_t elapsed = HadTick ? now - LastTickTime : StatusTimerPeriod; // The first has no earlier one.
    LastTickTime = now;
    HadTick = true;
    FormatSize(text, ThroughputPerSecond(growth, elapsed));
    std::strcat(text, "/s");
    SetItemText(window, IdCurrentThroughput, text);
}
