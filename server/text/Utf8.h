// UTF-8 as RFC 3629 defines it: no overlong forms, no surrogates, nothing above
// U+10FFFF.
#pragma once

#include <cstddef>

// The length of the valid UTF-8 character at the start of bytes (1 to 4), or 0
// when the bytes there are no valid character or one cut short by the end.
std::size_t Utf8CharacterLength(const unsigned char* bytes, std::size_t available);

// What a cut character at the very end of the bytes means.
enum class Utf8Ending {
    Complete, // The bytes are the whole text: a cut character makes it invalid.
    MayBeCut, // The text goes on past the bytes: a character cut at the end is fine.
};

// Whether the bytes are valid UTF-8.
bool IsValidUtf8(const char* bytes, std::size_t length, Utf8Ending ending);

// Where to cut a text of length bytes to at most limit bytes without splitting a
// character: limit itself, or up to three bytes less when a character's trailing
// bytes stand there. A longer run of trailing bytes is no character, so it is cut
// at limit as it stands, and a cut text never loses more than those three bytes.
std::size_t Utf8CutLength(const char* text, std::size_t length, std::size_t limit);
