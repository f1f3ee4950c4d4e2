// The short HTML error reply, its log line and the end of the connection.
#pragma once

enum class Status;
struct ConnectionRecord;
struct Request;

// Whether a reply carries its body: a HEAD request gets the head alone.
enum class ReplyBody { Sent, Omitted };

ReplyBody ReplyBodyFor(const Request& request);

// Sets the record's StatusLine, sends the status line, the Server, Content-Length,
// Content-Type and Connection headers (and extraHeader, a line without its line
// end, when given) and a body naming the status, logs "[url -> client]  status"
// (or "[client]  status" without a url) and closes the connection. The caller must
// not touch the record afterwards.
void SendErrorReply(ConnectionRecord* record, const char* url, Status status, ReplyBody body = ReplyBody::Sent,
    const char* extraHeader = nullptr);
