// TakeRequest, ClassifyHeadLine and ParseRangeStart.
#include "server/RequestIntake.h"

#include "server/ConnectionRecord.h"
#include "server/ReadRequestLine.h"
#include "server/Request.h"
#include "server/SendErrorReply.h"
#include "server/StatusLineTable.h"

#include <cstring>

namespace {

// Whether text begins with prefix, folding only the letters A to Z, so that a tab
// or any other byte never matches a space.
bool StartsWithIgnoringCase(const char* text, const char* prefix)
{
    // A text shorter than the prefix fails at its NUL, so nothing past its end is read, and a
    // match proves that the prefix's length can be skipped.
    for (; *prefix; ++text, ++prefix) {
        char a = *text, b = *prefix;
        if (a >= 'a' && a <= 'z')
            a = static_cast<char>(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z')
            b = static_cast<char>(b - 'a' + 'A');
        if (a != b)
            return false;
    }
    return true;
}

bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A later GET line replaces what an earlier one set. For "GET /a?b HTTP/1.1" the URL kept is "/a".
void TakeGetLine(ConnectionRecord* record, const char* line, Request& request)
{
    SetRequestLine(record, line);
    const char* url = line + 4;
    std::size_t length = std::strcspn(url, "? ");
    if (length >= sizeof request.RequestUrl)
        length = sizeof request.RequestUrl - 1;
    std::memcpy(request.RequestUrl, url, length);
    request.RequestUrl[length] = '\0';
    request.HasGetLine = true;
}

}

// Reads the leading digits and ignores what follows them, so "500-999" gives 500; text without
// digits gives 0.
std::int64_t ParseRangeStart(const char* text)
{
    while (IsWhiteSpace(*text))
        ++text;
    bool negative = *text == '-';
    if (*text == '+' || *text == '-')
        ++text;
    std::uint64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + static_cast<std::uint64_t>(*text - '0');
        // Clamping at each digit keeps the next multiplication within 64 bits. "5000000000" ends
        // as UINT32_MAX, hence as NoRange.
        if (value > UINT32_MAX)
            value = UINT32_MAX; // Clamped; later digits cannot bring it back down.
    }
    auto start = static_cast<std::uint32_t>(value);
    // Unsigned negation wraps modulo 2^32: "-500" becomes 4294966796, and "-1" becomes UINT32_MAX,
    // which gives NoRange.
    if (negative)
        start = 0u - start;
    return start == UINT32_MAX ? NoRange : static_cast<std::int64_t>(start);
}

void ClassifyHeadLine(ConnectionRecord* record, const char* line, Request& request)
{
    if (StartsWithIgnoringCase(line, "GET "))
        TakeGetLine(record, line, request);
    else if (StartsWithIgnoringCase(line, "Range: bytes="))
        request.RangeStart = ParseRangeStart(line + 13);
}

bool TakeRequest(ConnectionRecord* record, Request& request)
{
    const int socket = record->Socket.load(std::memory_order_relaxed);
    char line[HeadLineCapacity];
    for (;;) {
        if (!ReadRequestLine(socket, line, sizeof line)) {
            SendErrorReply(record, nullptr, Status::TimedOut);
            return false;
        }
        // ReadRequestLine stores a CR as a terminator, so a bare CR LF arrives here as empty text.
        if (line[0] == '\0')
            break; // The empty line ends the head.
        ClassifyHeadLine(record, line, request);
    }
    // Looked at only once the head has ended, so other lines may come before the GET line; a head
    // that begins with its empty line ends here too.
    if (!request.HasGetLine) {
        SendErrorReply(record, nullptr, Status::BadRequest);
        return false;
    }
    return true;
}
