// The status line texts of every reply. A record's StatusLine points into this
// table, never to a copy, so the status panel can show it at any moment.
#pragma once

enum class Status {
    Ok, // 200: a file, default file or listing, whole.
    PartialContent, // 206: the byte range that the request asked for.
    MovedPermanently, // 301: the private link's key without its '/'.
    NotModified, // 304: the client's copy is current.
    BadRequest, // 400: the head held no method line taken, the URL a NUL byte, or a
                // body was no form that can be read.
    Forbidden, // 403: outside the root, or a folder with nothing to show.
    NotFound, // 404: the target is missing.
    UriTooLong, // 414: the GET or HEAD line, or the path it names, is too long.
    RangeNotSatisfiable, // 416: the range lies beyond the end of the file.
    InternalServerError, // 500: the target could not be opened, or no listing made.
    TimedOut, // 502: the head was not read to its end.
    ServiceUnavailable, // 503: the client's address has its share of connections, or
                        // the receive folder is missing or cannot be written.
    Created, // 201: a PUT's file was stored.
    LengthRequired, // 411: a PUT with neither Content-Length nor chunked.
    InsufficientStorage, // 507: a received file would leave too little free space.
};

extern const char* const StatusLineTable[];

inline const char* StatusText(Status status)
{
    return StatusLineTable[static_cast<int>(status)];
}
