// Sending a file, the folder's default file, a listing or the 404 document.
#pragma once

#include "platform/files/Files.h"
#include "server/ChooseFileReply.h"
#include "server/MapUrlToPath.h"

#include <cstddef>

constexpr std::size_t MimeTypeCapacity = 64; // At most 63 characters.

struct ReplyTarget {
    TargetKind Kind;
    char ResolvedPath[ResolvedPathCapacity]; // What is sent, unless a listing is.
    int File; // What is sent, open: the file, the 404 document or the listing.
    platform::files::FileFacts Facts; // The file's or the document's; not a listing's.
    char MimeType[MimeTypeCapacity]; // Set for a listing; looked up for a file.
    const char* LoggedUrl; // The URL as the log line shows it.
};

struct ConnectionRecord;
struct Request;

// Chooses the reply for the open target from the request's range and conditions,
// sends the head and, unless it is HEAD or 304, the body, counting what the client
// receives; logs the outcome, then closes the file and the connection. The caller
// must not touch the record afterwards.
void TransferFile(ConnectionRecord* record, const Request& request, ReplyTarget& target);
