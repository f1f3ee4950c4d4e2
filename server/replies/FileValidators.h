// The validators of a file reply and the conditions a request may make of them
// ([RFC9110] 8.8 validators, 13.1 preconditions).
#pragma once

#include "server/text/HttpDate.h"

#include <cstddef>
#include <cstdint>

constexpr std::size_t EntityTagCapacity = 40; // "\"" + 16 hex digits + "-" + 16 + "\"".

struct FileValidators {
    char EntityTag[EntityTagCapacity]; // Strong, with its quotes.
    char LastModified[HttpDateCapacity]; // IMF-fixdate.
    std::int64_t ModifiedSeconds; // Last-Modified's value, whole seconds.
};

// The validators of a file with this modification time and size. The entity tag
// changes whenever either does, also within one second.
FileValidators MakeFileValidators(std::int64_t modifiedSeconds, std::uint32_t modifiedNanoseconds, std::uint64_t size);

// Whether an If-None-Match value ("*" or a list of entity tags) matches the tag,
// compared weakly: W/"x" matches "x" ([RFC9110] 13.1.2).
bool IfNoneMatchMatches(const char* value, const char* entityTag);

// Whether an If-Range value lets the range apply: exactly the strong entity tag,
// or exactly the Last-Modified date ([RFC9110] 13.1.5).
bool IfRangeMatches(const char* value, const FileValidators& validators);
// Whether it is exactly the strong entity tag.
bool IfRangeMatchesTag(const char* value, const FileValidators& validators);
