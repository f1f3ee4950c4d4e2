// Writing REGEDIT4 text: the exact form of each value, and that whatever is read
// writes out to text that reads back the same.
#include "platform/registry/RegFile.h"
#include "tests/platform/registry/RegFileDump.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace std::string_literals;
using platform::registry::ParseRegFile;
using platform::registry::RegFile;
using platform::registry::RegKey;
using platform::registry::RegValue;
using platform::registry::SerializeRegFile;
using platform::registry::ValueType;

namespace {

// Fixes the layout of a whole file: the header and a blank line, then each section with its values
// in order and a blank line after it.
TEST(SerializeRegFile, WritesTheSettingsKeyExactly)
{
    RegFile file;
    // The string values carry their terminating zero in the data, as the quoted form requires. The
    // zero is not written out, so a value holding nothing else becomes "".
    file.Keys.push_back(RegKey { "HKEY_CURRENT_USER\\Software\\Marrowby Development\\Lintrawen HTTPd",
        {
            { "LocalRoot", ValueType::String, "/home/ann/www\0"s },
            { "ServerPort", ValueType::Binary, "\x50\x00"s },
            { "SocketTimeout", ValueType::Binary, "\x0f\x00"s },
            { "DefaultFile", ValueType::String, "index.html\0"s },
            { "Error404Document", ValueType::String, "\0"s },
            { "EnableDirList", ValueType::Binary, "\x01"s },
        } });
    // A key without values still gets its section, so that it exists again when the text is read
    // back.
    file.Keys.push_back(RegKey { "HKEY_CURRENT_USER\\Empty", {} });
    EXPECT_EQ(SerializeRegFile(file),
        "REGEDIT4\n\n"
        "[HKEY_CURRENT_USER\\Software\\Marrowby Development\\Lintrawen HTTPd]\n"
        "\"LocalRoot\"=\"/home/ann/www\"\n"
        "\"ServerPort\"=hex:50,00\n"
        "\"SocketTimeout\"=hex:0f,00\n"
        "\"DefaultFile\"=\"index.html\"\n"
        "\"Error404Document\"=\"\"\n"
        "\"EnableDirList\"=hex:01\n"
        "\n"
        "[HKEY_CURRENT_USER\\Empty]\n"
        "\n");
}

// Pins down when a value may use the short quoted or dword form and when it must fall back to hex.
TEST(SerializeRegFile, WritesEachValueInItsPlainestForm)
{
    struct Case {
        RegValue Value;
        // The one expected value line, without its line end.
        const char* Line;
    };
    // A string is quoted only if its data ends in a zero and has no other zero, CR or LF;
    // otherwise its bytes go out as hex(1). Tabs and high bytes may stay in quotes. A dword needs
    // exactly four bytes, lowest first: 78,56,34,ab is written as ab345678, while three bytes
    // become hex(4). Other types are written as hex with the type number in hexadecimal, and
    // Binary goes without a number.
    const Case cases[] = {
        { { "", ValueType::String, "x\0"s }, "@=\"x\"" },
        { { "q\"b\\", ValueType::String, "a\"b\\c\0"s }, "\"q\\\"b\\\\\"=\"a\\\"b\\\\c\"" },
        { { "u", ValueType::String, "\xC3\xA9\t\0"s }, "\"u\"=\"\xC3\xA9\t\"" },
        { { "cr", ValueType::String, "a\rb\0"s }, "\"cr\"=hex(1):61,0d,62,00" },
        { { "lf", ValueType::String, "a\n\0"s }, "\"lf\"=hex(1):61,0a,00" },
        { { "inner", ValueType::String, "a\0b\0"s }, "\"inner\"=hex(1):61,00,62,00" },
        { { "unended", ValueType::String, "ab"s }, "\"unended\"=hex(1):61,62" },
        { { "nothing", ValueType::String, ""s }, "\"nothing\"=hex(1):" },
        { { "d", ValueType::Dword, "\x50\x00\x00\x00"s }, "\"d\"=dword:00000050" },
        { { "order", ValueType::Dword, "\x78\x56\x34\xab"s }, "\"order\"=dword:ab345678" },
        { { "d3", ValueType::Dword, "\x01\x02\x03"s }, "\"d3\"=hex(4):01,02,03" },
        { { "b", ValueType::Binary, ""s }, "\"b\"=hex:" },
        { { "e", ValueType::ExpandString, "%\0"s }, "\"e\"=hex(2):25,00" },
        { { "m", ValueType::MultiString, "a\0\0"s }, "\"m\"=hex(7):61,00,00" },
        { { "n", ValueType::None, "\xff"s }, "\"n\"=hex(0):ff" },
        { { "odd", static_cast<ValueType>(0x1abcu), "\x00"s }, "\"odd\"=hex(1abc):00" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        RegFile file;
        file.Keys.push_back(RegKey { "K", { c.Value } });
        const std::string text = SerializeRegFile(file);
        EXPECT_EQ(text, "REGEDIT4\n\n[K]\n"s + c.Line + "\n\n");
        // The chosen form must also read back to the same type and bytes, so the fallback to hex
        // may lose nothing.
        EXPECT_EQ(httpd::test::DumpRegFile(ParseRegFile(text)), httpd::test::DumpRegFile(file));
    }
}

// Parsing what was written gives what was parsed; writing it again gives the same text.
void ExpectRoundTrip(const std::string& text)
{
    // The input may hold comments, damaged lines or other line ends that parsing drops, so the
    // comparison starts from the parsed result and not from the text.
    const RegFile first = ParseRegFile(text);
    const std::string written = SerializeRegFile(first);
    const RegFile second = ParseRegFile(written);
    EXPECT_EQ(httpd::test::DumpRegFile(second), httpd::test::DumpRegFile(first));
    // Catches output that would change a little each time a store is loaded and saved.
    EXPECT_EQ(SerializeRegFile(second), written);
}

TEST(SerializeRegFile, RoundTripsTrickyTexts)
{
    // No expected result is listed: whatever the parser makes of these texts, it must survive
    // being written and read again. Among them are a header with a bracket or zero inside, a
    // continued hex line that runs into the next value, and doubled carriage returns.
    const std::string texts[] = {
        "REGEDIT4\r\n\r\n[A]\r\n\"s\"=\"x\\\"y\\\\\"\r\n\"h\"=hex:01,\\\r\n  02\r\n",
        "[A]\n\"s\"=\"a\rb\0c\"\n\"t\"=\"\xff\xfe\"\n"s,
        "[A]\n\"a\"=\"1\"\n[a]\n\"A\"=hex(7):00\n[B]\n[-C]\n\"c\"=\"x\"\n",
        "[A]\n\"\"=\"default by empty name\"\n@=\"then by at\"\n",
        "[ spaced ]\n\"k\"=dword:1\n[x]y]\n[\t]\n\"v\"=hex(0):\n",
        "[A]\n\"trailing\\\\\"=\"\\\\\"\n\"brackets\"=\"[B]\"\n\"semi\"=\";\"\n",
        "[A]\n\"h\"=hex:01,\\\n\"s\"=\"x\"\n\"d\"=hex(4):01,02,03,04\n\"z\"=hex(1):\n",
        "REGEDIT4\nREGEDIT4\n[A\0B]\n\"x\"=\"1\"\n[C]\n\"\0\"=\"2\"\n\"@\"=\"3\"\n"s,
        "\n\n\r\r\n;[A]\n[A]\r\r\n\"x\"=\"1\"\r\r\n",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        ExpectRoundTrip(text);
    }
}

// Texts made of pieces of the syntax in random order find the corners a list misses.
TEST(SerializeRegFile, RoundTripsGeneratedTexts)
{
    // Whole tokens such as "hex(" and a line continuation are single pieces, so random joins often
    // come close to valid lines.
    const std::string pieces[] = { "[", "]", "[-", "\"", "\\", "=", "@", ",", "\n", "\r\n", "\r", "\0"s, " ", "\t",
        "hex:", "hex(", "):", "dword:", "01", "a", "Z", "7", ";", "-", "\xc3\xa9", "REGEDIT4", "\\\n  " };
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    // Unsigned arithmetic wraps at 32 bits, which serves as the generator's modulus. The state is
    // captured by reference so that each call moves it on.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        // Gives 0 to 59 pieces, so the empty text can occur too.
        const std::uint32_t length = next() % 60;
        // The low bits of a generator with a power-of-two modulus repeat after short periods, so
        // the lowest eight are dropped before a piece is picked.
        for (std::uint32_t i = 0; i < length; ++i)
            text += pieces[(next() >> 8) % std::size(pieces)];
        // PrintToString escapes zeros and control bytes, which keeps a failing text readable.
        SCOPED_TRACE(testing::PrintToString(text));
        ExpectRoundTrip(text);
        // Failed expectations inside ExpectRoundTrip do not end this loop, so it stops here at the
        // first bad text instead of reporting thousands.
        if (HasFailure())
            return;
    }
}

}
