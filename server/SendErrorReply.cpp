#include "server/SendErrorReply.h"

#include "server/WindowNotices.h"
#include "platform/net/Sockets.h"
#include "server/ConnectionRecord.h"
#include "server/Request.h"
#include "server/RequestLogLine.h"
#include "server/ServerString.h"
#include "server/StatusLineTable.h"

#include <cstdio>
#include <cstring>

ReplyBody ReplyBodyFor(const Request& request)
{
    // A reply to HEAD ends after its head, whatever its status.
    return request.Method == RequestMethod::Head ? ReplyBody::Omitted : ReplyBody::Sent;
}

void SendErrorReply(ConnectionRecord* record, const char* url, Status status, ReplyBody body, const char* extraHeader)
{
    const char* text = StatusText(status);
    record->StatusLine.store(text, std::memory_order_relaxed);

    char page[128];
    const int pageLength = std::snprintf(page, sizeof page, "<html><body><h1>%s</h1></body></html>", text);
    // The length and the close tell the client where the body ends.
    char reply[512];
    int length = std::snprintf(reply, sizeof reply,
        "%s\r\nServer: %s\r\nContent-Length: %d\r\nContent-Type: text/html\r\n%s%sConnection: close\r\n\r\n%s", text,
        ServerString, pageLength, extraHeader ? extraHeader : "", extraHeader ? "\r\n" : "",
        body == ReplyBody::Sent ? page : "");
    // A client that went away is no news: the log line and the close follow anyway.
    (void)platform::net::SendAll(record->Socket.load(std::memory_order_relaxed), reply, static_cast<std::size_t>(length));

    char line[RequestLogLineCapacity];
    FormatRequestLogLine(line, url, record->ClientAddress, text);
    LogLine(line);
    CloseConnection(record);
}
