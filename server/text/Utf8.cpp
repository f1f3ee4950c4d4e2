#include "server/text/Utf8.h"

namespace {

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The lowest and highest value of the second byte after each lead byte rules out
// overlong forms, surrogates and values above U+10FFFF ([RFC3629] 4).
struct LeadRule {
    std::size_t Length;
    unsigned char SecondLow, SecondHigh;
};

LeadRule RuleFor(unsigned char lead)
{
    if (lead < 0x80)
        return { 1, 0, 0 };
    if (lead >= 0xC2 && lead <= 0xDF)
        return { 2, 0x80, 0xBF };
    if (lead == 0xE0)
        return { 3, 0xA0, 0xBF };
    if (lead == 0xED)
        return { 3, 0x80, 0x9F };
    if (lead >= 0xE1 && lead <= 0xEF)
        return { 3, 0x80, 0xBF };
    if (lead == 0xF0)
        return { 4, 0x90, 0xBF };
    if (lead >= 0xF1 && lead <= 0xF3)
        return { 4, 0x80, 0xBF };
    if (lead == 0xF4)
        return { 4, 0x80, 0x8F };
    return { 0, 0, 0 };
}

// How many bytes from the start form a valid beginning of a character, up to its
// whole length; 0 when even the first bytes are wrong.
std::size_t ValidPrefix(const unsigned char* bytes, std::size_t available, std::size_t* length)
{
    const LeadRule rule = RuleFor(bytes[0]);
    *length = rule.Length;
    if (rule.Length <= 1)
        return rule.Length;
    std::size_t valid = 1;
    if (valid < available && (bytes[1] < rule.SecondLow || bytes[1] > rule.SecondHigh))
        return 0;
    for (; valid < rule.Length && valid < available; ++valid) {
        if (!IsContinuation(bytes[valid]))
            return 0;
    }
    return valid;
}

}

std::size_t Utf8CharacterLength(const unsigned char* bytes, std::size_t available)
{
    if (available == 0)
        return 0;
    std::size_t length = 0;
    const std::size_t valid = ValidPrefix(bytes, available, &length);
    return length != 0 && valid == length ? length : 0;
}

bool IsValidUtf8(const char* text, std::size_t length, Utf8Ending ending)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::size_t at = 0;
    while (at < length) {
        if (bytes[at] < 0x80) {
            ++at;
            continue;
        }
        std::size_t whole = 0;
        const std::size_t valid = ValidPrefix(bytes + at, length - at, &whole);
        if (whole == 0)
            return false; // No lead byte of any character.
        if (valid == whole) {
            at += whole;
            continue;
        }
        // A character that is right so far but runs past the end.
        return valid != 0 && at + valid == length && ending == Utf8Ending::MayBeCut;
    }
    return true;
}

std::size_t Utf8CutLength(const char* text, std::size_t length, std::size_t limit)
{
    if (length <= limit)
        return length;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t back = 0; back < 4 && back <= limit; ++back) {
        if (!IsContinuation(bytes[limit - back]))
            return limit - back;
    }
    return limit;
}
