#include "server/replies/StatusLineTable.h"

const char* const StatusLineTable[] = {
    "HTTP/1.1 200 OK",
    "HTTP/1.1 206 Partial Content",
    "HTTP/1.1 301 Moved Permanently",
    "HTTP/1.1 304 Not Modified",
    "HTTP/1.1 400 Bad Request",
    "HTTP/1.1 403 Forbidden",
    "HTTP/1.1 404 Not Found",
    "HTTP/1.1 414 URI Too Long",
    "HTTP/1.1 416 Range Not Satisfiable",
    "HTTP/1.1 500 Internal Server Error",
    "HTTP/1.1 502 Timed Out",
    "HTTP/1.1 503 Service Unavailable",
    "HTTP/1.1 201 Created",
    "HTTP/1.1 411 Length Required",
    "HTTP/1.1 507 Insufficient Storage",
};

static_assert(sizeof StatusLineTable / sizeof StatusLineTable[0] == static_cast<int>(Status::InsufficientStorage) + 1,
    "Every status has its text.");
