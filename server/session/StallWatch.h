// The rule that ends a reply whose client takes nothing more: no byte newly
// acknowledged for four socket time-outs, whether the client stopped reading or
// vanished without a word. Progress is what the client acknowledges, so a client
// that keeps receiving, however slowly, is never cut.
#pragma once

#include "platform/net/Sockets.h"

#include <cstdint>

// How long a send waits for room before it looks at the client's progress again.
// The listening socket gives it to every connection as its send time-out.
constexpr std::uint32_t ProgressLookInterval = 100; // Milliseconds.

// Four times SocketTimeout seconds, and 4 s for a time-out below one second.
std::uint32_t StallLimitMilliseconds(std::uint16_t socketTimeout);

struct StallWatch {
    std::uint32_t LimitMilliseconds;
    std::uint64_t Acknowledged; // The most the client had acknowledged when last looked at.
    std::uint32_t ProgressTicks; // Tick count when that last grew.
};

// A watch from now, with the limit of the socket time-out in the settings.
// Connection thread, when its reply starts.
StallWatch StartStallWatch();

// Takes in the client's progress, handed the bytes sent on the connection so far;
// false once nothing new has been acknowledged for the limit while bytes waited
// for the client. Time in which the client had everything it was handed (the
// server itself was busy, say reading files for a checksum) is no stall, and
// progress the system cannot tell counts as progress.
bool KeepsProgressing(StallWatch& watch, const platform::net::PeerProgress& progress, std::uint64_t handed);
