// The short HTML error reply on a connection, its log line and the end of the
// connection.
#pragma once

#include "server/replies/ErrorReply.h"

struct ConnectionRecord;
struct Request;

ReplyBody ReplyBodyFor(const Request& request);

// Sets the record's StatusLine and sends the error reply (FormatErrorReply), without
// a log line, leaving the connection open.
void SendErrorReplyBytes(ConnectionRecord* record, Status status, ReplyBody body, const char* extraHeader = nullptr);

// Sets the record's StatusLine, sends the error reply (FormatErrorReply), logs
// "[url -> client]  status" (or "[client]  status" without a url) and closes the
// connection. The caller must not touch the record afterwards.
void SendErrorReply(ConnectionRecord* record, const char* url, Status status, ReplyBody body = ReplyBody::Sent,
    const char* extraHeader = nullptr);
