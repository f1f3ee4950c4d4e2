// What the PUT and the form readers of one request share: the connection, the
// open receive folder, the body's reader and a buffer for its bytes.
#pragma once

#include "server/uploads/BodyReader.h"

#include <cstddef>
#include <memory>

struct ConnectionRecord;
struct Request;

// Large reads: few system calls for a body of gigabytes.
constexpr std::size_t ReceiveBufferSize = 512 * 1024;

struct ReceiveSession {
    ConnectionRecord* Record;
    const Request* Taken;
    const char* LoggedUrl;
    int Folder; // The open receive folder.
    BodyReader Reader;
    std::unique_ptr<char[]> Buffer; // ReceiveBufferSize bytes.
};

// Why nothing more of a file was stored, as the reply says it.
constexpr const char* NoSpaceReason = "The receiving computer keeps its last free space: the file was not stored.";
constexpr const char* FailedReason = "The file could not be written to the receive folder.";

// The PUT's body as one file named by the URL; the reply, the log and the close.
void ReceivePutBody(ReceiveSession& session);

// The form's files; the result page, the log and the close.
void ReceiveFormBody(ReceiveSession& session, const char* boundary);
