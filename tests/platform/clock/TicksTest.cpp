// GetTickCount: milliseconds of the monotonic clock, cut to 32 bits.
#include "platform/clock/Ticks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace {

std::uint64_t MonotonicMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

}

// The count lies between two readings of the monotonic clock taken around it, in
// 32-bit arithmetic, so that a wrap between the readings is no failure.
TEST(GetTickCount, IsTheMonotonicMillisecondCountModulo32Bits)
{
    for (int sample = 0; sample < 100; ++sample) {
        std::uint64_t before = MonotonicMilliseconds();
        std::uint32_t ticks = platform::clock::GetTickCount();
        std::uint64_t after = MonotonicMilliseconds();
        SCOPED_TRACE(sample);
        ASSERT_LE(static_cast<std::uint32_t>(ticks - static_cast<std::uint32_t>(before)),
            static_cast<std::uint32_t>(after - before));
    }
}

TEST(GetTickCount, AdvancesByAtLeastTheTimeSlept)
{
    std::uint32_t first = platform::clock::GetTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::uint32_t second = platform::clock::GetTickCount();
    EXPECT_GE(static_cast<std::uint32_t>(second - first), 25u);
}
