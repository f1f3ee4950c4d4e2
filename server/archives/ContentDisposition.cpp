#include "server/archives/ContentDisposition.h"

#include "server/text/UrlCoding.h"
#include "server/text/Utf8.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

std::string StandIn(const std::string& name, bool utf8)
{
    std::string ascii;
    for (std::size_t at = 0; at < name.size();) {
        const auto c = static_cast<unsigned char>(name[at]);
        const bool plain = c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '%';
        ascii += plain ? static_cast<char>(c) : '_';
        // One '_' for each character of a UTF-8 name, for each byte of another.
        const std::size_t length = c >= 0x80 && utf8
            ? Utf8CharacterLength(reinterpret_cast<const unsigned char*>(name.data() + at), name.size() - at)
            : 1;
        at += length > 0 ? length : 1;
    }
    return ascii;
}

// The name percent-encoded for filename*: the URL's unreserved characters are all
// attr-chars of RFC 8187, and the name, one segment of a path, holds no '/'.
std::string Encoded(const std::string& text)
{
    char encoded[ContentDispositionCapacity];
    std::size_t length = 0;
    (void)PercentEncode(text.c_str(), encoded, sizeof encoded, &length);
    return std::string(encoded, length);
}

}

void FormatContentDisposition(
    const char* name, std::size_t nameLength, const char* suffix, char (&line)[ContentDispositionCapacity])
{
    const std::string whole = (nameLength > 0 ? std::string(name, nameLength) : std::string("folder")) + suffix;
    const bool utf8 = IsValidUtf8(whole.data(), whole.size(), Utf8Ending::Complete);
    const std::string ascii = StandIn(whole, utf8);
    const std::string text = "Content-Disposition: attachment; filename=\"" + ascii + "\"; filename*=UTF-8''"
        + Encoded(utf8 ? whole : ascii);
    const std::size_t length = std::min(text.size(), sizeof line - 1);
    std::memcpy(line, text.data(), length);
    line[length] = '\0';
}
