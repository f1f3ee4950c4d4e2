// TakeRequest: the head read with one read where it has arrived, else a line at a time.
#include "server/intake/RequestIntake.h"

#include "platform/clock/Ticks.h"
#include "platform/net/Sockets.h"
#include "server/intake/ClassifyHeadLine.h"
#include "server/intake/HeadLineText.h"
#include "server/intake/ReadRequestLine.h"
#include "server/intake/Request.h"
#include "server/session/ConnectionRecord.h"
#include "settings/ServerSettings.h"

#include <cstring>
#include <string_view>

namespace {

// How much of an arrived head is read in one go: a few hundred bytes are usual; the
// rest of a longer head is read a line at a time.
constexpr std::size_t ArrivedHeadRead = 8 * 1024;

enum class ArrivedHead {
    Taken,
    Partial, // The head goes on past the bytes read: its unfinished line is in line.
    Stalled, // Nothing came within the time-out, or the peer closed.
};

// Sorts bytes read from the head into request a line at a time, as the line reader
// would, up to the line whose text is empty (one that begins with LF, CR or NUL),
// which ends the head. What follows that line is a body or belongs to no request
// this server reads, since its reply ends the connection.
ArrivedHead SortArrivedBytes(
    ConnectionRecord* record, const char* bytes, std::size_t count, HeadLineText& line, Request& request)
{
    for (std::size_t at = 0; at < count; ++at) {
        if (bytes[at] != '\n') {
            line.Take(bytes[at]);
            continue;
        }
        line.End();
        if (line.Buffer[0] == '\0')
            return ArrivedHead::Taken;
        ClassifyHeadLine(record, line.Buffer, line.TextCut ? LineLength::Cut : LineLength::Whole, request);
        line = HeadLineText { line.Buffer, line.Capacity };
    }
    return ArrivedHead::Partial;
}

// The first read of the head: one that waits by itself on a socket whose receive
// time-out the first wait covers, and then waits on for the rest of that wait; else
// one that does not wait, and waits only when no byte has arrived yet.
long ReceiveFirstBytes(int socket, char* head, std::size_t size, const HeadLimits& limits, std::uint32_t receiveTimeout)
{
    std::uint32_t waited = 0;
    long received = platform::net::NothingYet;
    if (receiveTimeout != 0 && receiveTimeout <= FirstHeadWait(limits)) {
        const std::uint32_t started = platform::clock::GetTickCount();
        received = platform::net::ReceiveWithinTimeout(socket, head, size);
        waited = platform::clock::GetTickCount() - started;
    } else {
        received = platform::net::ReceiveWithoutWaiting(socket, head, size);
    }
    if (received != platform::net::NothingYet)
        return received;
    if (!WaitForHeadBytes(socket, limits, waited))
        return 0;
    return platform::net::Receive(socket, head, size);
}

// The length of the head at the start of data, up to and with the line whose text
// is empty (one that begins with LF, CR or NUL); all of data when no such line is
// there, since every byte of it is then the head's.
std::size_t HeadBytesIn(const char* data, std::size_t length)
{
    for (std::size_t start = 0; start < length;) {
        const void* found = std::memchr(data + start, '\n', length - start);
        if (!found)
            return length;
        const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(found) - data) + 1;
        if (data[start] == '\n' || data[start] == '\r' || data[start] == '\0')
            return end;
        start = end;
    }
    return length;
}

// The first bytes of a head that a body may follow: looked at first, then only the
// head's own are taken, so that the body's first bytes stay in the socket for the
// body's reader.
long ReceiveFirstHeadBytesOnly(int socket, char* head, std::size_t size, const HeadLimits& limits)
{
    long seen = platform::net::PeekWithoutWaiting(socket, head, size);
    if (seen == platform::net::NothingYet) {
        if (!WaitForHeadBytes(socket, limits))
            return 0;
        seen = platform::net::PeekWithoutWaiting(socket, head, size);
    }
    if (seen <= 0)
        return seen == platform::net::NothingYet ? 0 : seen;
    const std::size_t take = HeadBytesIn(head, static_cast<std::size_t>(seen));
    return platform::net::Receive(socket, head, take) == static_cast<long>(take) ? static_cast<long>(take) : -1;
}

// The common case: the whole head arrives together, so it is taken with one read
// (ReceiveFirstBytes), or with one look and one read while a body may follow it.
ArrivedHead TakeArrivedHead(ConnectionRecord* record, int socket, Request& request, HeadLimits& limits,
    HeadLineText& line, std::uint32_t receiveTimeout)
{
    char head[ArrivedHeadRead];
    const long received = request.TakesBodies ? ReceiveFirstHeadBytesOnly(socket, head, sizeof head, limits)
                                              : ReceiveFirstBytes(socket, head, sizeof head, limits, receiveTimeout);
    if (received <= 0)
        return ArrivedHead::Stalled; // Closed, or failed: as the line reader finds it.
    // Far below the head's limit, which the line reader keeps for the rest.
    limits.BytesLeft -= static_cast<std::size_t>(received);
    return SortArrivedBytes(record, head, static_cast<std::size_t>(received), line, request);
}

// A head that arrives in pieces: a line at a time, each wait under the time-out
// and the whole head under its limits, beginning with the line already begun.
HeadOutcome TakeHeadByLines(
    ConnectionRecord* record, int socket, Request& request, HeadLimits& limits, HeadLineText& line)
{
    for (;;) {
        const LineOutcome outcome = ContinueRequestLine(socket, line, limits);
        if (outcome != LineOutcome::Complete) {
            // A head that never ends in time is a stall; one that is too long, no
            // request this server reads.
            return outcome == LineOutcome::Stalled ? HeadOutcome::Stalled : HeadOutcome::NoRequest;
        }
        if (line.Buffer[0] == '\0')
            return HeadOutcome::Taken; // The empty line ends the head.
        ClassifyHeadLine(record, line.Buffer, line.TextCut ? LineLength::Cut : LineLength::Whole, request);
        line = HeadLineText { line.Buffer, line.Capacity };
    }
}

}

HeadOutcome TakeRequest(ConnectionRecord* record, Request& request, HeadReading reading, std::uint32_t receiveTimeout)
{
    const int socket = record->Socket.load(std::memory_order_relaxed);
    request.TakesBodies = ReadEnableReceive();
    HeadLimits limits = StartHeadLimits();
    char lineBuffer[HeadLineCapacity];
    HeadLineText line { lineBuffer, sizeof lineBuffer };
    const ArrivedHead arrived = reading == HeadReading::WholeWhenArrived
        ? TakeArrivedHead(record, socket, request, limits, line, receiveTimeout)
        : ArrivedHead::Partial;
    if (arrived == ArrivedHead::Stalled)
        return HeadOutcome::Stalled;
    if (arrived == ArrivedHead::Partial) {
        const HeadOutcome byLines = TakeHeadByLines(record, socket, request, limits, line);
        if (byLines != HeadOutcome::Taken)
            return byLines;
    }
    if (request.Method == RequestMethod::None)
        return HeadOutcome::NoRequest;
    if (request.LineTooLong)
        return HeadOutcome::LineTooLong;
    return HeadOutcome::Taken;
}
