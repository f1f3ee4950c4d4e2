/*
 * Parses a Range value in one pass without copying: SkipUnit and ReadNumber move the caller's
 * pointer past what they accept, and each failure returns the same ignored result, so a
 * half-filled range never gets out.
 */
#include "server/intake/RangeHeader.h"

namespace {

constexpr std::uint64_t LargestNumber = INT64_MAX;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

char ToLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Reads one or more decimal digits; false when there are none or the number is
// above 2^63 - 1.
bool ReadNumber(const char*& text, std::uint64_t& number)
{
    if (*text < '0' || *text > '9')
        return false;
    number = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        const auto digit = static_cast<std::uint64_t>(*text - '0');
        // Tested before multiplying, so number cannot wrap: after 922337203685477580 a digit 7
        // still fits, giving exactly 2^63 - 1, while an 8 fails.
        if (number > (LargestNumber - digit) / 10)
            return false;
        number = number * 10 + digit;
    }
    return true;
}

bool SkipUnit(const char*& text)
{
    for (const char* unit = "bytes="; *unit; ++unit, ++text) {
        if (ToLower(*text) != *unit)
            return false;
    }
    return true;
}

bool OnlyBlanksLeft(const char* text)
{
    while (IsBlank(*text))
        ++text;
    return *text == '\0';
}

}

ByteRangeRequest ParseRangeValue(const char* text)
{
    const ByteRangeRequest ignored { RangeForm::None, 0, 0 };
    if (!SkipUnit(text))
        return ignored;
    ByteRangeRequest range {};
    if (*text == '-') {
        ++text;
        if (!ReadNumber(text, range.Last))
            return ignored;
        // "bytes=-500" gives Last 500 as a count and leaves First 0; "bytes=-0" is accepted too,
        // with a count of 0.
        range.Form = RangeForm::Suffix;
    } else {
        if (!ReadNumber(text, range.First) || *text++ != '-')
            return ignored;
        range.Form = RangeForm::From;
        // Without a digit here the form stays From, so "bytes=500-" parses, while "bytes=500-499"
        // is ignored.
        if (*text >= '0' && *text <= '9') {
            if (!ReadNumber(text, range.Last) || range.Last < range.First)
                return ignored;
            range.Form = RangeForm::FromTo;
        }
    }
    // A comma here starts a second range, which this server does not serve.
    return OnlyBlanksLeft(text) ? range : ignored;
}
