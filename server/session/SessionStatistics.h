// The session's four counters.
//
// DESIGN: ConnectionCounter and CurrentlyConnected change on the UI thread only:
// both are raised as admitted connections are listed (the window's notice queue)
// and CurrentlyConnected is lowered as finished ones are reaped; they count modulo
// 65536, and are atomic so that any thread may read them. TotalDataSent grows on
// every connection thread with atomic additions, so no addition is lost.
// TotalAtLastTick belongs to the UI thread alone.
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
