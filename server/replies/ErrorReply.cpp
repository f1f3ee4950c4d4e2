#include "server/replies/ErrorReply.h"

#include "server/replies/StatusLineTable.h"
#include "server/text/ServerString.h"

#include <cstdio>

std::size_t FormatErrorReply(char (&reply)[ErrorReplyCapacity], Status status, ReplyBody body, const char* extraHeader)
{
    const char* text = StatusText(status);
    char page[128];
    const int pageLength = std::snprintf(page, sizeof page, "<html><body><h1>%s</h1></body></html>", text);
    // The length and the close tell the client where the body ends.
    const int length = std::snprintf(reply, sizeof reply,
        "%s\r\nServer: %s\r\nContent-Length: %d\r\nContent-Type: text/html\r\n%s%sConnection: close\r\n\r\n%s", text,
        ServerString, pageLength, extraHeader ? extraHeader : "", extraHeader ? "\r\n" : "",
        body == ReplyBody::Sent ? page : "");
    return length > 0 && static_cast<std::size_t>(length) < sizeof reply ? static_cast<std::size_t>(length) : 0;
}
