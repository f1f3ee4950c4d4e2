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
#include "server/replies/SendBody.h"

#include "platform/files/Files.h"
#include "platform/net/Sockets.h"
#include "server/replies/BodySource.h"
#include "server/session/ConnectionRecord.h"
#include "server/session/SessionStatistics.h"
#include "server/session/StallWatch.h"

#include <algorithm>

namespace files = platform::files;
namespace net = platform::net;

namespace {

// Large enough that sendfile runs near what the machine can carry; nothing outside
// the server can tell the block size.
constexpr std::size_t BlockSize = 64 * 1024;

// A body on its way: what has been counted of it so far, in the record and in the
// total, and the watch over the client's progress.
struct BodyCount {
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

// The piece being sent, and how much of it is left.
struct PieceReader {
    BodySource& Source;
    BodyPiece Piece {};
    std::uint64_t Left = 0;
};

enum class StepEnd {
    Sent, // Bytes went, or a piece was taken; go on.
    WouldWait, // The socket takes no more for now.
    Stopped, // The source failed or ended before the body did, or a file ended early.
    Lost, // The connection failed.
};

struct Step {
    std::size_t Bytes;
    StepEnd End;
};

// Takes the next piece once the last has gone whole, and sends up to maxBytes of it.
Step SendStep(PieceReader& reader, int socket, std::size_t maxBytes)
{
    if (reader.Left == 0) {
        if (reader.Source.Next(reader.Source.State, &reader.Piece) != PieceStatus::Given)
            return Step { 0, StepEnd::Stopped };
        reader.Left = reader.Piece.Length;
        if (reader.Piece.File != files::NoFile && !reader.Piece.AtOffset
            && !files::SetPosition(reader.Piece.File, reader.Piece.Offset))
            return Step { 0, StepEnd::Stopped };
        return Step { 0, StepEnd::Sent };
    }
    const auto most = static_cast<std::size_t>(std::min<std::uint64_t>(maxBytes, reader.Left));
    Step step {};
    if (reader.Piece.File == files::NoFile) {
        const net::SendOutcome sent
            = net::SendAvailable(socket, reader.Piece.Data + (reader.Piece.Length - reader.Left), most);
        step = Step { sent.Bytes, sent.Failed ? StepEnd::Lost : sent.WouldWait ? StepEnd::WouldWait : StepEnd::Sent };
    } else {
        const files::BlockOutcome block = files::SendFileBlock(reader.Piece.File, socket, most);
        // A file that ends before its piece, or cannot be read, ends the body.
        step = Step { block.Bytes,
            block.SendFailed       ? StepEnd::Lost
                : block.WouldWait  ? StepEnd::WouldWait
                : block.Bytes == 0 ? StepEnd::Stopped
                                   : StepEnd::Sent };
    }
    reader.Left -= step.Bytes;
    return step;
}

// After the last byte: whether the source still stands by what it gave.
bool SourceFinishedWell(PieceReader& reader)
{
    BodyPiece extra {};
    return reader.Left == 0 && reader.Source.Next(reader.Source.State, &extra) == PieceStatus::Finished;
}

enum class ClientState { Receiving, Gone };

// Looks at the client's progress and, when asked, counts what it has received of
// the bytes handed so far. Gone when the connection was lost, or when the client
// has acknowledged nothing new for the stall limit; its unsent bytes are then
// dropped, as it will never take them.
ClientState LookAtClient(BodyCount& count, std::uint64_t handed, bool countsReceived)
{
    const net::PeerProgress progress = net::ReadPeerProgress(count.Socket);
    if (countsReceived && !progress.Known)
        count.CountUpTo(handed); // The system cannot tell: as handed, as before.
    else if (countsReceived) {
        const std::uint64_t body
            = progress.Acknowledged > count.HeadLength ? progress.Acknowledged - count.HeadLength : 0;
        count.CountUpTo(std::min(body, handed));
    }
    if (progress.Known && progress.Lost)
        return ClientState::Gone;
    if (KeepsProgressing(count.Watch, progress, count.HeadLength + handed))
        return ClientState::Receiving;
    net::DropUnsentOnClose(count.Socket);
    return ClientState::Gone;
}

// Waits until the client has received every byte handed, or is gone.
bool WaitUntilReceived(BodyCount& count, std::uint64_t handed)
{
    // Short waits first: on a fast network the last bytes arrive in a moment.
    for (std::uint32_t wait = 1;; wait = std::min(wait * 2, ProgressLookInterval)) {
        if (LookAtClient(count, handed, true) == ClientState::Gone)
            return false;
        if (count.Counted >= handed)
            return true;
        net::WaitUnlessFailed(count.Socket, wait);
    }
}

bool SendCountedAsHanded(BodyCount& count, PieceReader& reader, std::uint64_t length)
{
    for (std::uint64_t sent = 0; sent < length;) {
        const Step step = SendStep(
            reader, count.Socket, static_cast<std::size_t>(std::min<std::uint64_t>(BlockSize, length - sent)));
        sent += step.Bytes;
        count.CountUpTo(sent);
        if (step.End == StepEnd::Stopped || step.End == StepEnd::Lost)
            return false;
        // The send time-out ran out without room: time to look at the client.
        if (step.End == StepEnd::WouldWait && LookAtClient(count, sent, false) == ClientState::Gone)
            return false;
    }
    return SourceFinishedWell(reader);
}

bool SendCountedAsReceived(BodyCount& count, PieceReader& reader, std::uint64_t length)
{
    net::SetWaiting(count.Socket, false);
    std::uint64_t sent = 0;
    while (sent < length) {
        const Step step = SendStep(
            reader, count.Socket, static_cast<std::size_t>(std::min<std::uint64_t>(BlockSize, length - sent)));
        sent += step.Bytes;
        if (LookAtClient(count, sent, true) == ClientState::Gone || step.End == StepEnd::Lost)
            return false;
        if (step.End == StepEnd::Stopped) {
            // What went out before the end still counts once it has arrived.
            (void)WaitUntilReceived(count, sent);
            return false;
        }
        if (step.End == StepEnd::WouldWait)
            (void)net::WaitWritable(count.Socket, ProgressLookInterval);
    }
    return SourceFinishedWell(reader) && WaitUntilReceived(count, sent);
}

}

bool SendBody(ConnectionRecord* record, BodySource& source, int socket, std::uint64_t length, std::size_t headLength)
{
    BodyCount count { record, socket, headLength, StartStallWatch() };
    PieceReader reader { source };
    if (length <= CountedAsHanded)
        return SendCountedAsHanded(count, reader, length);
    return SendCountedAsReceived(count, reader, length);
}
