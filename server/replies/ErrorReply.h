// The bytes of a short HTML error reply.
#pragma once

#include <cstddef>

enum class Status;

// Whether a reply carries its body: a HEAD request gets the head alone.
enum class ReplyBody { Sent, Omitted };

constexpr std::size_t ErrorReplyCapacity = 512;

// Writes the status line, the Server, Content-Length, Content-Type and Connection
// headers (and extraHeader, a line without its line end, when given) and a body
// naming the status; returns the reply's length.
std::size_t FormatErrorReply(
    char (&reply)[ErrorReplyCapacity], Status status, ReplyBody body, const char* extraHeader = nullptr);
