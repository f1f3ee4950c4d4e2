// ClassifyHeadLine: what one head line says of the request.
#include "server/intake/ClassifyHeadLine.h"

#include "server/intake/Request.h"
#include "server/session/ConnectionRecord.h"
#include "server/text/HttpDate.h"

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
