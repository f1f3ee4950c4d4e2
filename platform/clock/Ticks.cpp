// The 32-bit millisecond tick count.
#include "platform/clock/Ticks.h"

#include <ctime>

namespace platform::clock {

std::uint32_t GetTickCount()
{
    // CLOCK_MONOTONIC, not the wall clock: a changed system time must not make
    // connections look older or younger than they are.
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::uint64_t milliseconds
        = static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
    // The count wraps to 0 after 2^32 ms (49.7 days); callers subtract modulo 2^32.
    return static_cast<std::uint32_t>(milliseconds);
}

}
