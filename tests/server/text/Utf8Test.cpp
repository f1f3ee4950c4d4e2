// UTF-8 validity: what a text file's first block must be to be called UTF-8.
#include "server/text/Utf8.h"

#include <gtest/gtest.h>

#include <string>

// Checks the UTF-8 functions with tables of bytes: whether a block is valid, how long the
// character at a position is, and where a text can be cut without splitting one. Validity is asked
// twice for each row, once with the block as the whole text and once as a piece whose last
// character may be cut off.
TEST(Utf8, ValidityTable)
{
    struct Utf8Case {
        const char* Name;
        std::string Bytes;
        bool Complete, MayBeCut;
    };
    // The two answers differ only where more bytes could still complete the last character.
    // "caf\xE9" ends in the lead byte of a three-byte character, so it may be cut; "ab\xE0\x80"
    // may not, since E0 must be followed by A0 to BF.
    const Utf8Case cases[] = {
        { "ASCII", "plain text\n", true, true },
        { "empty", "", true, true },
        { "accented", "caf\xC3\xA9 cr\xC3\xA8me", true, true },
        { "Japanese", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", true, true },
        { "four bytes", "\xF0\x9F\x98\x80", true, true },
        { "largest", "\xF4\x8F\xBF\xBF", true, true },
        { "Latin-1", "caf\xE9 cr\xE8me", false, false },
        { "Latin-1 at the end", "caf\xE9", false, true },
        { "lone continuation", "a\x80z", false, false },
        { "overlong slash", "\xC0\xAF", false, false },
        { "overlong three bytes", "\xE0\x80\xAF", false, false },
        { "surrogate", "\xED\xA0\x80", false, false },
        { "above U+10FFFF", "\xF4\x90\x80\x80", false, false },
        { "F5 lead", "\xF5\x80\x80\x80", false, false },
        { "cut at the end", "ab\xE6\x97", false, true },
        { "cut before the end", "\xE6\x97z", false, false },
        { "wrong second byte at the end", "ab\xE0\x80", false, false },
    };
    for (const Utf8Case& entry : cases) {
        SCOPED_TRACE(entry.Name);
        EXPECT_EQ(IsValidUtf8(entry.Bytes.data(), entry.Bytes.size(), Utf8Ending::Complete), entry.Complete);
        EXPECT_EQ(IsValidUtf8(entry.Bytes.data(), entry.Bytes.size(), Utf8Ending::MayBeCut), entry.MayBeCut);
    }
}

TEST(Utf8, CharacterLength)
{
    // Eleven bytes whose characters start at offsets 0, 1, 3 and 6, with FF at 10 starting none.
    // The second argument is what remains from the pointer on.
    const auto* bytes = reinterpret_cast<const unsigned char*>("a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80\xFF");
    EXPECT_EQ(Utf8CharacterLength(bytes, 11), 1u);
    EXPECT_EQ(Utf8CharacterLength(bytes + 1, 10), 2u);
    EXPECT_EQ(Utf8CharacterLength(bytes + 3, 8), 3u);
    EXPECT_EQ(Utf8CharacterLength(bytes + 6, 5), 4u);
    EXPECT_EQ(Utf8CharacterLength(bytes + 10, 1), 0u);
    EXPECT_EQ(Utf8CharacterLength(bytes + 3, 2), 0u); // Cut short.
    EXPECT_EQ(Utf8CharacterLength(bytes, 0), 0u);
}

TEST(Utf8, CutLengthSplitsNoCharacterAndKeepsInvalidRuns)
{
    struct CutCase {
        const char* Name;
        std::string Text;
        std::size_t Limit, Expected;
    };
    // 304 bytes: backing over the whole run from 255 would leave just "GET ".
    const std::string runOfTrailingBytes = "GET " + std::string(300, '\x80');
    // Expected is the number of bytes kept. With a limit of 4, "a\xF0\x9F\x98\x80z" would keep
    // three of the four bytes, so the cut falls back to 1; a text that starts with a character too
    // long for the limit gives 0.
    const CutCase cases[] = {
        { "short enough", "abc", 5, 3 },
        { "ASCII", "abcdef", 4, 4 },
        { "before a character", "ab\xC3\xA9", 2, 2 },
        { "inside two bytes", "ab\xC3\xA9", 3, 2 },
        { "inside four bytes, one kept", "a\xF0\x9F\x98\x80z", 2, 1 },
        { "inside four bytes, three kept", "a\xF0\x9F\x98\x80z", 4, 1 },
        { "after four bytes", "a\xF0\x9F\x98\x80z", 5, 5 },
        { "character at the start", "\xE6\x97\xA5", 2, 0 },
        // No character is longer than four bytes: a longer run is cut where it
        // stands instead of taking the method with it.
        { "run of trailing bytes", runOfTrailingBytes, 255, 255 },
    };
    for (const CutCase& entry : cases) {
        SCOPED_TRACE(entry.Name);
        EXPECT_EQ(Utf8CutLength(entry.Text.data(), entry.Text.size(), entry.Limit), entry.Expected);
    }
}
