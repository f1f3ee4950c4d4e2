// SendBody. The kernel takes up to several MiB of a body into a connection's send
// buffer at once, so counting what was handed to it would show a slow client as
// having received megabytes it has not. A large body is therefore counted from the
// bytes the client has acknowledged, looked at after every block and, while the
// client is slow, every 100 ms: the body goes out without waits, and the thread
// waits for room itself, for at most that long, so that it sees progress that the
// kernel would only report once half of a large buffer has drained. A small body is
// sent with waits, each bounded by the connection's send time-out, so that a client
// that takes nothing more is looked at as often. Either ends once the client has
// acknowledged nothing new for the stall limit.
#include "server/SendBody.h"

#include "platform/files/Files.h"
#include "platform/net/Sockets.h"
#include "server/ConnectionRecord.h"
#include "server/SessionStatistics.h"
#include "server/StallWatch.h"

#include <algorithm>

namespace files = platform::files;
namespace net = platform::net;

namespace {

// Large enough that sendfile runs near what the machine can carry; nothing outside
// the server can tell the block size.
constexpr std::size_t BlockSize = 64 * 1024;

// A body on its way: what has been counted of it so far, in the record and in the
// total, and the watch over the client's progress.
struct BodySend {
    ConnectionRecord* Record;
    int Socket;
    std::size_t HeadLength;
    StallWatch Watch;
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

enum class ClientState { Receiving, Gone };

// Looks at the client's progress and, when asked, counts what it has received of
// the bytes handed so far. Gone when the connection was lost, or when the client
// has acknowledged nothing new for the stall limit; its unsent bytes are then
// dropped, as it will never take them.
ClientState LookAtClient(BodySend& send, std::uint64_t handed, bool countsReceived)
{
    const net::PeerProgress progress = net::ReadPeerProgress(send.Socket);
    if (countsReceived && !progress.Known)
        send.CountUpTo(handed); // The system cannot tell: as handed, as before.
    else if (countsReceived) {
        const std::uint64_t body
            = progress.Acknowledged > send.HeadLength ? progress.Acknowledged - send.HeadLength : 0;
        send.CountUpTo(std::min(body, handed));
    }
    if (progress.Known && progress.Lost)
        return ClientState::Gone;
    if (KeepsProgressing(send.Watch, progress))
        return ClientState::Receiving;
    net::DropUnsentOnClose(send.Socket);
    return ClientState::Gone;
}

// Waits until the client has received every byte handed, or is gone.
bool WaitUntilReceived(BodySend& send, std::uint64_t handed)
{
    // Short waits first: on a fast network the last bytes arrive in a moment.
    for (std::uint32_t wait = 1;; wait = std::min(wait * 2, ProgressLookInterval)) {
        if (LookAtClient(send, handed, true) == ClientState::Gone)
            return false;
        if (send.Counted >= handed)
            return true;
        net::WaitUnlessFailed(send.Socket, wait);
    }
}

bool SendCountedAsHanded(BodySend& send, int file, std::uint64_t length)
{
    for (std::uint64_t sent = 0; sent < length;) {
        const auto blockSize = static_cast<std::size_t>(std::min<std::uint64_t>(BlockSize, length - sent));
        const files::BlockOutcome block = files::SendFileBlock(file, send.Socket, blockSize);
        if (block.SendFailed)
            return false;
        sent += block.Bytes;
        send.CountUpTo(sent);
        // The send time-out ran out without room: time to look at the client.
        if (block.WouldWait && LookAtClient(send, sent, false) == ClientState::Gone)
            return false;
        if (block.Bytes == 0 && !block.WouldWait)
            return true; // The end of the file, or a failed read, ends the body.
    }
    return true;
}

bool SendCountedAsReceived(BodySend& send, int file, std::uint64_t length)
{
    net::SetWaiting(send.Socket, false);
    std::uint64_t sent = 0;
    while (sent < length) {
        const auto blockSize = static_cast<std::size_t>(std::min<std::uint64_t>(BlockSize, length - sent));
        const files::BlockOutcome block = files::SendFileBlock(file, send.Socket, blockSize);
        sent += block.Bytes;
        if (LookAtClient(send, sent, true) == ClientState::Gone || block.SendFailed)
            return false;
        if (block.WouldWait)
            (void)net::WaitWritable(send.Socket, ProgressLookInterval);
        else if (block.Bytes == 0)
            break; // The end of the file, or a failed read, ends the body.
    }
    return WaitUntilReceived(send, sent);
}

}

bool SendBody(ConnectionRecord* record, int file, int socket, std::uint64_t length, std::size_t headLength)
{
    BodySend send { record, socket, headLength, StartStallWatch() };
    if (length <= CountedAsHanded)
        return SendCountedAsHanded(send, file, length);
    return SendCountedAsReceived(send, file, length);
}
