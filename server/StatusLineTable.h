// The status line texts of every reply. A record's StatusLine points into this
// table, never to a copy, so the status panel can show it at any moment.
#pragma once

enum class Status {
    Ok, // 200: a file, default file or listing from its first byte.
    PartialContent, // 206: the same from a range start.
    BadRequest, // 400: the head held no GET line, or the URL a NUL byte.
    Forbidden, // 403: outside the root, or a folder with nothing to show.
    NotFound, // 404: the target is missing.
    RangeNotSatisfiable, // 416: the range start lies beyond the end of the file.
    InternalServerError, // 500: the target could not be opened, or no listing made.
    TimedOut, // 502: the head was not read to its end.
};

extern const char* const StatusLineTable[];

inline const char* StatusText(Status status)
{
    return StatusLineTable[static_cast<int>(status)];
}
