// The millisecond tick count.
#pragma once

#include <cstdint>

namespace platform::clock {

// Milliseconds from CLOCK_MONOTONIC, 32-bit, wrapping to 0 after 2^32.
std::uint32_t GetTickCount();

}
