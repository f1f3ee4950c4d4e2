// The session's four counters.
//
// DESIGN: ConnectionCounter is raised by the listener alone, CurrentlyConnected by
// the listener and lowered by the UI thread; both count modulo 65536 and every
// change is one atomic step. TotalDataSent grows on every connection thread with
// atomic additions, so no addition is lost. TotalAtLastTick belongs to the UI
// thread alone.
#pragma once

#include <atomic>
#include <cstdint>

struct SessionStatisticsRecord {
    std::atomic<std::uint16_t> ConnectionCounter;
    std::atomic<std::uint16_t> CurrentlyConnected;
    std::atomic<std::uint64_t> TotalDataSent; // Body bytes sent by all connections.
    std::uint64_t TotalAtLastTick; // TotalDataSent at the previous timer step.
};

extern SessionStatisticsRecord SessionStatistics;
