#include "server/replies/FileValidators.h"

#include <cstdio>
#include <cstring>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Moves past one list member: an optional W/ and a quoted tag. Sets tag and
// length to the quoted part; false at junk.
bool NextEntityTag(const char*& text, const char** tag, std::size_t* length)
{
    if (text[0] == 'W' && text[1] == '/')
        text += 2;
    if (*text != '"')
        return false;
    const char* closing = std::strchr(text + 1, '"');
    if (!closing)
        return false;
    *tag = text;
    *length = static_cast<std::size_t>(closing - text) + 1;
    text = closing + 1;
    return true;
}

}

FileValidators MakeFileValidators(std::int64_t modifiedSeconds, std::uint32_t modifiedNanoseconds, std::uint64_t size)
{
    FileValidators validators {};
    // Nanoseconds since 1970 in 64 bits reach the year 2554; wrapping past that
    // still changes with the time.
    const std::uint64_t nanoseconds
        = static_cast<std::uint64_t>(modifiedSeconds) * 1'000'000'000u + modifiedNanoseconds;
    std::snprintf(validators.EntityTag, sizeof validators.EntityTag, "\"%llx-%llx\"",
        static_cast<unsigned long long>(nanoseconds), static_cast<unsigned long long>(size));
    FormatHttpDate(modifiedSeconds, validators.LastModified);
    validators.ModifiedSeconds = modifiedSeconds;
    return validators;
}

bool IfNoneMatchMatches(const char* text, const char* entityTag)
{
    const std::size_t tagLength = std::strlen(entityTag);
    for (;;) {
        while (IsBlank(*text) || *text == ',')
            ++text;
        if (*text == '\0')
            return false;
        if (*text == '*')
            return true;
        const char* tag = nullptr;
        std::size_t length = 0;
        if (!NextEntityTag(text, &tag, &length))
            return false;
        if (length == tagLength && std::memcmp(tag, entityTag, length) == 0)
            return true;
    }
}

bool IfRangeMatches(const char* value, const FileValidators& validators)
{
    return IfRangeMatchesTag(value, validators) || std::strcmp(value, validators.LastModified) == 0;
}

bool IfRangeMatchesTag(const char* value, const FileValidators& validators)
{
    // A weak tag never matches here: a range needs the very same bytes.
    return std::strcmp(value, validators.EntityTag) == 0;
}
