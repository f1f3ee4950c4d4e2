// TransferFile: the choice of reply, the head, the body in blocks, the log line,
// the close.
#include "server/TransferFile.h"

#include "platform/files/Files.h"
#include "platform/net/Sockets.h"
#include "server/ConnectionRecord.h"
#include "server/FileReplyHead.h"
#include "server/FileValidators.h"
#include "server/LookupContentType.h"
#include "server/Request.h"
#include "server/RequestLogLine.h"
#include "server/SendBody.h"
#include "server/SendErrorReply.h"
#include "server/StatusLineTable.h"
#include "server/TextCharset.h"
#include "server/WindowNotices.h"

#include <cstdio>

namespace files = platform::files;

namespace {

// The size and time of what is sent, and the content type of a file.
files::FileFacts Describe(ReplyTarget& target)
{
    if (target.Kind == TargetKind::Listing)
        return files::GetFileFacts(target.File);
    LookupContentType(FindExtension(target.ResolvedPath), target.MimeType, sizeof target.MimeType);
    AddTextCharset(target.File, target.MimeType, sizeof target.MimeType);
    return target.Facts;
}

// Sends the head and what the plan says of the body; the log line's outcome: the
// status line, or "Transfer interrupted." when the client got less than announced.
const char* SendReply(ConnectionRecord* record, const Request& request, int file, const FileReplyPlan& plan,
    std::uint64_t size, const char* mimeType, const FileValidators* validators)
{
    const char* statusLine = StatusText(plan.ReplyStatus);
    record->StatusLine.store(statusLine, std::memory_order_relaxed);
    const bool sendsBody = plan.ReplyStatus != Status::NotModified && request.Method != RequestMethod::Head;
    record->BytesToSend.store(sendsBody ? plan.Length : 0, std::memory_order_relaxed);
    if (sendsBody && plan.First != 0 && !files::SetPosition(file, plan.First))
        return nullptr;

    const int socket = record->Socket.load(std::memory_order_relaxed);
    char head[FileReplyHeadCapacity];
    const std::size_t headLength = FormatFileReplyHead(head, plan, size, mimeType, validators);
    // A failed head shows at the first block; a reply without a body has no more to tell.
    // With a body the head waits to leave in the same segment as its first bytes.
    const bool headSent = platform::net::SendAll(socket, head, headLength,
        sendsBody && plan.Length > 0 ? platform::net::MoreFollows::Yes : platform::net::MoreFollows::No);
    if (!sendsBody)
        return headSent ? statusLine : "Transfer interrupted.";
    // A file cut shorter while it was sent ends its body early too: the client got
    // less than the head announced, which is no success to report.
    if (SendBody(record, file, socket, plan.Length, headLength)
        && record->BytesSent.load(std::memory_order_relaxed) >= plan.Length)
        return statusLine;
    return "Transfer interrupted.";
}

}

void TransferFile(ConnectionRecord* record, const Request& request, ReplyTarget& target)
{
    const int file = target.File;
    const files::FileFacts facts = Describe(target);
    FileValidators validators {};
    const FileValidators* known = nullptr;
    if (target.Kind == TargetKind::File) {
        validators = MakeFileValidators(facts.ModifiedSeconds, facts.ModifiedNanoseconds, facts.Size);
        known = &validators;
    }
    const FileReplyPlan plan = ChooseFileReply(request, target.Kind, facts.Size, known);
    if (plan.ReplyStatus == Status::RangeNotSatisfiable) {
        files::CloseFile(file);
        char contentRange[64];
        std::snprintf(contentRange, sizeof contentRange, "Content-Range: bytes */%llu",
            static_cast<unsigned long long>(facts.Size));
        return SendErrorReply(
            record, target.LoggedUrl, Status::RangeNotSatisfiable, ReplyBodyFor(request), contentRange);
    }
    const char* outcome = SendReply(record, request, file, plan, facts.Size, target.MimeType, known);
    if (!outcome) {
        files::CloseFile(file);
        return SendErrorReply(record, target.LoggedUrl, Status::InternalServerError, ReplyBodyFor(request));
    }
    char line[RequestLogLineCapacity];
    FormatRequestLogLine(line, target.LoggedUrl, record->ClientAddress, outcome);
    // Logged before the close, since the record may be freed right after it.
    LogLine(line);
    files::CloseFile(file);
    CloseConnection(record);
}
