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
// A Content-Type value; a longer one is no form this server reads.
constexpr std::size_t ContentTypeCapacity = 512;

enum class RequestMethod {
    None, // No method line yet.
    Get,
    Head, // The same reply as GET, without its body.
    Post, // A form that sends files; taken only while receiving is on.
    Put, // One file as the body; taken only while receiving is on.
};

// How the request's body is delimited.
enum class BodyFraming {
    None, // Neither Content-Length nor Transfer-Encoding: no body.
    Length, // Content-Length.
    Chunked, // Transfer-Encoding: chunked (which wins over a Content-Length).
    Unusable, // Lengths that disagree or cannot be read, or another transfer coding.
};

// Fields are set by StartRequest, not by value-initialisation: the buffers are
// written only as far as a request needs them, so that an idle connection's
// thread keeps few pages of stack.
struct Request {
    char RequestUrl[RequestUrlCapacity]; // As received: nothing decoded.
    RequestMethod Method;
    bool WantsArchive; // The query was exactly "zip": a folder as one archive.
    bool WantsSend; // The query was exactly "send": the send page, or a form's files.
    bool TakesBodies; // Receiving was on as the head was read: POST and PUT are taken.
    bool LineTooLong; // The method line was longer than a head line may be.
    ByteRangeRequest Range; // From the last Range line.
    bool HasIfRange;
    char IfRange[ConditionCapacity]; // Empty when too long: it then never matches.
    bool HasIfNoneMatch;
    char IfNoneMatch[ConditionCapacity]; // Every line's list, joined; empty when too long.
    bool HasIfModifiedSince; // Only a date that could be read.
    std::int64_t IfModifiedSince; // Seconds since 1970.
    BodyFraming Framing;
    std::uint64_t ContentLength; // With Framing Length.
    bool ExpectsContinue; // Expect: 100-continue.
    char ContentType[ContentTypeCapacity]; // Empty when none, or too long.
};

// Puts request in the state of a head not yet read: no method, no URL, no range,
// no conditions.
inline void StartRequest(Request& request)
{
    request.RequestUrl[0] = '\0';
    request.Method = RequestMethod::None;
    request.WantsArchive = false;
    request.WantsSend = false;
    request.TakesBodies = false;
    request.LineTooLong = false;
    request.Range = ByteRangeRequest { RangeForm::None, 0, 0 };
    request.HasIfRange = false;
    request.IfRange[0] = '\0';
    request.HasIfNoneMatch = false;
    request.IfNoneMatch[0] = '\0';
    request.HasIfModifiedSince = false;
    request.IfModifiedSince = 0;
    request.Framing = BodyFraming::None;
    request.ContentLength = 0;
    request.ExpectsContinue = false;
    request.ContentType[0] = '\0';
}
