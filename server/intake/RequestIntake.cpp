// TakeRequest and ClassifyHeadLine.
#include "server/intake/RequestIntake.h"

#include "platform/clock/Ticks.h"
#include "platform/net/Sockets.h"
#include "server/intake/HeadLineText.h"
#include "server/intake/ReadRequestLine.h"
#include "server/intake/Request.h"
#include "server/session/ConnectionRecord.h"
#include "server/text/HttpDate.h"
#include "settings/ServerSettings.h"

#include <cstring>
#include <string_view>

namespace {

char ToUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether text begins with prefix, folding only the letters A to Z, so that a tab
// or any other byte never matches a space.
bool StartsWithIgnoringCase(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix) {
        if (ToUpper(*text) != ToUpper(*prefix))
            return false;
    }
    return true;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Whether the query (from its '?') is exactly name.
bool IsQuery(const char* query, const char* name)
{
    const std::size_t length = std::strlen(name);
    return query[0] == '?' && std::strncmp(query + 1, name, length) == 0
        && (query[length + 1] == ' ' || query[length + 1] == '\0');
}

// The value of a header line with this name (in any case): what follows the colon,
// without the blanks around it ([RFC9110] 5.5). Empty with found false for a line
// of another name.
std::string_view HeaderValue(const char* line, const char* name, bool* found)
{
    *found = StartsWithIgnoringCase(line, name) && line[std::strlen(name)] == ':';
    if (!*found)
        return {};
    const char* value = line + std::strlen(name) + 1;
    while (IsBlank(*value))
        ++value;
    std::size_t length = std::strlen(value);
    while (length > 0 && IsBlank(value[length - 1]))
        --length;
    return { value, length };
}

// Copies value into a condition buffer; an empty text when it does not fit, which
// never matches, so the reply is the whole file as if there were no condition.
void TakeCondition(std::string_view value, char (&condition)[ConditionCapacity])
{
    if (value.size() >= sizeof condition) {
        condition[0] = '\0';
        return;
    }
    std::memcpy(condition, value.data(), value.size());
    condition[value.size()] = '\0';
}

// Several If-None-Match lines make one list ([RFC9110] 5.3).
void AddToIfNoneMatch(std::string_view value, Request& request)
{
    const std::size_t length = std::strlen(request.IfNoneMatch);
    const bool first = !request.HasIfNoneMatch;
    request.HasIfNoneMatch = true;
    if (!first && length == 0)
        return; // An earlier part was too long: the whole list stays unusable.
    const std::size_t needed = length + (first ? 0 : 1) + value.size();
    if (needed >= sizeof request.IfNoneMatch) {
        request.IfNoneMatch[0] = '\0';
        return;
    }
    char* end = request.IfNoneMatch + length;
    if (!first)
        *end++ = ',';
    std::memcpy(end, value.data(), value.size());
    end[value.size()] = '\0';
}

void TakeMethodLine(
    ConnectionRecord* record, const char* line, RequestMethod method, LineLength length, Request& request)
{
    SetRequestLine(record, line);
    request.Method = method;
    // Never the file that the line's first part names: the URL may have been cut.
    request.LineTooLong = length == LineLength::Cut;
    const char* url = std::strchr(line, ' ') + 1;
    const std::size_t urlLength = std::strcspn(url, "? ");
    std::memcpy(request.RequestUrl, url, urlLength);
    request.RequestUrl[urlLength] = '\0';
    // Every other query is ignored, as it always was.
    const char* query = url + urlLength;
    request.WantsArchive = IsQuery(query, "zip");
    request.WantsSend = request.TakesBodies && IsQuery(query, "send");
}

// Digits alone, at most 19 of them, so that the number fits.
bool ReadLength(std::string_view value, std::uint64_t* length)
{
    if (value.empty() || value.size() > 19)
        return false;
    *length = 0;
    for (char c : value) {
        if (c < '0' || c > '9')
            return false;
        *length = *length * 10 + static_cast<unsigned>(c - '0');
    }
    return true;
}

// Several Content-Length lines must agree ([RFC9110] 8.6).
void TakeContentLength(std::string_view value, Request& request)
{
    std::uint64_t length = 0;
    const bool valid = ReadLength(value, &length);
    if (request.Framing == BodyFraming::Chunked || request.Framing == BodyFraming::Unusable)
        return;
    if (!valid || (request.Framing == BodyFraming::Length && request.ContentLength != length)) {
        request.Framing = BodyFraming::Unusable;
        return;
    }
    request.Framing = BodyFraming::Length;
    request.ContentLength = length;
}

bool EqualsIgnoringCase(std::string_view value, const char* text)
{
    return value.size() == std::strlen(text) && StartsWithIgnoringCase(value.data(), text);
}

// Only chunked is read; any other coding leaves a body this server cannot take.
void TakeTransferEncoding(std::string_view value, Request& request)
{
    request.Framing = EqualsIgnoringCase(value, "chunked") ? BodyFraming::Chunked : BodyFraming::Unusable;
    request.ContentLength = 0;
}

// The headers of a request that sends a body.
bool TakeBodyHeader(const char* line, Request& request)
{
    bool found = false;
    std::string_view value = HeaderValue(line, "Content-Length", &found);
    if (found) {
        TakeContentLength(value, request);
        return true;
    }
    if (value = HeaderValue(line, "Transfer-Encoding", &found); found) {
        TakeTransferEncoding(value, request);
        return true;
    }
    if (value = HeaderValue(line, "Expect", &found); found) {
        request.ExpectsContinue = EqualsIgnoringCase(value, "100-continue");
        return true;
    }
    if (value = HeaderValue(line, "Content-Type", &found); found) {
        const bool fits = value.size() < sizeof request.ContentType;
        std::memcpy(request.ContentType, value.data(), fits ? value.size() : 0);
        request.ContentType[fits ? value.size() : 0] = '\0';
        return true;
    }
    return false;
}

bool TakeHeader(const char* line, Request& request)
{
    bool found = false;
    std::string_view value = HeaderValue(line, "Range", &found);
    if (found) {
        // The line's own buffer ends right after the value's trailing blanks,
        // which the parser allows.
        request.Range = ParseRangeValue(value.data());
        return true;
    }
    if (value = HeaderValue(line, "If-Range", &found); found) {
        request.HasIfRange = true;
        TakeCondition(value, request.IfRange);
        return true;
    }
    if (value = HeaderValue(line, "If-None-Match", &found); found) {
        AddToIfNoneMatch(value, request);
        return true;
    }
    if (value = HeaderValue(line, "If-Modified-Since", &found); found) {
        char date[64];
        // A date that cannot be read is no condition ([RFC9110] 13.1.3).
        request.HasIfModifiedSince = false;
        if (value.size() < sizeof date) {
            std::memcpy(date, value.data(), value.size());
            date[value.size()] = '\0';
            request.HasIfModifiedSince = ParseHttpDate(date, &request.IfModifiedSince);
        }
        return true;
    }
    return false;
}

}

void ClassifyHeadLine(ConnectionRecord* record, const char* line, LineLength length, Request& request)
{
    if (StartsWithIgnoringCase(line, "GET "))
        TakeMethodLine(record, line, RequestMethod::Get, length, request);
    else if (StartsWithIgnoringCase(line, "HEAD "))
        TakeMethodLine(record, line, RequestMethod::Head, length, request);
    else if (request.TakesBodies && StartsWithIgnoringCase(line, "POST "))
        TakeMethodLine(record, line, RequestMethod::Post, length, request);
    else if (request.TakesBodies && StartsWithIgnoringCase(line, "PUT "))
        TakeMethodLine(record, line, RequestMethod::Put, length, request);
    else if (!TakeHeader(line, request))
        (void)TakeBodyHeader(line, request);
}

namespace {

// How much of an arrived head is read in one go: a few hundred bytes are usual; the
// rest of a longer head is read a line at a time.
constexpr std::size_t ArrivedHeadRead = 8 * 1024;

enum class ArrivedHead {
    Taken,
    Partial, // The head goes on past the bytes read: its unfinished line is in line.
    Stalled, // Nothing came within the time-out, or the peer closed.
};

// Sorts bytes read from the head into request a line at a time, as the line reader
// would, up to the line whose text is empty (one that begins with LF, CR or NUL),
// which ends the head. What follows that line is a body or belongs to no request
// this server reads, since its reply ends the connection.
ArrivedHead SortArrivedBytes(
    ConnectionRecord* record, const char* bytes, std::size_t count, HeadLineText& line, Request& request)
{
    for (std::size_t at = 0; at < count; ++at) {
        if (bytes[at] != '\n') {
            line.Take(bytes[at]);
            continue;
        }
        line.End();
        if (line.Buffer[0] == '\0')
            return ArrivedHead::Taken;
        ClassifyHeadLine(record, line.Buffer, line.TextCut ? LineLength::Cut : LineLength::Whole, request);
        line = HeadLineText { line.Buffer, line.Capacity };
    }
    return ArrivedHead::Partial;
}

// The first read of the head: one that waits by itself on a socket whose receive
// time-out the first wait covers, and then waits on for the rest of that wait; else
// one that does not wait, and waits only when no byte has arrived yet.
long ReceiveFirstBytes(int socket, char* head, std::size_t size, const HeadLimits& limits, std::uint32_t receiveTimeout)
{
    std::uint32_t waited = 0;
    long received = platform::net::NothingYet;
    if (receiveTimeout != 0 && receiveTimeout <= FirstHeadWait(limits)) {
        const std::uint32_t started = platform::clock::GetTickCount();
        received = platform::net::ReceiveWithinTimeout(socket, head, size);
        waited = platform::clock::GetTickCount() - started;
    } else {
        received = platform::net::ReceiveWithoutWaiting(socket, head, size);
    }
    if (received != platform::net::NothingYet)
        return received;
    if (!WaitForHeadBytes(socket, limits, waited))
        return 0;
    return platform::net::Receive(socket, head, size);
}

// The length of the head at the start of data, up to and with the line whose text
// is empty (one that begins with LF, CR or NUL); all of data when no such line is
// there, since every byte of it is then the head's.
std::size_t HeadBytesIn(const char* data, std::size_t length)
{
    for (std::size_t start = 0; start < length;) {
        const void* found = std::memchr(data + start, '\n', length - start);
        if (!found)
            return length;
        const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(found) - data) + 1;
        if (data[start] == '\n' || data[start] == '\r' || data[start] == '\0')
            return end;
        start = end;
    }
    return length;
}

// The first bytes of a head that a body may follow: looked at first, then only the
// head's own are taken, so that the body's first bytes stay in the socket for the
// body's reader.
long ReceiveFirstHeadBytesOnly(int socket, char* head, std::size_t size, const HeadLimits& limits)
{
    long seen = platform::net::PeekWithoutWaiting(socket, head, size);
    if (seen == platform::net::NothingYet) {
        if (!WaitForHeadBytes(socket, limits))
            return 0;
        seen = platform::net::PeekWithoutWaiting(socket, head, size);
    }
    if (seen <= 0)
        return seen == platform::net::NothingYet ? 0 : seen;
    const std::size_t take = HeadBytesIn(head, static_cast<std::size_t>(seen));
    return platform::net::Receive(socket, head, take) == static_cast<long>(take) ? static_cast<long>(take) : -1;
}

// The common case: the whole head arrives together, so it is taken with one read
// (ReceiveFirstBytes), or with one look and one read while a body may follow it.
ArrivedHead TakeArrivedHead(ConnectionRecord* record, int socket, Request& request, HeadLimits& limits,
    HeadLineText& line, std::uint32_t receiveTimeout)
{
    char head[ArrivedHeadRead];
    const long received = request.TakesBodies ? ReceiveFirstHeadBytesOnly(socket, head, sizeof head, limits)
                                              : ReceiveFirstBytes(socket, head, sizeof head, limits, receiveTimeout);
    if (received <= 0)
        return ArrivedHead::Stalled; // Closed, or failed: as the line reader finds it.
    // Far below the head's limit, which the line reader keeps for the rest.
    limits.BytesLeft -= static_cast<std::size_t>(received);
    return SortArrivedBytes(record, head, static_cast<std::size_t>(received), line, request);
}

// A head that arrives in pieces: a line at a time, each wait under the time-out
// and the whole head under its limits, beginning with the line already begun.
HeadOutcome TakeHeadByLines(
    ConnectionRecord* record, int socket, Request& request, HeadLimits& limits, HeadLineText& line)
{
    for (;;) {
        const LineOutcome outcome = ContinueRequestLine(socket, line, limits);
        if (outcome != LineOutcome::Complete) {
            // A head that never ends in time is a stall; one that is too long, no
            // request this server reads.
            return outcome == LineOutcome::Stalled ? HeadOutcome::Stalled : HeadOutcome::NoRequest;
        }
        if (line.Buffer[0] == '\0')
            return HeadOutcome::Taken; // The empty line ends the head.
        ClassifyHeadLine(record, line.Buffer, line.TextCut ? LineLength::Cut : LineLength::Whole, request);
        line = HeadLineText { line.Buffer, line.Capacity };
    }
}

}

HeadOutcome TakeRequest(ConnectionRecord* record, Request& request, HeadReading reading, std::uint32_t receiveTimeout)
{
    const int socket = record->Socket.load(std::memory_order_relaxed);
    request.TakesBodies = ReadServerSettings().EnableReceive != 0;
    HeadLimits limits = StartHeadLimits();
    char lineBuffer[HeadLineCapacity];
    HeadLineText line { lineBuffer, sizeof lineBuffer };
    const ArrivedHead arrived = reading == HeadReading::WholeWhenArrived
        ? TakeArrivedHead(record, socket, request, limits, line, receiveTimeout)
        : ArrivedHead::Partial;
    if (arrived == ArrivedHead::Stalled)
        return HeadOutcome::Stalled;
    if (arrived == ArrivedHead::Partial) {
        const HeadOutcome byLines = TakeHeadByLines(record, socket, request, limits, line);
        if (byLines != HeadOutcome::Taken)
            return byLines;
    }
    if (request.Method == RequestMethod::None)
        return HeadOutcome::NoRequest;
    if (request.LineTooLong)
        return HeadOutcome::LineTooLong;
    return HeadOutcome::Taken;
}
