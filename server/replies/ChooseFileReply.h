// Which reply a file gets: whole, a byte range, "not modified" or "range not
// satisfiable", from the request's range and conditions ([RFC9110] 13.2.2 order).
#pragma once

#include <cstdint>

enum class Status;
struct FileValidators;
struct Request;

// What is sent: a file in the root (with validators), a listing, the 404 document,
// which is always sent whole under its own status, or a folder's archive (with
// validators, of which If-Range takes the entity tag alone).
enum class TargetKind { File, Listing, NotFoundDocument, Archive };

struct FileReplyPlan {
    Status ReplyStatus; // Ok, PartialContent, NotModified, NotFound or RangeNotSatisfiable.
    std::uint64_t First; // The first body byte.
    std::uint64_t Length; // How many body bytes the reply announces.
};

// validators is null for targets without them (listings, the 404 document).
FileReplyPlan ChooseFileReply(
    const Request& request, TargetKind kind, std::uint64_t size, const FileValidators* validators);
