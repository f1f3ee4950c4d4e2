// What the intake takes from a request head, private to its connection thread.
#pragma once

#include "server/ByteRange.h"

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

struct Request {
    char RequestUrl[RequestUrlCapacity]; // As received: nothing decoded.
    RequestMethod Method;
    bool LineTooLong; // The GET or HEAD line was longer than a head line may be.
    ByteRangeRequest Range; // From the last Range line.
    bool HasIfRange;
    char IfRange[ConditionCapacity]; // Empty when too long: it then never matches.
    bool HasIfNoneMatch;
    char IfNoneMatch[ConditionCapacity]; // Every line's list, joined; empty when too long.
    bool HasIfModifiedSince; // Only a date that could be read.
    std::int64_t IfModifiedSince; // Seconds since 1970.
};
