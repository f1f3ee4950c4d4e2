// SendBody. The kernel takes up to several MiB of a body into a connection's send
// buffer at once, so counting what was handed to it would show a slow client as
// having received megabytes it has not. A large body is therefore counted from the
// bytes the client has acknowledged, looked at after every block and, while the
// client is slow, every 100 ms: the body goes out without waits, and the thread
// waits for room itself, for at most that long, so that it sees progress that the
// kernel would only report once half of a large buffer has drained.
#include "server/SendBody.h"

#include "platform/files/Files.h"
#include "platform/net/Sockets.h"
#include "server/ConnectionRecord.h"
#include "server/SessionStatistics.h"

#include <algorithm>

namespace files = platform::files;
namespace net = platform::net;

namespace {

// Large enough that sendfile runs near what the machine can carry; nothing outside
// the server can tell the block size.
constexpr std::size_t BlockSize = 64 * 1024;
// How often a slow client's progress is looked at.
constexpr std::uint32_t ProgressInterval = 100; // Milliseconds.

// What has been counted of the body so far, in the record and in the total.
struct BodyCount {
    ConnectionRecord* Record;
    std::uint64_t Counted = 0;

    void CountUpTo(std::uint64_t received)
    {
        if (received <= Counted)
            return;
        const std::uint64_t growth = received - Counted;
        Counted = received;
        Record->BytesSent.fetch_add(growth, std::memory_order_relaxed);
        SessionStatistics.TotalDataSent.fetch_add(growth, std::memory_order_relaxed);
    }
};

// Counts what the client has received of the bytes handed so far; false when the
// connection has been lost.
bool CountReceived(BodyCount& count, int socket, std::size_t headLength, std::uint64_t handed)
{
    const net::PeerProgress progress = net::ReadPeerProgress(socket);
    if (!progress.Known) {
        count.CountUpTo(handed); // The system cannot tell: as handed, as before.
        return true;
    }
    const std::uint64_t body = progress.Acknowledged > headLength ? progress.Acknowledged - headLength : 0;
    count.CountUpTo(std::min(body, handed));
    return !progress.Lost;
}

// Waits until the client has received every byte handed, or the connection is lost.
bool WaitUntilReceived(BodyCount& count, int socket, std::size_t headLength, std::uint64_t handed)
{
    // Short waits first: on a fast network the last bytes arrive in a moment.
    for (std::uint32_t wait = 1;; wait = std::min(wait * 2, ProgressInterval)) {
        if (!CountReceived(count, socket, headLength, handed))
            return false;
        if (count.Counted >= handed)
            return true;
        net::WaitUnlessFailed(socket, wait);
    }
}

bool SendCountedAsHanded(BodyCount& count, int file, int socket, std::uint64_t length)
{
    for (std::uint64_t sent = 0; sent < length;) {
        const auto blockSize = static_cast<std::size_t>(std::min<std::uint64_t>(BlockSize, length - sent));
        const files::BlockOutcome block = files::SendFileBlock(file, socket, blockSize);
        if (block.SendFailed)
            return false;
        if (block.Bytes == 0)
            return true; // The end of the file, or a failed read, ends the body.
        sent += block.Bytes;
        count.CountUpTo(sent);
    }
    return true;
}

bool SendCountedAsReceived(BodyCount& count, int file, int socket, std::uint64_t length, std::size_t headLength)
{
    net::SetWaiting(socket, false);
    std::uint64_t sent = 0;
    while (sent < length) {
        const auto blockSize = static_cast<std::size_t>(std::min<std::uint64_t>(BlockSize, length - sent));
        const files::BlockOutcome block = files::SendFileBlock(file, socket, blockSize);
        sent += block.Bytes;
        if (!CountReceived(count, socket, headLength, sent) || block.SendFailed)
            return false;
        if (block.WouldWait)
            (void)net::WaitWritable(socket, ProgressInterval);
        else if (block.Bytes == 0)
            break; // The end of the file, or a failed read, ends the body.
    }
    return WaitUntilReceived(count, socket, headLength, sent);
}

}

bool SendBody(ConnectionRecord* record, int file, int socket, std::uint64_t length, std::size_t headLength)
{
    BodyCount count { record };
    if (length <= CountedAsHanded)
        return SendCountedAsHanded(count, file, socket, length);
    return SendCountedAsReceived(count, file, socket, length, headLength);
}
