// The status panel that the main window's 500 ms timer refreshes, after the client
// list has reaped its finished entries (ClientList.h). UI thread only.
#pragma once

#include <cstdint>

// How often the main window's timer steps, and the panel with it.
constexpr std::uint32_t StatusTimerPeriod = 500; // Milliseconds.

// Shows the selected client's request line, status, time connected, data sent (or,
// for a client that sends a file, data received) and progress, or blanks them when
// nothing is selected.
void ShowSelectedClient();

// Shows Total Data Sent and the current throughput in bytes per second.
void UpdateSessionStatistics();
