// Tables for how names stand in a URL and in a page: percent-decoding and
// -encoding, and HTML escaping.
#include "server/text/HtmlText.h"
#include "server/text/UrlCoding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

namespace {

// Runs the URL and HTML text functions over tables of input and expected output, then checks the
// inputs they must refuse. Decoding goes through this helper, which turns a refusal into an empty
// string, so a test that has to tell the two apart passes ok as well. The encoder and the escaper
// are called directly, because their tests also compare the length they update and the buffer
// after a failure.
std::string Decoded(const char* url, bool* ok = nullptr)
{
    char decoded[256];
    const bool decodedOk = PercentDecode(url, decoded, sizeof decoded);
    if (ok)
        *ok = decodedOk;
    return decodedOk ? decoded : "";
}

}

TEST(PercentDecode, Table)
{
    // An escape needs two hex digits: "/100%", "/%4" and "/%zz" pass through unchanged and still
    // count as success. In "/%%41" the first percent sign stays and decoding resumes at the next
    // byte, giving "/%A".
    const std::pair<const char*, const char*> cases[] = {
        { "/plain", "/plain" },
        { "/a%20b", "/a b" },
        { "/%41%62", "/Ab" },
        { "/%e2%82%ac", "/\xE2\x82\xAC" },
        { "/%2e%2E/x", "/../x" },
        { "/%2F", "//" },
        { "/%5c", "/\\" },
        { "/100%", "/100%" },
        { "/%4", "/%4" },
        { "/%zz", "/%zz" },
        { "/%%41", "/%A" },
        { "/a+b", "/a+b" },
        // Decoded once only.
        { "/%252e", "/%2e" },
    };
    for (const auto& [url, decoded] : cases) {
        SCOPED_TRACE(url);
        bool ok = false;
        EXPECT_EQ(Decoded(url, &ok), decoded);
        EXPECT_TRUE(ok);
    }
    // Starts true, the opposite of the expected result, so a flag left unwritten fails the test.
    bool ok = true;
    Decoded("/a%00b", &ok);
    EXPECT_FALSE(ok); // No path can hold a NUL byte.
}

TEST(PercentEncode, KeepsOnlyUnreservedBytes)
{
    char out[128];
    std::size_t length = 0;
    ASSERT_TRUE(PercentEncode("/a b#?%&\xC3\xA9-._~Z9", out, sizeof out, &length));
    EXPECT_STREQ(out, "/a%20b%23%3F%25%26%C3%A9-._~Z9");
    // Nothing appended when the result does not fit.
    char small[8] = "abc";
    // The length goes in as the 3 bytes already held; "%%%" would add 9 more to a buffer of 8.
    std::size_t smallLength = 3;
    EXPECT_FALSE(PercentEncode("%%%", small, sizeof small, &smallLength));
    EXPECT_STREQ(small, "abc");
    EXPECT_EQ(smallLength, 3u);
}

TEST(AppendHtmlEscaped, Table)
{
    struct EscapeCase {
        const char* Text;
        // Counts characters of Text before escaping: 2 of "&&&&" become 10 bytes of output.
        std::size_t MaxCharacters;
        const char* Escaped;
    };
    const EscapeCase cases[] = {
        { "plain", AllCharacters, "plain" },
        { "a&b<c>d\"e'f", AllCharacters, "a&amp;b&lt;c&gt;d&quot;e&#39;f" },
        { "<script>", AllCharacters, "&lt;script&gt;" },
        { "abcdef", 3, "abc" },
        { "&&&&", 2, "&amp;&amp;" },
        { "\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xC3\xA9" }, // Characters, not bytes.
        { "\xF0\x9F\x98\x80z", 1, "\xF0\x9F\x98\x80" },
        { "", AllCharacters, "" },
    };
    for (const EscapeCase& entry : cases) {
        SCOPED_TRACE(entry.Text);
        char out[128];
        std::size_t length = 0;
        ASSERT_TRUE(AppendHtmlEscaped(entry.Text, entry.MaxCharacters, out, sizeof out, &length));
        EXPECT_STREQ(out, entry.Escaped);
        EXPECT_EQ(length, std::strlen(entry.Escaped));
    }
    // "&amp;" and its terminator take 6 bytes: 5 are too few, and nothing is appended.
    char small[5] = "";
    std::size_t smallLength = 0;
    EXPECT_FALSE(AppendHtmlEscaped("&", AllCharacters, small, sizeof small, &smallLength));
    EXPECT_EQ(smallLength, 0u);
    EXPECT_STREQ(small, "");
}
