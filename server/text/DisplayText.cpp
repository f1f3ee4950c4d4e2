#include "server/text/DisplayText.h"

#include "server/text/Utf8.h"

#include <cstring>

namespace {

void AppendEscaped(std::string& out, unsigned char byte)
{
    static const char Digits[] = "0123456789ABCDEF";
    out += '%';
    out += Digits[byte >> 4];
    out += Digits[byte & 15];
}

// Whether a valid character is a C1 control, which some terminals take as the start
// of an escape sequence just like ESC.
bool IsC1Control(const unsigned char* character, std::size_t length)
{
    return length == 2 && character[0] == 0xC2 && character[1] <= 0x9F;
}

}

std::string DisplayText(const char* text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const std::size_t length = std::strlen(text);
    std::string out;
    out.reserve(length);
    for (std::size_t at = 0; at < length;) {
        if (bytes[at] >= 0x20 && bytes[at] < 0x7F) {
            out += static_cast<char>(bytes[at++]);
            continue;
        }
        const std::size_t character = bytes[at] < 0x80 ? 0 : Utf8CharacterLength(bytes + at, length - at);
        if (character == 0 || IsC1Control(bytes + at, character)) {
            // One byte at a time: the next may begin a valid character.
            const std::size_t escaped = character == 0 ? 1 : character;
            for (std::size_t i = 0; i < escaped; ++i)
                AppendEscaped(out, bytes[at + i]);
            at += escaped;
            continue;
        }
        out.append(text + at, character);
        at += character;
    }
    return out;
}
