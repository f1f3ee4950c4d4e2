// The short texts of the status panel: sizes, elapsed times and the progress share.
#pragma once

#include <cstddef>
#include <cstdint>

// Longest text FormatSize writes below 10^15 bytes, without its terminator.
constexpr std::size_t FormattedSizeLength = 9;

// Writes the size as "999 bytes", "9.76 KB", "97.7 KB", "977 KB", then MB, GB and TB
// in the same pattern, rounded to the nearest shown digit with halves going up, and
// a terminator. destination must hold at least 16 bytes.
void FormatSize(char* destination, std::uint64_t size);

// Writes milliseconds as hours:minutes:seconds ("%d:%.2d:%.2d"); 16 bytes suffice.
void FormatElapsedTime(char* destination, std::uint32_t milliseconds);

// The share of toSend that sent is, in whole percent: 0 when toSend is 0, above 100
// when more was sent than announced. Exact for every pair of 64-bit values.
int ProgressPercent(std::uint64_t sent, std::uint64_t toSend);

// Bytes per second from the growth over the milliseconds that really passed (timers
// run late under load); an interval of 0 counts as 1 ms.
std::uint64_t ThroughputPerSecond(std::uint64_t growth, std::uint32_t elapsedMilliseconds);
