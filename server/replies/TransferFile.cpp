// SendContent and TransferFile: the choice of reply, the head, the body, the log
// line, the close.
#include "server/replies/TransferFile.h"

#include "platform/files/Files.h"
#include "platform/net/Sockets.h"
#include "server/intake/Request.h"
#include "server/replies/BodySource.h"
#include "server/replies/FileReplyHead.h"
#include "server/replies/FileValidators.h"
#include "server/replies/LookupContentType.h"
#include "server/replies/RequestLogLine.h"
#include "server/replies/SendBody.h"
#include "server/replies/SendErrorReply.h"
#include "server/replies/StatusLineTable.h"
#include "server/replies/TextCharset.h"
#include "server/session/ConnectionRecord.h"
#include "server/session/WindowNotices.h"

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
const char* SendReply(ConnectionRecord* record, const Request& request, const FileReplyPlan& plan,
    const ContentDescription& content, BodySource& source)
{
    const char* statusLine = StatusText(plan.ReplyStatus);
    record->StatusLine.store(statusLine, std::memory_order_relaxed);
    const bool sendsBody = plan.ReplyStatus != Status::NotModified && request.Method != RequestMethod::Head;
    record->BytesToSend.store(sendsBody ? plan.Length : 0, std::memory_order_relaxed);

    const int socket = record->Socket.load(std::memory_order_relaxed);
    char head[FileReplyHeadCapacity];
    const std::size_t headLength
        = FormatFileReplyHead(head, plan, content.Size, content.MimeType, content.Validators, content.ExtraHeader);
    // With a body the head waits to leave in the same segment as its first bytes. A
    // head that did not go whole is followed by nothing: the bytes after it would be
    // read as the rest of the head.
    const bool withBody = sendsBody && plan.Length > 0 && content.Head == HeadSending::WithFirstBytes;
    const bool headSent = platform::net::SendAll(
        socket, head, headLength, withBody ? platform::net::MoreFollows::Yes : platform::net::MoreFollows::No);
    if (!headSent)
        return "Transfer interrupted.";
    if (!sendsBody)
        return statusLine;
    source.Start(source.State, plan.First, plan.Length);
    // A file cut shorter while it was sent ends its body early too: the client got
    // less than the head announced, which is no success to report.
    return SendBody(record, source, socket, plan.Length, headLength) ? statusLine : "Transfer interrupted.";
}

}

void SendContent(
    ConnectionRecord* record, const Request& request, const ContentDescription& content, BodySource& source)
{
    const FileReplyPlan plan = ChooseFileReply(request, content.Kind, content.Size, content.Validators);
    if (plan.ReplyStatus == Status::RangeNotSatisfiable) {
        source.Close(source.State);
        char contentRange[64];
        std::snprintf(contentRange, sizeof contentRange, "Content-Range: bytes */%llu",
            static_cast<unsigned long long>(content.Size));
        return SendErrorReply(
            record, content.LoggedUrl, Status::RangeNotSatisfiable, ReplyBodyFor(request), contentRange);
    }
    const char* outcome = SendReply(record, request, plan, content, source);
    char line[RequestLogLineCapacity];
    FormatRequestLogLine(line, content.LoggedUrl, record->ClientAddress, outcome);
    // Logged before the close, since the record may be freed right after it.
    LogLine(line);
    source.Close(source.State);
    CloseConnection(record);
}

void TransferFile(ConnectionRecord* record, const Request& request, ReplyTarget& target)
{
    const files::FileFacts facts = Describe(target);
    FileValidators validators {};
    const FileValidators* known = nullptr;
    if (target.Kind == TargetKind::File) {
        validators = MakeFileValidators(facts.ModifiedSeconds, facts.ModifiedNanoseconds, facts.Size);
        known = &validators;
    }
    FileRange range { target.File };
    BodySource source = FileRangeSource(range);
    // A listing's links may carry a private link's key, which a link to another site
    // must not take along in its Referer.
    const char* extraHeader = target.Kind == TargetKind::Listing ? "Referrer-Policy: no-referrer" : nullptr;
    const ContentDescription content { target.Kind, facts.Size, target.MimeType, known, extraHeader, target.LoggedUrl,
        HeadSending::WithFirstBytes };
    SendContent(record, request, content, source);
}
