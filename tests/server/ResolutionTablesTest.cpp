// Tables for the pieces that decide what a URL names and how names stand in a page:
// percent-decoding and -encoding, mapping under the root with the containment rule,
// and HTML escaping.
#include "server/HtmlText.h"
#include "server/MapUrlToPath.h"
#include "server/UrlCoding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A refused URL and a URL that decodes to nothing both come back as an empty string, so a caller
// that must tell them apart passes ok.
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
    // An escape counts only with two hex digits after the '%', in either case; anything else stays
    // as it stands. In "/%%41" the first '%' is followed by "%4" and is kept, then "%41" gives
    // 'A'. A '+' is no space in a path.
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
        // Starts as the opposite of what is expected, so the check also shows that the result was
        // really written; the NUL case below starts from true for the same reason.
        bool ok = false;
        EXPECT_EQ(Decoded(url, &ok), decoded);
        EXPECT_TRUE(ok);
    }
    bool ok = true;
    Decoded("/a%00b", &ok);
    EXPECT_FALSE(ok); // No path can hold a NUL byte.
}

TEST(PercentEncode, KeepsOnlyUnreservedBytes)
{
    char out[128];
    std::size_t length = 0;
    // The '/' passes unescaped as well, so a whole path can be encoded in one call. Bytes of a
    // multi-byte character are escaped one by one: "\xC3\xA9" becomes "%C3%A9".
    ASSERT_TRUE(PercentEncode("/a b#?%&\xC3\xA9-._~Z9", out, sizeof out, &length));
    EXPECT_STREQ(out, "/a%20b%23%3F%25%26%C3%A9-._~Z9");
    // Nothing appended when the result does not fit.
    char small[8] = "abc";
    std::size_t smallLength = 3;
    // One escape would still fit, as 3 + 3 + 1 bytes are 7 of 8, but all three need 3 + 9 + 1 =
    // 13. The call must therefore leave no partial result behind, neither in the text nor in the
    // length.
    EXPECT_FALSE(PercentEncode("%%%", small, sizeof small, &smallLength));
    EXPECT_STREQ(small, "abc");
    EXPECT_EQ(smallLength, 3u);
}

TEST(MapUrlToPath, MappingAndContainment)
{
    struct MapCase {
        const char* Root;
        const char* Url; // Already decoded.
        const char* Path; // Null: no path fits.
        bool Inside;
    };
    // Mapping succeeds for paths outside the root too; only LiesInsideRoot tells them apart. The
    // URL is joined to the root as text, so "2/secret" gives "/srv/www2/secret", which begins with
    // the root's letters but is not below its folder. Containment must thus compare whole folder
    // names, and with their case, as the WWW row shows.
    const MapCase cases[] = {
        { "/srv/www", "/", "/srv/www/", true }, { "/srv/www", "", "/srv/www", true },
        { "/srv/www", "/a/b.txt", "/srv/www/a/b.txt", true }, { "/srv/www", "/a/../b.txt", "/srv/www/b.txt", true },
        { "/srv/www", "/./a//b", "/srv/www/a/b", true }, { "/srv/www", "/a\\b.txt", "/srv/www/a/b.txt", true },
        { "/srv/www", "/..", "/srv", false }, { "/srv/www", "/../secret", "/srv/secret", false },
        { "/srv/www", "/..\\secret", "/srv/secret", false }, { "/srv/www", "/a/../../secret", "/srv/secret", false },
        { "/srv/www", "/../../../../etc/passwd", "/etc/passwd", false },
        { "/srv/www", "2/secret", "/srv/www2/secret", false },
        { "/srv/www", "/../www2/secret", "/srv/www2/secret", false }, { "/srv/www", "/../WWW/a", "/srv/WWW/a", false },
        { "/srv/www", "a.txt", "/srv/wwwa.txt", false }, { "/srv/www", "/sub/..", "/srv/www", true },
        { "/srv/www/", "/sub/..", "/srv/www", true }, { "/srv/www/", "/a", "/srv/www/a", true },
        { "/srv/www/", "/../www2", "/srv/www2", false },
        { "/srv/back\\slash", "/a", "/srv/back\\slash/a", true }, // '\' in a root is a letter.
        { "/", "/etc/passwd", "/etc/passwd", true },
        { "", "/etc/passwd", "/etc/passwd", false }, // An empty root contains nothing.
    };
    for (const MapCase& entry : cases) {
        SCOPED_TRACE(std::string(entry.Root) + " + " + entry.Url);
        char path[ResolvedPathCapacity];
        const bool mapped = MapUrlToPath(entry.Root, entry.Url, path);
        // Stops the test on a mismatch, before a path that was never filled in could be compared.
        ASSERT_EQ(mapped, entry.Path != nullptr);
        if (mapped) {
            EXPECT_STREQ(path, entry.Path);
            EXPECT_EQ(LiesInsideRoot(path, entry.Root), entry.Inside);
        }
    }
}

TEST(MapUrlToPath, LongestPathThatFits)
{
    const std::string root = "/srv/www";
    // Root, '/' and the letters add up to 8 + 1 + (capacity - 10) = capacity - 1 bytes, which
    // leaves exactly one for the terminator. One more letter must be refused.
    const std::string fits = "/" + std::string(ResolvedPathCapacity - root.size() - 2, 'x');
    char path[ResolvedPathCapacity];
    ASSERT_TRUE(MapUrlToPath(root.c_str(), fits.c_str(), path));
    EXPECT_EQ(std::string(path), root + fits);
    EXPECT_FALSE(MapUrlToPath(root.c_str(), (fits + "y").c_str(), path));
}

TEST(AppendHtmlEscaped, Table)
{
    struct EscapeCase {
        const char* Text;
        // Counts characters of the source text, not of the result: "&&&&" with a limit of 2 gives
        // two entities, 10 bytes long.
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
        // The function appends at this offset, so each row must begin again from zero.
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
