// The stall rule's arithmetic: the limit from the time-out, and when a watch says
// that the client takes nothing more.
#include "server/session/StallWatch.h"
#include "platform/clock/Ticks.h"
#include "settings/ServerSettings.h"

#include <gtest/gtest.h>

namespace {

struct LimitCase {
    std::uint16_t SocketTimeout;
    std::uint32_t Milliseconds;
};

struct WatchCase {
    const char* Name;
    bool Known;
    std::uint64_t Acknowledged; // The watch last saw 1,000.
    std::uint64_t Handed;
    std::uint32_t QuietFor; // Milliseconds since the watch last saw progress.
    bool KeepsProgressing;
};

constexpr std::uint32_t Limit = 4000;

const WatchCase WatchCases[] = {
    { "NewBytesAcknowledged", true, 1001, 5000, Limit + 1000, true },
    { "QuietWithinTheLimit", true, 1000, 5000, Limit - 1000, true },
    { "QuietPastTheLimitWithBytesWaiting", true, 1000, 5000, Limit + 1000, false },
    { "QuietPastTheLimitWithNothingWaiting", true, 1000, 1000, Limit + 1000, true },
    { "SystemCannotTell", false, 0, 5000, Limit + 1000, true },
};

}

TEST(StallLimitMilliseconds, IsFourTimeoutsAndFourSecondsAtLeast)
{
    const LimitCase cases[] = { { 0, 4000 }, { 1, 4000 }, { 15, 60000 }, { 65535, 262140000 } };
    for (const LimitCase& entry : cases) {
        SCOPED_TRACE(entry.SocketTimeout);
        EXPECT_EQ(StallLimitMilliseconds(entry.SocketTimeout), entry.Milliseconds);
    }
}

// A reply's watch takes its limit from the time-out in force when the reply starts.
TEST(StartStallWatch, TakesTheLimitOfTheSocketTimeoutSetting)
{
    const ServerSettingsRecord before = ReadServerSettings();
    const LimitCase cases[] = { { 2, 8000 }, { 15, 60000 } };
    for (const LimitCase& entry : cases) {
        SCOPED_TRACE(entry.SocketTimeout);
        ServerSettingsRecord settings = before;
        settings.SocketTimeout = entry.SocketTimeout;
        ReplaceServerSettings(settings);
        EXPECT_EQ(StartStallWatch().LimitMilliseconds, entry.Milliseconds);
    }
    ReplaceServerSettings(before);
}

TEST(KeepsProgressing, GoesByWhatTheClientAcknowledgesWhileBytesWait)
{
    for (const WatchCase& entry : WatchCases) {
        SCOPED_TRACE(entry.Name);
        const std::uint32_t now = platform::clock::GetTickCount();
        StallWatch watch { Limit, 1000, now - entry.QuietFor };
        const platform::net::PeerProgress progress { entry.Known, false, entry.Acknowledged };
        EXPECT_EQ(KeepsProgressing(watch, progress, entry.Handed), entry.KeepsProgressing);
        // Progress, or nothing left to wait for, starts the quiet time afresh.
        if (entry.KeepsProgressing && entry.QuietFor > Limit) {
            EXPECT_LT(platform::clock::GetTickCount() - watch.ProgressTicks, Limit);
        }
    }
}
