// StallWatch.
#include "server/session/StallWatch.h"

#include "platform/clock/Ticks.h"
#include "settings/ServerSettings.h"

#include <algorithm>

namespace {

constexpr std::uint32_t TimeoutsPerLimit = 4;

}

std::uint32_t StallLimitMilliseconds(std::uint16_t socketTimeout)
{
    // A time-out of 30 gives 4 * 1000 * 30 = 120000 ms; even 65535 stays within 32 bits.
    return TimeoutsPerLimit * 1000 * std::max<std::uint32_t>(socketTimeout, 1);
}

StallWatch StartStallWatch()
{
    return StallWatch { StallLimitMilliseconds(ReadSocketTimeout()), 0, platform::clock::GetTickCount() };
}

bool KeepsProgressing(StallWatch& watch, const platform::net::PeerProgress& progress, std::uint64_t handed)
{
    const std::uint32_t now = platform::clock::GetTickCount();
    // With 5000 handed and 3000 acknowledged both before and now, the clock runs on; at 3001 or
    // 5000 it restarts.
    if (!progress.Known || progress.Acknowledged > watch.Acknowledged || progress.Acknowledged >= handed) {
        // The maximum is kept, so a lower reading cannot make old bytes count as new progress
        // later.
        watch.Acknowledged = std::max(watch.Acknowledged, progress.Acknowledged);
        watch.ProgressTicks = now;
        return true;
    }
    // Unsigned difference: right across the tick count's wrap.
    return now - watch.ProgressTicks < watch.LimitMilliseconds;
}
