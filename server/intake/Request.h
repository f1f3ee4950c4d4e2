// What the intake takes from a request head, private to its connection thread.
#pragma once

#include "server/intake/RangeHeader.h"

#include <cstddef>
#include <cstdint>

// A head line keeps at most 8 KiB; a GET or HEAD line that is longer gets 414.
constexpr std::size_t HeadLineCapacity = 8 * 1024 + 1;
// The URL of the longest line, plus room for the '/' that a listing appends.
constexpr std::size_t RequestUrlCapacity = HeadLineCapacity + 1;
// If-Range and If-None-Match values; a longer value never matches.
constexpr std::size_t ConditionCapacity = 1024;

enum class RequestMethod {
    None, // No GET or HEAD line yet.
    Get,
    Head, // The same reply as GET, without its body.
};

// Fields are set by StartRequest, not by value-initialisation: the buffers are
// written only as far as a request needs them, so that an idle connection's
// thread keeps few pages of stack.
struct Request {
    char RequestUrl[RequestUrlCapacity]; // As received: nothing decoded.
    RequestMethod Method;
    bool WantsArchive; // The query was exactly "zip": a folder as one archive.
    bool LineTooLong; // The GET or HEAD line was longer than a head line may be.
    ByteRangeRequest Range; // From the last Range line.
    bool HasIfRange;
    char IfRange[ConditionCapacity]; // Empty when too long: it then never matches.
    bool HasIfNoneMatch;
    char IfNoneMatch[ConditionCapacity]; // Every line's list, joined; empty when too long.
    bool HasIfModifiedSince; // Only a date that could be read.
    std::int64_t IfModifiedSince; // Seconds since 1970.
};

// Puts request in the state of a head not yet read: no method, no URL, no range,
// no conditions.
inline void StartRequest(Request& request)
{
    request.RequestUrl[0] = '\0';
    request.Method = RequestMethod::None;
    request.WantsArchive = false;
    request.LineTooLong = false;
    request.Range = ByteRangeRequest { RangeForm::None, 0, 0 };
    request.HasIfRange = false;
    request.IfRange[0] = '\0';
    request.HasIfNoneMatch = false;
    request.IfNoneMatch[0] = '\0';
    request.HasIfModifiedSince = false;
    request.IfModifiedSince = 0;
}
