// Sending a file, the folder's default file, a listing or the 404 document.
#pragma once

#include "server/MapUrlToPath.h"

#include <cstddef>

constexpr std::size_t MimeTypeCapacity = 64; // At most 63 characters.

struct ReplyTarget {
    char ResolvedPath[ResolvedPathCapacity]; // What is sent, unless a listing is.
    int ListingFile; // An open listing, or NoFile.
    char MimeType[MimeTypeCapacity]; // Set for a listing; looked up for a file.
};

struct ConnectionRecord;
struct Request;

// Opens the target (unless it is a listing), sends the head and the body from the
// range start, counting every block, logs the outcome, then closes the file and the
// connection. The record's StatusLine is already chosen. Ends with the connection
// closed; the caller must not touch the record afterwards.
void TransferFile(ConnectionRecord* record, const Request& request, ReplyTarget& target);
