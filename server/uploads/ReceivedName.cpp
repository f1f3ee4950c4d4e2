// MakeReceivedName, NumberReceivedName and PutNameFromUrl.
#include "server/uploads/ReceivedName.h"

#include "server/text/UrlCoding.h"
#include "server/text/Utf8.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr std::size_t LongestName = StoredNameCapacity - 1;
// A longer "extension" is rather a name with a dot in it: it is cut like the rest.
constexpr std::size_t LongestKeptExtension = 64;

// Where the extension starts (its '.'), or length when there is none; a leading
// dot starts no extension.
std::size_t ExtensionStart(const char* name, std::size_t length)
{
    for (std::size_t at = length; at > 1; --at) {
        if (name[at - 1] == '.')
            return length - (at - 1) <= LongestKeptExtension ? at - 1 : length;
    }
    return length;
}

// Writes base cut at a character to fit, then middle and the extension: the whole
// at most LongestName bytes.
void JoinFitting(const char* name, std::size_t length, const char* middle, char (&out)[StoredNameCapacity])
{
    const std::size_t extension = ExtensionStart(name, length);
    const std::size_t tail = std::strlen(middle) + (length - extension);
    const std::size_t room = tail < LongestName ? LongestName - tail : 0;
    const std::size_t base = extension > room ? Utf8CutLength(name, extension, room) : extension;
    std::memcpy(out, name, base);
    std::size_t at = base;
    std::memcpy(out + at, middle, std::strlen(middle));
    at += std::strlen(middle);
    std::memcpy(out + at, name + extension, length - extension);
    at += length - extension;
    out[at] = '\0';
}

// How much of a name's part before its extension is made safe: more than fits.
constexpr std::size_t SafeBaseLimit = LongestName * 2 + 4;

// Appends part to out at length, each byte of a C0 control, DEL or invalid UTF-8
// made '_', while a whole character still fits below limit.
void AppendSafe(std::string_view part, char* out, std::size_t& length, std::size_t limit)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(part.data());
    for (std::size_t at = 0; at < part.size() && length + 4 < limit;) {
        const std::size_t character = Utf8CharacterLength(bytes + at, part.size() - at);
        if (character == 0 || bytes[at] < 0x20 || bytes[at] == 0x7F) {
            out[length++] = '_';
            ++at;
            continue;
        }
        std::memcpy(out + length, bytes + at, character);
        length += character;
        at += character;
    }
}

void StampedName(std::int64_t nowSeconds, char (&name)[StoredNameCapacity])
{
    const std::time_t seconds = static_cast<std::time_t>(nowSeconds);
    std::tm parts {};
    (void)localtime_r(&seconds, &parts);
    std::strftime(name, sizeof name, "received-%Y%m%d-%H%M%S", &parts);
}

}

void MakeReceivedName(std::string_view raw, std::int64_t nowSeconds, char (&name)[StoredNameCapacity])
{
    const std::size_t slash = raw.find_last_of("/\\");
    if (slash != std::string_view::npos)
        raw.remove_prefix(slash + 1);
    if (raw.empty() || raw == "." || raw == "..")
        return StampedName(nowSeconds, name);
    // Made safe first, up to a little more than fits, so that the cut lands on
    // what the name really shows; the extension apart, so that a name far too long
    // keeps it too.
    const std::size_t extension = ExtensionStart(raw.data(), raw.size());
    char safe[SafeBaseLimit + LongestKeptExtension + 4];
    std::size_t length = 0;
    AppendSafe(raw.substr(0, extension), safe, length, SafeBaseLimit);
    AppendSafe(raw.substr(extension), safe, length, sizeof safe);
    if (safe[0] == '.')
        safe[0] = '_'; // Nothing received is hidden, nor takes our temporary pattern.
    JoinFitting(safe, length, "", name);
}

void NumberReceivedName(const char* name, unsigned number, char (&numbered)[StoredNameCapacity])
{
    char middle[24];
    std::snprintf(middle, sizeof middle, " (%u)", number);
    JoinFitting(name, std::strlen(name), middle, numbered);
}

std::size_t PutNameFromUrl(const char* url, char* name, std::size_t capacity)
{
    return PercentDecodeBytes(url, name, capacity);
}
