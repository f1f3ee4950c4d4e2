// The names received files get, from what a client calls them: a table of hostile
// and awkward names, and the numbered forms of a name that is taken.
#include "server/uploads/ReceivedName.h"
#include "server/text/Utf8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

namespace {

std::string Made(const std::string& raw, std::int64_t now = 0)
{
    char name[StoredNameCapacity];
    MakeReceivedName(raw, now, name);
    return name;
}

std::string Numbered(const std::string& name, unsigned number)
{
    char numbered[StoredNameCapacity];
    NumberReceivedName(name.c_str(), number, numbered);
    return numbered;
}

// The stamp the name of an empty name gets at that time, in local time as the
// user's clock shows it.
std::string StampAt(std::time_t seconds)
{
    std::tm parts {};
    localtime_r(&seconds, &parts);
    char text[64];
    std::strftime(text, sizeof text, "received-%Y%m%d-%H%M%S", &parts);
    return text;
}

}

TEST(ReceivedName, NameTable)
{
    const std::string japanese = "\xE5\x86\x99\xE7\x9C\x9F.jpg"; // 写真.jpg
    struct NameCase {
        std::string Raw;
        std::string Stored;
    };
    const NameCase cases[] = {
        { "report.pdf", "report.pdf" },
        { "../../etc/passwd", "passwd" },
        { "C:\\Users\\x\\a.txt", "a.txt" },
        { "dir/sub\\mixed/name.txt", "name.txt" },
        { "a\rb.txt", "a_b.txt" },
        { "a\nb.txt", "a_b.txt" },
        { std::string("a\0b.txt", 7), "a_b.txt" },
        { "tab\there\x7F.txt", "tab_here_.txt" },
        { ".bashrc", "_bashrc" },
        { ".lintrawen-receiving-0000000000000000", "_lintrawen-receiving-0000000000000000" },
        { "..hidden", "_.hidden" },
        { "a/.profile", "_profile" },
        { "r\xC3\xA9sum\xC3\xA9.txt", "r\xC3\xA9sum\xC3\xA9.txt" },
        { japanese, japanese },
        { "bad\xFF\xFEname.txt", "bad__name.txt" },
        { "cut\xE5\x86.txt", "cut__.txt" }, // A character cut short is invalid.
        { "overlong\xC0\xAF.txt", "overlong__.txt" },
        { "a.tar.gz", "a.tar.gz" },
    };
    for (const NameCase& entry : cases)
        EXPECT_EQ(Made(entry.Raw), entry.Stored) << entry.Raw;
}

TEST(ReceivedName, EmptyAndDotNamesGetTheTimeStamp)
{
    const std::time_t now = 1798761600 + 3723; // Some moment of 2027.
    for (const char* raw : { "", ".", "..", "dir/", "a\\..", "../" })
        EXPECT_EQ(Made(raw, now), StampAt(now)) << raw;
}

TEST(ReceivedName, LongNamesAreCutAtACharacterKeepingTheExtension)
{
    // 100 three-byte characters: 300 bytes of UTF-8.
    std::string letters;
    for (int i = 0; i < 100; ++i)
        letters += "\xE5\x86\x99";
    const std::string cut = Made(letters + ".jpeg");
    EXPECT_LE(cut.size(), 255u);
    EXPECT_GE(cut.size(), 253u);
    EXPECT_EQ(cut.substr(cut.size() - 5), ".jpeg");
    EXPECT_TRUE(IsValidUtf8(cut.data(), cut.size(), Utf8Ending::Complete));
    // Without an extension the cut still falls between characters.
    const std::string plain = Made(letters);
    EXPECT_EQ(plain.size(), 255u);
    EXPECT_TRUE(IsValidUtf8(plain.data(), plain.size(), Utf8Ending::Complete));
    // A name far longer than fits keeps its extension too.
    EXPECT_EQ(Made(std::string(600, 'x') + ".pdf"), std::string(251, 'x') + ".pdf");
    EXPECT_EQ(Made(std::string(600, 'x')
                  + ".p\x01"
                    "f"),
        std::string(251, 'x') + ".p_f");
    // An "extension" longer than any is cut with the rest.
    const std::string dotted = Made("a." + std::string(400, 'x'));
    EXPECT_EQ(dotted, "a." + std::string(253, 'x'));
}

TEST(ReceivedName, NumberedFormsGoBeforeTheLastExtensionAndFit)
{
    EXPECT_EQ(Numbered("a.txt", 2), "a (2).txt");
    EXPECT_EQ(Numbered("a.tar.gz", 2), "a.tar (2).gz");
    EXPECT_EQ(Numbered("notes", 3), "notes (3)");
    EXPECT_EQ(Numbered("_bashrc", 2), "_bashrc (2)");
    EXPECT_EQ(Numbered("received-20270102-093000", 12), "received-20270102-093000 (12)");
    std::string letters;
    for (int i = 0; i < 83; ++i)
        letters += "\xE5\x86\x99"; // 249 bytes.
    const std::string full = letters + ".txt"; // 253 bytes.
    const std::string numbered = Numbered(full, 10);
    EXPECT_LE(numbered.size(), 255u);
    EXPECT_EQ(numbered.substr(numbered.size() - 9), " (10).txt");
    EXPECT_TRUE(IsValidUtf8(numbered.data(), numbered.size(), Utf8Ending::Complete));
}

TEST(ReceivedName, PutNamesDecodeEveryEscape)
{
    char name[512];
    const std::size_t length = PutNameFromUrl("/..%2F..%2Fetc%2Fpasswd", name, sizeof name);
    EXPECT_EQ(Made({ name, length }), "passwd");
    const std::size_t withNul = PutNameFromUrl("/x/a%00b%20c.txt", name, sizeof name);
    EXPECT_EQ(Made({ name, withNul }), "a_b c.txt");
    const std::size_t folder = PutNameFromUrl("/dir/", name, sizeof name);
    EXPECT_EQ(Made({ name, folder }, 0), StampAt(0));
}
