// ReceiveFormBody: the files of a multipart/form-data body, each stored as it
// passes; those stored before a later one fails stay, and the page says which.
#include "server/intake/Request.h"
#include "server/replies/StatusLineTable.h"
#include "server/session/ConnectionRecord.h"
#include "server/uploads/MultipartReader.h"
#include "server/uploads/ReceiveReplies.h"
#include "server/uploads/ReceiveSession.h"
#include "server/uploads/StoreReceivedFile.h"

#include <ctime>
#include <memory>
#include <vector>

namespace {

struct FormFiles {
    ReceiveSession* Session;
    ReceivingFile File;
    bool FileOpen;
    StoreOutcome Failure; // Why an event stopped the reading.
    std::vector<ReceivedEntry> Entries;
};

bool FileStarted(void* context, const char* name, std::size_t nameLength)
{
    auto* form = static_cast<FormFiles*>(context);
    ReceivedEntry& entry = form->Entries.emplace_back();
    MakeReceivedName({ name, nameLength }, std::time(nullptr), entry.StoredName);
    entry.SentName = entry.StoredName;
    entry.Refusal = nullptr;
    form->Failure = BeginReceivedFile(form->File, form->Session->Folder);
    form->FileOpen = form->Failure == StoreOutcome::Stored;
    return form->FileOpen;
}

bool FileContent(void* context, const char* data, std::size_t length)
{
    auto* form = static_cast<FormFiles*>(context);
    form->Failure = WriteReceived(form->File, data, length);
    return form->Failure == StoreOutcome::Stored;
}

bool FileEnded(void* context)
{
    auto* form = static_cast<FormFiles*>(context);
    ReceivedEntry& entry = form->Entries.back();
    const std::uint64_t bytes = form->File.Bytes;
    form->FileOpen = false;
    form->Failure = FinishReceivedFile(form->File, entry.SentName.c_str(), entry.StoredName);
    if (form->Failure != StoreOutcome::Stored)
        return false;
    AnnounceReceived(form->Session->Record, entry.StoredName, bytes);
    return true;
}

// The file being received when the body ended early is not stored.
void DropOpenFile(FormFiles& form, const char* refusal)
{
    if (!form.FileOpen)
        return;
    AbandonReceivedFile(form.File);
    form.FileOpen = false;
    form.Entries.back().Refusal = refusal;
}

// The reply once an event stopped the reading: a file could not be stored.
void RefuseStore(FormFiles& form)
{
    ReceiveSession& session = *form.Session;
    const bool noSpace = form.Failure == StoreOutcome::NoSpace;
    DropOpenFile(form, noSpace ? NoSpaceReason : FailedReason);
    if (!form.Entries.empty() && !form.Entries.back().Refusal && form.Failure != StoreOutcome::Stored)
        form.Entries.back().Refusal = noSpace ? NoSpaceReason : FailedReason;
    const Status status = noSpace ? Status::InsufficientStorage : Status::InternalServerError;
    SendReceiveReply(session.Record, session.LoggedUrl, status,
        ReceivePage(status, nullptr, form.Entries, SentBy::Form), "Transfer interrupted.");
}

void RefuseForm(FormFiles& form, const char* reason)
{
    DropOpenFile(form, "the form ended before the file did");
    ReceiveSession& session = *form.Session;
    SendReceiveReply(session.Record, session.LoggedUrl, Status::BadRequest,
        ReceivePage(Status::BadRequest, reason, form.Entries, SentBy::Form));
}

}

void ReceiveFormBody(ReceiveSession& session, const char* boundary)
{
    auto reader = std::make_unique<MultipartReader>();
    StartMultipart(*reader, boundary);
    FormFiles form { &session, {}, false, StoreOutcome::Stored, {} };
    const MultipartEvents events { FileStarted, FileContent, FileEnded, &form };
    for (;;) {
        const BodyRead read = ReadBody(session.Reader, session.Buffer.get(), ReceiveBufferSize);
        // The whole body's bytes, boundaries too, as its length counts them.
        session.Record->BytesSent.fetch_add(read.Bytes, std::memory_order_relaxed);
        const MultipartEnd fed = FeedMultipart(*reader, session.Buffer.get(), read.Bytes, events);
        if (fed == MultipartEnd::Stopped)
            return RefuseStore(form);
        if (fed == MultipartEnd::Malformed)
            return RefuseForm(form, "The body is no form that can be read.");
        if (read.End == BodyEnd::Whole)
            break;
        if (read.End == BodyEnd::More)
            continue;
        if (read.End == BodyEnd::Malformed)
            return RefuseForm(form, "The body's chunks could not be read.");
        DropOpenFile(form, "the transfer was interrupted");
        return EndInterrupted(session.Record, session.LoggedUrl);
    }
    if (!MultipartComplete(*reader))
        return RefuseForm(form, "The form ended before its closing boundary.");
    const char* reason = form.Entries.empty() ? "No file was chosen." : nullptr;
    SendReceiveReply(
        session.Record, session.LoggedUrl, Status::Ok, ReceivePage(Status::Ok, reason, form.Entries, SentBy::Form));
}
