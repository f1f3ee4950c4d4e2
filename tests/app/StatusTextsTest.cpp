// The status panel's texts: sizes, elapsed times, progress and throughput.
#include "app/StatusTexts.h"

#include <gtest/gtest.h>

#include <cstring>

// Checks the panel's pure text and number functions against fixed results, with no window or
// server. Tables cover sizes, elapsed times and percentages, and a list of single checks covers
// throughput. The rows sit mostly at the edges: unit changes, rounding, zero divisors and the
// largest integers.
TEST(FormatSize, Table)
{
    // The count of decimal digits picks the unit and the decimals, while the value is divided by
    // powers of 1024. So 9999 gives "9.76 KB" but 10000 gives "9.8 KB", and 1000 is already "0.98
    // KB".
    const std::pair<std::uint64_t, const char*> cases[] = {
        { 0, "0 bytes" },
        { 999, "999 bytes" },
        { 1000, "0.98 KB" },
        { 1024, "1.00 KB" },
        { 1152, "1.13 KB" }, // 1.125: a half goes up.
        { 9999, "9.76 KB" },
        { 10000, "9.8 KB" },
        { 10496, "10.3 KB" }, // 10.25
        { 99999, "97.7 KB" },
        { 100000, "98 KB" },
        { 102912, "101 KB" }, // 100.5
        { 999999, "977 KB" },
        { 1048576, "1.00 MB" },
        { 10000000, "9.5 MB" },
        { 100000000, "95 MB" },
        { 999999999, "954 MB" },
        { 1000000000, "0.93 GB" },
        { 4294967295, "4.00 GB" },
        { 4294967296, "4.00 GB" },
        { 9999999999, "9.31 GB" },
        { 10000000000, "9.3 GB" },
        { 100000000000, "93 GB" },
        { 999999999999, "931 GB" },
        { 1000000000000, "0.91 TB" },
        { 10000000000000, "9.1 TB" },
        { 100000000000000, "91 TB" },
        { 999999999999999, "909 TB" },
    };
    for (const auto& [size, text] : cases) {
        SCOPED_TRACE(size);
        char buffer[16];
        FormatSize(buffer, size);
        EXPECT_STREQ(buffer, text);
        EXPECT_LE(std::strlen(buffer), FormattedSizeLength);
    }
    // 2^64 / 2^40 is 16,777,216; there is no unit above TB, so the number just grows.
    char largest[16];
    FormatSize(largest, UINT64_MAX);
    EXPECT_STREQ(largest, "16777216 TB");
}

TEST(FormatElapsedTime, Table)
{
    // Part seconds are dropped, and hours run on without turning into days: UINT32_MAX is
    // 4,294,967 whole seconds, or 1193:02:47.
    const std::pair<std::uint32_t, const char*> cases[] = {
        { 0, "0:00:00" },
        { 5000, "0:00:05" },
        { 59999, "0:00:59" },
        { 60000, "0:01:00" },
        { 3600000, "1:00:00" },
        { 6000000, "1:40:00" },
        { 90061000, "25:01:01" },
        { UINT32_MAX, "1193:02:47" },
    };
    for (const auto& [milliseconds, text] : cases) {
        SCOPED_TRACE(milliseconds);
        char buffer[16];
        FormatElapsedTime(buffer, milliseconds);
        EXPECT_STREQ(buffer, text);
    }
}

TEST(ProgressPercent, Table)
{
    struct Case {
        std::uint64_t Sent, ToSend;
        int Percent;
    };
    // Percentages are cut, not rounded, so 100 appears only once everything is sent. A zero total
    // gives 0, and results too big for an int stop at INT32_MAX. The rows near UINT64_MAX would go
    // wrong if Sent were simply multiplied by 100 in 64 bits.
    const Case cases[] = {
        { 512, 1024, 50 },
        { 1023, 1024, 99 },
        { 1024, 1024, 100 },
        { 50000000, 100000000, 50 },
        { 4294967295, 4294967295, 100 },
        { 0, 0, 0 },
        { 10, 0, 0 },
        { 3000, 1000, 300 }, // More than announced: the bar stays full.
        { UINT64_MAX - 1, UINT64_MAX, 99 },
        { UINT64_MAX / 2, UINT64_MAX, 49 },
        { UINT64_MAX, 1, INT32_MAX },
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(testing::Message() << entry.Sent << " of " << entry.ToSend);
        EXPECT_EQ(ProgressPercent(entry.Sent, entry.ToSend), entry.Percent);
    }
}

TEST(ThroughputPerSecond, ScalesByTheTimeThatPassed)
{
    EXPECT_EQ(ThroughputPerSecond(1'000'000, 500), 2'000'000u);
    EXPECT_EQ(ThroughputPerSecond(1'000'000, 1000), 1'000'000u);
    // 1,000,000 * 1000 / 750 is 1,333,333.3, cut to a whole number.
    EXPECT_EQ(ThroughputPerSecond(1'000'000, 750), 1'333'333u);
    EXPECT_EQ(ThroughputPerSecond(0, 500), 0u);
    // An interval of zero counts as one millisecond, which avoids dividing by zero: 7 * 1000 is
    // 7000.
    EXPECT_EQ(ThroughputPerSecond(7, 0), 7000u);
    // A rate past 64 bits stays at the maximum instead of wrapping.
    EXPECT_EQ(ThroughputPerSecond(UINT64_MAX, 1), UINT64_MAX);
}
