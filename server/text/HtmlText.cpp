/*
 * Appends text to the caller's buffer, swapping five markup characters for the entities EntityFor
 * gives. The new length is stored only on success, so calls can be chained on one buffer.
 */
#include "server/text/HtmlText.h"

#include <cstring>

namespace {

const char* EntityFor(char c)
{
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    case '\'':
        return "&#39;";
    default:
        return nullptr;
    }
}

bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}

bool AppendHtmlEscaped(
    const char* text, std::size_t maxCharacters, char* out, std::size_t capacity, std::size_t* length)
{
    std::size_t at = *length;
    std::size_t characters = 0;
    for (const char* in = text; *in; ++in) {
        // A character begins at every byte that is not a continuation byte.
        if (maxCharacters != AllCharacters && !IsContinuationByte(*in) && characters++ == maxCharacters)
            break;
        const char* entity = EntityFor(*in);
        if (!entity && at + 1 < capacity) {
            out[at++] = *in; // Most bytes: as they are.
            continue;
        }
        // Without an entity this is reached only when not even one byte fits, so the check below
        // returns before memcpy could get a null pointer.
        const std::size_t needed = entity ? std::strlen(entity) : 1;
        // Equality already fails, as the terminator needs a byte: '&' alone becomes 5 bytes and
        // needs a capacity of 6.
        if (at + needed >= capacity) {
            out[*length] = '\0'; // What was there stays as it was.
            return false;
        }
        std::memcpy(out + at, entity, needed);
        at += needed;
    }
    out[at] = '\0';
    *length = at;
    return true;
}
