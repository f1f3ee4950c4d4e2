// Sending a file, the folder's default file, a listing, the 404 document or any
// other content that a body source gives.
#pragma once

#include "platform/files/Files.h"
#include "server/replies/ChooseFileReply.h"
#include "server/replies/MapUrlToPath.h"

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

struct BodySource;
struct ConnectionRecord;
struct FileValidators;
struct Request;

// When the head goes: with the body's first bytes, in one segment, or at once,
// because the first bytes may take a while to make.
enum class HeadSending { WithFirstBytes, AtOnce };

// What a reply with content says of it, besides its bytes.
struct ContentDescription {
    TargetKind Kind;
    std::uint64_t Size;
    const char* MimeType;
    const FileValidators* Validators; // Null when the content has none.
    const char* ExtraHeader; // One more head line without its line end, or null.
    const char* LoggedUrl; // The URL as the log line shows it.
    HeadSending Head;
};

// Chooses the reply for the content from the request's range and conditions,
// sends the head and, unless it is HEAD or 304, the body that the source gives for
// the chosen bytes, counting what the client receives; logs the outcome, closes the
// source and then the connection. The caller must not touch the record afterwards.
void SendContent(
    ConnectionRecord* record, const Request& request, const ContentDescription& content, BodySource& source);

// SendContent for the open target: its size and validators, and its content type
// looked up from its path unless it is a listing.
void TransferFile(ConnectionRecord* record, const Request& request, ReplyTarget& target);
