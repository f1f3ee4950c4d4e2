#include "server/replies/SendErrorReply.h"

#include "platform/net/Sockets.h"
#include "server/intake/Request.h"
#include "server/replies/RequestLogLine.h"
#include "server/replies/StatusLineTable.h"
#include "server/session/ConnectionRecord.h"
#include "server/session/WindowNotices.h"

ReplyBody ReplyBodyFor(const Request& request)
{
    return request.Method == RequestMethod::Head ? ReplyBody::Omitted : ReplyBody::Sent;
}

void SendErrorReplyBytes(ConnectionRecord* record, Status status, ReplyBody body, const char* extraHeader)
{
    record->StatusLine.store(StatusText(status), std::memory_order_relaxed);
    char reply[ErrorReplyCapacity];
    const std::size_t length = FormatErrorReply(reply, status, body, extraHeader);
    // A client that went away is no news: the log line and the close follow anyway.
    (void)platform::net::SendAll(record->Socket.load(std::memory_order_relaxed), reply, length);
}

void SendErrorReply(ConnectionRecord* record, const char* url, Status status, ReplyBody body, const char* extraHeader)
{
    SendErrorReplyBytes(record, status, body, extraHeader);
    char line[RequestLogLineCapacity];
    FormatRequestLogLine(line, url, record->ClientAddress, StatusText(status));
    LogLine(line);
    CloseConnection(record);
}
