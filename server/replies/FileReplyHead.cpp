#include "server/replies/FileReplyHead.h"

#include "server/replies/ChooseFileReply.h"
#include "server/replies/FileValidators.h"
#include "server/replies/StatusLineTable.h"
#include "server/text/ServerString.h"

#include <cstdio>

namespace {

struct HeadText {
    char (&Text)[FileReplyHeadCapacity];
    std::size_t Length = 0;

    template<typename... Values>
    void Line(const char* format, Values... values)
    {
        if (Length >= sizeof Text)
            return;
        const int written = std::snprintf(Text + Length, sizeof Text - Length, format, values...);
        if (written > 0)
            Length += static_cast<std::size_t>(written);
    }
};

unsigned long long Number(std::uint64_t value)
{
    return static_cast<unsigned long long>(value);
}

}

std::size_t FormatFileReplyHead(char (&text)[FileReplyHeadCapacity], const FileReplyPlan& plan, std::uint64_t size,
    const char* mimeType, const FileValidators* validators, const char* extraHeader)
{
    HeadText head { text };
    head.Line("%s\r\nServer: %s\r\n", StatusText(plan.ReplyStatus), ServerString);
    if (plan.ReplyStatus != Status::NotModified)
        head.Line("Content-Length: %llu\r\nContent-Type: %s\r\n", Number(plan.Length), mimeType);
    if (plan.ReplyStatus == Status::PartialContent)
        head.Line("Content-Range: bytes %llu-%llu/%llu\r\n", Number(plan.First), Number(plan.First + plan.Length - 1),
            Number(size));
    else if ((plan.ReplyStatus == Status::Ok || plan.ReplyStatus == Status::NotFound) && size > 0)
        head.Line("Content-Range: bytes 0-%llu/%llu\r\n", Number(size - 1), Number(size));
    if (plan.ReplyStatus == Status::Ok || plan.ReplyStatus == Status::PartialContent)
        head.Line("%s", "Accept-Ranges: bytes\r\n");
    if (validators)
        head.Line("Last-Modified: %s\r\nETag: %s\r\n", validators->LastModified, validators->EntityTag);
    if (extraHeader && plan.ReplyStatus != Status::NotModified)
        head.Line("%s\r\n", extraHeader);
    // The connection closes after the reply, and an HTTP/1.1 server must say so: a
    // client that took it as persistent would send its next request into the close
    // and have to try again ([RFC9112] 9.6).
    head.Line("%s", "Connection: close\r\n\r\n");
    return head.Length;
}
