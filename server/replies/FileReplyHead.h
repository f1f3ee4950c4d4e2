// The head of a file reply.
#pragma once

#include <cstddef>
#include <cstdint>

struct FileReplyPlan;
struct FileValidators;

// Room for the longest extra line too: an archive's file names, percent-encoded.
constexpr std::size_t FileReplyHeadCapacity = 2048;

// Writes the head for the plan, ending with its empty line; returns its length.
// validators and extraHeader may be null. The lines: the status line, Server,
// Content-Length and Content-Type (not for 304), Content-Range (206; and 200 or 404
// of a file that is not empty, naming all of it), Accept-Ranges (200 and 206),
// Last-Modified and ETag (with validators), extraHeader (not for 304), Connection:
// close.
std::size_t FormatFileReplyHead(char (&head)[FileReplyHeadCapacity], const FileReplyPlan& plan, std::uint64_t size,
    const char* mimeType, const FileValidators* validators, const char* extraHeader = nullptr);
