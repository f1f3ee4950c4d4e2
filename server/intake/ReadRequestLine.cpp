// ReadRequestLine: the bytes of a line, each stored by the rules of a reader that
// takes one byte per read after its own wait, but taken from the socket a line at
// a time: what has arrived is looked at without being taken, and exactly the bytes
// up to the line's LF are then read. Nothing past the LF leaves the socket, and a
// wait (with the whole time-out) happens only when no byte has arrived, just as a
// byte-by-byte reader would wait.
#include "server/intake/ReadRequestLine.h"

#include "platform/clock/Ticks.h"
#include "platform/net/Sockets.h"
#include "server/intake/HeadLineText.h"
#include "settings/ServerSettings.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace net = platform::net;

namespace {

// How much is looked at in one go: the bytes of a long line beyond it are simply
// looked at in the next go.
constexpr std::size_t PeekSize = 512;

// Milliseconds until the deadline; 0 once it has passed. A deadline is never more
// than 2 x 65,535 s ahead, far less than half the tick count's range.
std::uint32_t UntilDeadline(std::uint32_t deadlineTicks)
{
    const std::uint32_t left = deadlineTicks - platform::clock::GetTickCount();
    return left > 0x7fffffffu ? 0 : left;
}

// Looks at what has arrived, waiting up to the time-out, and not past the head's
// deadline, when nothing has. The count of bytes seen, or 0 when the wait ran out,
// the peer closed or the socket failed.
long PeekArrived(int socket, char* buffer, std::uint64_t timeoutMilliseconds, std::uint32_t deadlineTicks)
{
    long seen = net::PeekWithoutWaiting(socket, buffer, PeekSize);
    if (seen == net::NothingYet) {
        const std::uint64_t wait = std::min<std::uint64_t>(timeoutMilliseconds, UntilDeadline(deadlineTicks));
        if (!net::WaitReadableMilliseconds(socket, wait))
            return 0;
        seen = net::PeekWithoutWaiting(socket, buffer, PeekSize);
    }
    return seen > 0 ? seen : 0;
}

}

std::uint64_t FirstHeadWait(const HeadLimits& limits)
{
    const std::uint64_t timeoutMilliseconds = std::uint64_t { ReadSocketTimeout() } * 1000;
    return std::min<std::uint64_t>(timeoutMilliseconds, UntilDeadline(limits.DeadlineTicks));
}

bool WaitForHeadBytes(int socket, const HeadLimits& limits, std::uint32_t waitedMilliseconds)
{
    const std::uint64_t wait = FirstHeadWait(limits);
    // A wait that has run out still looks once.
    return net::WaitReadableMilliseconds(socket, wait > waitedMilliseconds ? wait - waitedMilliseconds : 0);
}

HeadLimits StartHeadLimits()
{
    const std::uint32_t timeoutMilliseconds = std::uint32_t { ReadSocketTimeout() } * 1000;
    return HeadLimits { platform::clock::GetTickCount() + 2 * timeoutMilliseconds, LongestHead };
}

LineOutcome ReadRequestLine(int socket, char* buffer, std::uint16_t capacity, HeadLimits& limits, bool* cut)
{
    HeadLineText line { buffer, capacity };
    const LineOutcome outcome = ContinueRequestLine(socket, line, limits);
    if (outcome == LineOutcome::Complete && cut)
        *cut = line.TextCut;
    return outcome;
}

LineOutcome ContinueRequestLine(int socket, HeadLineText& line, HeadLimits& limits)
{
    const std::uint64_t timeoutMilliseconds = std::uint64_t { ReadSocketTimeout() } * 1000;
    char arrived[PeekSize];
    for (;;) {
        const long seen = PeekArrived(socket, arrived, timeoutMilliseconds, limits.DeadlineTicks);
        if (seen == 0)
            return LineOutcome::Stalled;
        const void* lineEnd = std::memchr(arrived, '\n', static_cast<std::size_t>(seen));
        const std::size_t take = lineEnd ? static_cast<std::size_t>(static_cast<const char*>(lineEnd) - arrived) + 1
                                         : static_cast<std::size_t>(seen);
        if (take > limits.BytesLeft)
            return LineOutcome::HeadTooLong;
        limits.BytesLeft -= take;
        // Exactly the bytes looked at: they are all there, so this does not wait.
        if (net::Receive(socket, arrived, take) != static_cast<long>(take))
            return LineOutcome::Stalled;
        for (std::size_t i = 0; i < take; ++i) {
            if (arrived[i] != '\n') {
                line.Take(arrived[i]);
                continue;
            }
            line.End();
            return LineOutcome::Complete;
        }
    }
}
