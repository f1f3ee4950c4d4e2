// HTTP dates: the one form written and the three forms read ([RFC9110] 5.6.7).
#include "server/text/HttpDate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace {

// 1994-11-06 08:49:37 UTC, RFC 9110's own example.
constexpr std::int64_t ExampleTime = 784111777;

}

TEST(HttpDate, FormatsImfFixdate)
{
    // The year 2000 is a leap year because 400 divides it, unlike other century years. The time -1
    // lies before the epoch, so days must be rounded down: day -1 at 23:59:59, not day 0 with a
    // negative second.
    const std::pair<std::int64_t, const char*> cases[] = {
        { ExampleTime, "Sun, 06 Nov 1994 08:49:37 GMT" },
        { 0, "Thu, 01 Jan 1970 00:00:00 GMT" },
        { 951782400, "Tue, 29 Feb 2000 00:00:00 GMT" },
        { 4102444799, "Thu, 31 Dec 2099 23:59:59 GMT" },
        { -1, "Wed, 31 Dec 1969 23:59:59 GMT" },
    };
    for (const auto& [seconds, text] : cases) {
        char formatted[HttpDateCapacity];
        FormatHttpDate(seconds, formatted);
        EXPECT_STREQ(formatted, text);
    }
}

TEST(HttpDate, ReadsAllThreeForms)
{
    // Two-digit years must land in the right century, 94 in 1994 and 70 in 1970. The third form
    // pads the day with a space and names no zone.
    const std::pair<const char*, std::int64_t> valid[] = {
        { "Sun, 06 Nov 1994 08:49:37 GMT", ExampleTime },
        { "Sunday, 06-Nov-94 08:49:37 GMT", ExampleTime },
        { "Sun Nov  6 08:49:37 1994", ExampleTime },
        { "Tue, 29 Feb 2000 00:00:00 GMT", 951782400 },
        { "Thursday, 01-Jan-70 00:00:00 GMT", 0 },
    };
    for (const auto& [text, seconds] : valid) {
        SCOPED_TRACE(text);
        // No valid case expects -1, so a parser that left the result unwritten would fail, even
        // for time 0.
        std::int64_t parsed = -1;
        ASSERT_TRUE(ParseHttpDate(text, &parsed));
        EXPECT_EQ(parsed, seconds);
    }
    const char* invalid[] = { "", "yesterday", "Sun, 06 Nov 1994 08:49:37", "Sun, 06 Foo 1994 08:49:37 GMT",
        "Sun, 32 Nov 1994 08:49:37 GMT", "Sun, 06 Nov 1994 25:49:37 GMT", "Sun, 06 Nov 1994 08:49:37 GMT junk" };
    for (const char* text : invalid) {
        SCOPED_TRACE(text);
        std::int64_t parsed = 0;
        EXPECT_FALSE(ParseHttpDate(text, &parsed));
    }
}
