// Sorting one line of a request head into the Request it builds.
#pragma once

struct ConnectionRecord;
struct Request;

// Whether the line was longer than the buffer that holds it.
enum class LineLength { Whole, Cut };

// Sorts one head line into request: a GET or HEAD line (any letter case), and a
// POST or PUT line when request.TakesBodies, sets the RequestLine, the method and
// the URL, cut at the first '?' or space, and whether the query is exactly "zip"
// (or, taking bodies, "send"); Range, If-Range, If-None-Match, If-Modified-Since,
// Content-Length, Transfer-Encoding, Expect and Content-Type lines (names in any
// case) set what they name; every other line is ignored.
void ClassifyHeadLine(ConnectionRecord* record, const char* line, LineLength length, Request& request);
