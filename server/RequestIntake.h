// The intake of a request head: the GET or HEAD line, the range and the conditions.
#pragma once

struct ConnectionRecord;
struct Request;

// Reads the head line by line until its empty line, keeping the last GET or HEAD
// line in the record's RequestLine and its URL, range and conditions in request.
// False when the head stalled, closed, held no GET or HEAD line or one too long:
// the error reply has then been sent and the connection closed, so the caller must
// not touch the record again.
bool TakeRequest(ConnectionRecord* record, Request& request);

// Whether the line was longer than the buffer that holds it.
enum class LineLength { Whole, Cut };

// Sorts one head line into request: a GET or HEAD line (any letter case) sets the
// RequestLine, the method and the URL, cut at the first '?' or space; Range,
// If-Range, If-None-Match and If-Modified-Since lines (names in any case) set what
// they name; every other line is ignored.
void ClassifyHeadLine(ConnectionRecord* record, const char* line, LineLength length, Request& request);
