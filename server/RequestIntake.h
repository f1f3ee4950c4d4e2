// The intake of a request head: the GET line and an optional range start.
#pragma once

#include <cstdint>

struct ConnectionRecord;
struct Request;

// Reads the head line by line until its empty line, keeping the last GET line in
// the record's RequestLine and its URL and the last range start in request. False
// when the head stalled, closed or held no GET line: the error reply has then been
// sent and the connection closed, so the caller must not touch the record again.
bool TakeRequest(ConnectionRecord* record, Request& request);

// Sorts one head line into request: a GET line (any letter case) sets the
// RequestLine and the URL, cut at the first '?' or space; a "Range: bytes=" line
// sets the range start; every other line is ignored.
void ClassifyHeadLine(ConnectionRecord* record, const char* line, Request& request);

// The start of a "bytes=" value as the intake reads it: white space skipped, an
// optional sign, decimal digits (none give 0), clamped to 4294967295, a '-'
// negating modulo 2^32. 4294967295 means no range (NoRange).
std::int64_t ParseRangeStart(const char* text);
