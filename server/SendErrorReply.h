// The short HTML error reply, its log line and the end of the connection.
#pragma once

enum class Status;
struct ConnectionRecord;

// Sets the record's StatusLine, sends the status line, the Server header and a body
// naming the status, logs "[url -> client]  status" (or "[client]  status" without
// a url) and closes the connection. The caller must not touch the record afterwards.
void SendErrorReply(ConnectionRecord* record, const char* url, Status status);
