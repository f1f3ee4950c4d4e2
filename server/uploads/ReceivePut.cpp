// ReceivePutBody: a PUT's body, stored whole under the name its URL ends with.
#include "platform/files/Files.h"
#include "server/intake/Request.h"
#include "server/replies/StatusLineTable.h"
#include "server/session/ConnectionRecord.h"
#include "server/uploads/ReceiveReplies.h"
#include "server/uploads/ReceiveSession.h"
#include "server/uploads/StoreReceivedFile.h"

#include <ctime>
#include <vector>

namespace {

// The reply to a file that could not be stored whole; the temporary file is gone.
void RefuseStore(ReceiveSession& session, StoreOutcome outcome, std::vector<ReceivedEntry>& entries)
{
    entries.back().Refusal = outcome == StoreOutcome::NoSpace ? NoSpaceReason : FailedReason;
    const Status status = outcome == StoreOutcome::NoSpace ? Status::InsufficientStorage : Status::InternalServerError;
    SendReceiveReply(session.Record, session.LoggedUrl, status, ReceivePage(status, nullptr, entries, SentBy::Put),
        "Transfer interrupted.");
}

}

void ReceivePutBody(ReceiveSession& session)
{
    ConnectionRecord* record = session.Record;
    char sentName[RequestUrlCapacity];
    const std::size_t sentLength = PutNameFromUrl(session.Taken->RequestUrl, sentName, sizeof sentName);
    std::vector<ReceivedEntry> entries(1);
    MakeReceivedName({ sentName, sentLength }, std::time(nullptr), entries[0].StoredName);
    entries[0].SentName = entries[0].StoredName;
    entries[0].Refusal = nullptr;

    ReceivingFile file;
    if (const StoreOutcome begun = BeginReceivedFile(file, session.Folder); begun != StoreOutcome::Stored)
        return RefuseStore(session, begun, entries);
    for (;;) {
        const BodyRead read = ReadBody(session.Reader, session.Buffer.get(), ReceiveBufferSize);
        const StoreOutcome written
            = read.Bytes > 0 ? WriteReceived(file, session.Buffer.get(), read.Bytes) : StoreOutcome::Stored;
        if (written != StoreOutcome::Stored) {
            AbandonReceivedFile(file);
            return RefuseStore(session, written, entries);
        }
        record->BytesSent.fetch_add(read.Bytes, std::memory_order_relaxed);
        if (read.End == BodyEnd::Whole)
            break;
        if (read.End == BodyEnd::More)
            continue;
        AbandonReceivedFile(file);
        if (read.End == BodyEnd::Malformed)
            return SendReceiveReply(record, session.LoggedUrl, Status::BadRequest,
                ReceivePage(Status::BadRequest, "The body's chunks could not be read.", {}, SentBy::Put));
        return EndInterrupted(record, session.LoggedUrl);
    }
    const std::uint64_t bytes = file.Bytes;
    const StoreOutcome finished = FinishReceivedFile(file, entries[0].SentName.c_str(), entries[0].StoredName);
    if (finished != StoreOutcome::Stored)
        return RefuseStore(session, finished, entries);
    AnnounceReceived(record, entries[0].StoredName, bytes);
    SendReceiveReply(
        record, session.LoggedUrl, Status::Created, ReceivePage(Status::Created, nullptr, entries, SentBy::Put));
}
