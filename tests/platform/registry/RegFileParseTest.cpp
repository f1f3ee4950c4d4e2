// Reading REGEDIT4 text: the forms a Windows export holds, and damaged input.
#include "platform/registry/RegFile.h"
#include "tests/platform/registry/RegFileDump.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace std::string_literals;
using platform::registry::ParseRegFile;

namespace {

// One input text and the dump it must give. Text is a std::string because some inputs hold zero
// bytes, which a plain C string would end at.
struct ParseCase {
    // Also used as the suffix of the generated test's name, so it must be unique and made of
    // letters and digits.
    const char* Name;
    std::string Text;
    const char* Expected; // DumpRegFile of the result.
};

// Quoted strings gain a terminating zero, so "ab" becomes 61,62,00, while hex data is kept as
// given. A dword is stored lowest byte first, with short ones padded: 12345678 gives 78,56,34,12
// and 1 gives 01,00,00,00. A damaged value line loses only itself. A section header that is
// unreadable or marks a deletion also drops the values after it, up to the next good header.
// Repeated names keep the place and spelling of the first and take the data of the last.
const ParseCase ParseCases[] = {
    { "CrLfLineEnds", "REGEDIT4\r\n\r\n[A]\r\n\"s\"=\"ab\"\r\n\"b\"=hex:01,ff\r\n\"d\"=dword:00000050\r\n",
        "[A]\ns=1:61,62,00\nb=3:01,ff\nd=4:50,00,00,00\n" },
    { "NoHeaderStillReads", "[A]\n@=\"x\"\n", "[A]\n=1:78,00\n" },
    { "ByteOrderMarkAndComments", "\xEF\xBB\xBFREGEDIT4\n; a comment\n[A]\n;\"x\"=\"no\"\n\"y\"=\"yes\"\n",
        "[A]\ny=1:79,65,73,00\n" },
    { "HexContinuedWithIndentation",
        "[A]\n\"b\"=hex:01,02,\\\n  03,04,\\\n\t05\n\"e\"=hex(2):61,\\\r\n    00\r\n\"after\"=hex:\n",
        "[A]\nb=3:01,02,03,04,05\ne=2:61,00\nafter=3:\n" },
    { "ContinuationStopsAtNextSection", "[A]\n\"b\"=hex:01,\\\n[B]\n\"c\"=hex:02\n", "[A]\nb=3:01\n[B]\nc=3:02\n" },
    { "DwordForms",
        "[A]\n\"full\"=dword:12345678\n\"short\"=dword:1\n\"upper\"=DWORD:FFFFFFFF\n\"nine\"=dword:123456789\n"
        "\"none\"=dword:\n\"bad\"=dword:12x4\n",
        "[A]\nfull=4:78,56,34,12\nshort=4:01,00,00,00\nupper=4:ff,ff,ff,ff\n" },
    { "HexTypedForms",
        "[A]\n\"none\"=hex(0):\n\"sz\"=hex(1):61,00\n\"expand\"=hex(2):25,00\n\"multi\"=hex(7):61,00,00\n"
        "\"big\"=hex(ffffffff):01\n\"nodigits\"=hex():01\n\"long\"=hex(123456789):01\n\"nocolon\"=hex(2)01\n",
        "[A]\nnone=0:\nsz=1:61,00\nexpand=2:25,00\nmulti=7:61,00,00\nbig=ffffffff:01\n" },
    { "Escapes", "[A]\n\"a\\\"b\\\\\"=\"c\\\\d\\\"e\"\n\"n\"=\"\\n\"\n\"empty\"=\"\"\n",
        "[A]\na\"b\\=1:63,5c,64,22,65,00\nn=1:6e,00\nempty=1:00\n" },
    { "DamagedLinesAmongGoodOnes",
        "[A]\n\"good1\"=\"x\"\ngarbage\n\"open\"=\"never closed\n\"noequals\" \"x\"\n\"badhex\"=hex:0g\n"
        "\"wide\"=hex:123\n\"gap\"=hex:01,,02\n\"tail\"=\"x\" junk\n\"unknown\"=str:x\n=\"x\"\n\"good2\"=hex:02\n",
        "[A]\ngood1=1:78,00\ngood2=3:02\n" },
    { "ValueBeforeAnySection", "REGEDIT4\n\"early\"=\"x\"\n[A]\n\"late\"=\"y\"\n", "[A]\nlate=1:79,00\n" },
    { "DuplicateValueReplacesInPlace", "[A]\n\"v\"=\"1\"\n\"w\"=\"2\"\n\"V\"=hex:03\n", "[A]\nv=3:03\nw=1:32,00\n" },
    { "RepeatedSectionMergesIntoFirst", "[Soft\\Key]\n\"a\"=\"1\"\n[B]\n[SOFT\\key]\n\"b\"=\"2\"\n\"A\"=\"3\"\n",
        "[Soft\\Key]\na=1:33,00\nb=1:32,00\n[B]\n" },
    { "DeletionsAreSkipped", "[A]\n\"keep\"=\"1\"\n\"gone\"=-\n[-B]\n\"lost\"=\"2\"\n[C]\n\"c\"=\"3\"\n",
        "[A]\nkeep=1:31,00\n[C]\nc=1:33,00\n" },
    { "UnreadableSectionDropsItsValues", "[A]\n\"a\"=\"1\"\n[B\n\"b\"=\"2\"\n[]\n\"c\"=\"3\"\n", "[A]\na=1:31,00\n" },
    { "NamesWithCrOrZeroAreUnreadable", "[A]\n\"cr\rname\"=\"1\"\n\"nul\0name\"=\"2\"\n\"ok\"=\"3\"\n"s,
        "[A]\nok=1:33,00\n" },
    { "StringDataKeepsCrZeroAndHighBytes", "[A]\n\"s\"=\"a\rb\0c\xC3\xA9\"\n"s, "[A]\ns=1:61,0d,62,00,63,c3,a9,00\n" },
    { "BlanksAroundEqualsAndLines", "  [A]  \n  \"x\" = \"1\"\t\n@ = hex: 01 , 02 \n", "[A]\nx=1:31,00\n=3:01,02\n" },
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const ParseCase& parseCase, std::ostream* out)
{
    *out << parseCase.Name;
}

// Running each row as a test of its own lets the others go on when one fails.
class ParseRegFileTable : public testing::TestWithParam<ParseCase> { };

TEST_P(ParseRegFileTable, ReadsWhatItCanAndSkipsTheRest)
{
    // Comparing dumps checks the order of keys and values, their spelling, the type numbers and
    // the exact bytes in one step.
    EXPECT_EQ(httpd::test::DumpRegFile(ParseRegFile(GetParam().Text)), GetParam().Expected);
}

// The last argument turns a row's Name into the test suffix, so a failure shows "CrLfLineEnds"
// instead of an index.
INSTANTIATE_TEST_SUITE_P(ParseRegFile, ParseRegFileTable, testing::ValuesIn(ParseCases),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.Name); });

TEST(ParseRegFile, LooksUpKeysAndValuesWithoutRegardToCase)
{
    platform::registry::RegFile file
        = ParseRegFile("[HKEY_CURRENT_USER\\Software\\Lintrawen]\n\"ServerPort\"=hex:50,00\n");
    // FindKey and FindValue have no using declaration above; they are found through the namespace
    // of their arguments.
    platform::registry::RegKey* key = FindKey(file, "hkey_current_user\\SOFTWARE\\lintrawen");
    ASSERT_NE(key, nullptr);
    platform::registry::RegValue* value = FindValue(*key, "serverport");
    ASSERT_NE(value, nullptr);
    // The s suffix keeps both bytes. Without it the literal would end at its zero and compare as
    // one byte.
    EXPECT_EQ(value->Data, "\x50\x00"s);
    // A stored name that is only the beginning of the wanted one is no match.
    EXPECT_EQ(FindValue(*key, "ServerPort2"), nullptr);
    // A parent path is not a key unless the text holds a section for it.
    EXPECT_EQ(FindKey(file, "HKEY_CURRENT_USER\\Software"), nullptr);
}

}
