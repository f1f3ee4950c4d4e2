// The Range value's forms and limits.
#include "server/intake/RangeHeader.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint64_t Top = INT64_MAX; // The largest number a range may hold.

// First and Last hold what the form needs. A From range leaves Last at 0, and a Suffix range puts
// its length in Last with First at 0, so "bytes=-500" is listed as 0 and 500.
struct ParseCase {
    const char* Value;
    RangeForm Form;
    std::uint64_t First, Last;
};

// The unit name matches in any case, leading zeros are dropped and trailing blanks are passed
// over, but a blank anywhere else gives None. The limit is tried from both sides:
// 9223372036854775807 is taken as either number, and one more turns the whole value into None
// instead of being clamped.
const ParseCase ParseCases[] = {
    { "bytes=0-1", RangeForm::FromTo, 0, 1 },
    { "bytes=500-999", RangeForm::FromTo, 500, 999 },
    { "bytes=7-7", RangeForm::FromTo, 7, 7 },
    { "bytes=7-", RangeForm::From, 7, 0 },
    { "bytes=-500", RangeForm::Suffix, 0, 500 },
    { "bytes=-0", RangeForm::Suffix, 0, 0 },
    { "BYTES=1-2", RangeForm::FromTo, 1, 2 },
    { "Bytes=0001-0002", RangeForm::FromTo, 1, 2 },
    { "bytes=1-2 \t", RangeForm::FromTo, 1, 2 },
    { "bytes=4294967296-", RangeForm::From, 4294967296, 0 },
    { "bytes=5368709120-5368709129", RangeForm::FromTo, 5368709120, 5368709129 },
    { "bytes=9223372036854775807-", RangeForm::From, Top, 0 },
    { "bytes=0-9223372036854775807", RangeForm::FromTo, 0, Top },
    // Ignored: the whole file.
    { "bytes=9223372036854775808-", RangeForm::None, 0, 0 },
    { "bytes=0-9223372036854775808", RangeForm::None, 0, 0 },
    { "bytes=-99999999999999999999", RangeForm::None, 0, 0 },
    { "bytes=5-4", RangeForm::None, 0, 0 },
    { "bytes=0-1,5-6", RangeForm::None, 0, 0 },
    { "bytes=0-1, 5-6", RangeForm::None, 0, 0 },
    { "bytes=0-1,", RangeForm::None, 0, 0 },
    { "bytes=", RangeForm::None, 0, 0 },
    { "bytes=-", RangeForm::None, 0, 0 },
    { "bytes=x", RangeForm::None, 0, 0 },
    { "bytes=1-x", RangeForm::None, 0, 0 },
    { "bytes=+1-2", RangeForm::None, 0, 0 },
    { "bytes= 1-2", RangeForm::None, 0, 0 },
    { "bytes =1-2", RangeForm::None, 0, 0 },
    { "bytes=1 -2", RangeForm::None, 0, 0 },
    { "items=0-1", RangeForm::None, 0, 0 },
    { "bytes", RangeForm::None, 0, 0 },
    { "", RangeForm::None, 0, 0 },
};

}

TEST(ParseRangeValue, FormsAndLimits)
{
    for (const ParseCase& entry : ParseCases) {
        // The expectations do not stop the loop, so a failure has to name the value it came from.
        SCOPED_TRACE(entry.Value);
        ByteRangeRequest range = ParseRangeValue(entry.Value);
        EXPECT_EQ(range.Form, entry.Form);
        // For None only the form is promised; the zeros in those rows are placeholders and are not
        // compared.
        if (entry.Form != RangeForm::None) {
            EXPECT_EQ(range.First, entry.First);
            EXPECT_EQ(range.Last, entry.Last);
        }
    }
}
