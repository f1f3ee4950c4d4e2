#include "server/SendErrorReply.h"

#include "app/LogLine.h"
#include "platform/net/Sockets.h"
#include "server/ConnectionRecord.h"
#include "server/ServerString.h"
#include "server/StatusLineTable.h"

#include <cstdio>

void SendErrorReply(ConnectionRecord* record, const char* url, Status status)
{
    const char* text = StatusText(status);
    record->StatusLine.store(text, std::memory_order_relaxed);

    // Holds the longest reply and the longest log line (a URL of 251 characters).
    char buffer[1024];
    int length = std::snprintf(buffer, sizeof buffer, "%s\r\nServer: %s\r\n\r\n<html><body><h1>%s</h1></body></html>",
        text, ServerString, text);
    // A client that went away is no news: the log line and the close follow anyway.
    (void)platform::net::SendAll(record->Socket.load(std::memory_order_relaxed), buffer, static_cast<std::size_t>(length));

    if (url)
        std::snprintf(buffer, sizeof buffer, "[%s -> %s]  %s", url, record->ClientAddress, text);
    else
        std::snprintf(buffer, sizeof buffer, "[%s]  %s", record->ClientAddress, text);
    LogLine(buffer);
    CloseConnection(record);
}
