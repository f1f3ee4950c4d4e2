// What a person sees of a text that a client sent: control bytes and bytes that are
// no UTF-8 shown as %XX, letters as they are.
#include "server/text/DisplayText.h"

#include <gtest/gtest.h>

TEST(DisplayText, Table)
{
    const std::pair<const char*, const char*> cases[] = {
        { "/plain/a.txt", "/plain/a.txt" },
        { "/a\x1b]0;pwned\x07\x1b[2J.txt", "/a%1B]0;pwned%07%1B[2J.txt" },
        { "/tab\there", "/tab%09here" },
        { "/cr\rlf\n", "/cr%0Dlf%0A" },
        { "/del\x7f", "/del%7F" },
        { "/%00 stays as sent", "/%00 stays as sent" },
        { "/r\xC3\xA9sum\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80",
            "/r\xC3\xA9sum\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80" },
        { "/c1 \x9b"
          "31m",
            "/c1 %9B31m" },
        { "/c1 as UTF-8 \xC2\x9B"
          "31m",
            "/c1 as UTF-8 %C2%9B31m" },
        { "/nbsp \xC2\xA0 stays", "/nbsp \xC2\xA0 stays" },
        { "/latin1 caf\xE9", "/latin1 caf%E9" },
        { "/cut \xE6\x97", "/cut %E6%97" },
        { "/overlong \xC0\xAF", "/overlong %C0%AF" },
        { "/lead then letter \xE6z", "/lead then letter %E6z" },
        { "", "" },
    };
    for (const auto& [text, shown] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(DisplayText(text), shown);
        // Shown text is shown again unchanged.
        EXPECT_EQ(DisplayText(DisplayText(text).c_str()), shown);
    }
}
