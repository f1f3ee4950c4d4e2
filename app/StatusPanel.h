// The status panel that the main window's 500 ms timer refreshes. UI thread only.
#pragma once

// Frees the record of every listed connection that has finished, removes its
// entry and lowers CurrentlyConnected for each; running entries keep their order.
void ReapFinishedConnections();

// Shows the selected client's request line, status, time connected, data sent and
// progress, or blanks them when nothing is selected.
void ShowSelectedClient();

// Shows Total Data Sent and the current throughput in bytes per second.
void UpdateSessionStatistics();
