// ReceiveFiles: the checks before a body is read, then the PUT or the form.
#include "server/uploads/ReceiveFiles.h"

#include "platform/files/Files.h"
#include "platform/files/ReceivedFiles.h"
#include "platform/net/Sockets.h"
#include "server/intake/Request.h"
#include "server/replies/StatusLineTable.h"
#include "server/session/ConnectionRecord.h"
#include "server/uploads/FormHeaders.h"
#include "server/uploads/MultipartReader.h"
#include "server/uploads/ReceiveReplies.h"
#include "server/uploads/ReceiveSession.h"
#include "server/uploads/StoreReceivedFile.h"
#include "settings/ServerSettings.h"

#include <cstring>

namespace files = platform::files;

namespace {

constexpr char ContinueLine[] = "HTTP/1.1 100 Continue\r\n\r\n";

void Refuse(ConnectionRecord* record, const Request& request, const char* url, Status status, const char* reason)
{
    const SentBy sender = request.Method == RequestMethod::Post ? SentBy::Form : SentBy::Put;
    SendReceiveReply(record, url, status, ReceivePage(status, reason, {}, sender));
}

// The refusal that the request gets before its body is read, or null when none.
const char* CheckRequest(const Request& request, const char* folderPath, Status* status)
{
    *status = Status::BadRequest;
    if (request.Framing == BodyFraming::Unusable)
        return "The body's length could not be read.";
    if (request.Method == RequestMethod::Post && !request.WantsSend)
        return "Files are sent to a folder's address with the query ?send.";
    *status = Status::LengthRequired;
    if (request.Framing == BodyFraming::None)
        return "A file is sent with Content-Length or in chunks.";
    *status = Status::ServiceUnavailable;
    const files::FolderState state = files::CheckReceiveFolder(folderPath);
    if (state == files::FolderState::Missing)
        return "The folder that receives files is missing.";
    if (state == files::FolderState::NotWritable)
        return "The folder that receives files cannot be written.";
    return nullptr;
}

void ReadBodyInto(ReceiveSession& session, const char* boundary)
{
    const Request& request = *session.Taken;
    ConnectionRecord* record = session.Record;
    const int socket = record->Socket.load(std::memory_order_relaxed);
    // Only an accepted request is told to go on; a refused one got its reply.
    if (request.ExpectsContinue && !platform::net::SendAll(socket, ContinueLine, sizeof ContinueLine - 1))
        return EndInterrupted(record, session.LoggedUrl);
    record->BytesSent.store(0, std::memory_order_relaxed);
    record->BytesToSend.store(
        request.Framing == BodyFraming::Length ? request.ContentLength : 0, std::memory_order_relaxed);
    record->Receiving.store(true, std::memory_order_relaxed);
    StartBodyReader(session.Reader, socket, request);
    session.Buffer = std::make_unique<char[]>(ReceiveBufferSize);
    if (request.Method == RequestMethod::Put)
        ReceivePutBody(session);
    else
        ReceiveFormBody(session, boundary);
}

}

void ReceiveFiles(
    ConnectionRecord* record, const Request& request, const ServerSettingsRecord& settings, const char* loggedUrl)
{
    Status status;
    if (const char* refusal = CheckRequest(request, settings.ReceiveFolder, &status))
        return Refuse(record, request, loggedUrl, status, refusal);
    char boundary[BoundaryCapacity] = "";
    if (request.Method == RequestMethod::Post && !ReadFormBoundary(request.ContentType, boundary, sizeof boundary))
        return Refuse(record, request, loggedUrl, Status::BadRequest, "The body is no multipart/form-data form.");
    auto session = std::make_unique<ReceiveSession>();
    session->Record = record;
    session->Taken = &request;
    session->LoggedUrl = loggedUrl;
    session->Folder = files::OpenReceiveFolder(settings.ReceiveFolder);
    if (session->Folder == files::NoFile)
        return Refuse(
            record, request, loggedUrl, Status::ServiceUnavailable, "The folder that receives files cannot be opened.");
    // The announced size is measured against the space before a byte is stored.
    if (request.Framing == BodyFraming::Length && !LeavesReserve(session->Folder, request.ContentLength)) {
        files::CloseFile(session->Folder);
        return Refuse(record, request, loggedUrl, Status::InsufficientStorage,
            "The file would leave the receiving computer too little free space.");
    }
    const int folder = session->Folder;
    ReadBodyInto(*session, boundary);
    files::CloseFile(folder);
}
