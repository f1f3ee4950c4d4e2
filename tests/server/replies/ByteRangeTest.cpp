// What each form of range covers of a file.
#include "server/replies/ByteRange.h"
#include "server/intake/RangeHeader.h"

#include <gtest/gtest.h>

// Each row goes through ParseRangeValue and then FitRangeToSize, so a failing row can point at
// either. First and Last are both inclusive offsets: "bytes=-300" of 1000 bytes is 700 to 999, and
// an end past the file, as in "bytes=500-5000", is cut to 999.
TEST(FitRangeToSize, WhatEachRangeCovers)
{
    struct FitCase {
        const char* Value;
        std::uint64_t Size;
        RangeFit Fit;
        std::uint64_t First, Last;
    };
    // The two rows of 5368709120 bytes need 64-bit offsets: 4294967296 is 2^32, which would become
    // 0 if cut to 32 bits and so cover the wrong part.
    const FitCase cases[] = {
        { "bytes=0-1", 1000, RangeFit::Partial, 0, 1 },
        { "bytes=0-999", 1000, RangeFit::Partial, 0, 999 },
        { "bytes=500-5000", 1000, RangeFit::Partial, 500, 999 },
        { "bytes=999-", 1000, RangeFit::Partial, 999, 999 },
        { "bytes=1000-", 1000, RangeFit::Unsatisfiable, 0, 0 },
        { "bytes=1000-1001", 1000, RangeFit::Unsatisfiable, 0, 0 },
        { "bytes=-1", 1000, RangeFit::Partial, 999, 999 },
        { "bytes=-300", 1000, RangeFit::Partial, 700, 999 },
        { "bytes=-1000", 1000, RangeFit::Partial, 0, 999 },
        { "bytes=-5000", 1000, RangeFit::Partial, 0, 999 },
        { "bytes=-0", 1000, RangeFit::Unsatisfiable, 0, 0 },
        { "bytes=0-", 0, RangeFit::Unsatisfiable, 0, 0 },
        { "bytes=-5", 0, RangeFit::Unsatisfiable, 0, 0 },
        { "bytes=4294967296-", 5368709120, RangeFit::Partial, 4294967296, 5368709119 },
        { "bytes=9223372036854775807-", 5368709120, RangeFit::Unsatisfiable, 0, 0 },
        { "bytes=5-4", 1000, RangeFit::Whole, 0, 0 },
    };
    for (const FitCase& entry : cases) {
        SCOPED_TRACE(std::string(entry.Value) + " of " + std::to_string(entry.Size));
        ByteSpan span = FitRangeToSize(ParseRangeValue(entry.Value), entry.Size);
        EXPECT_EQ(span.Fit, entry.Fit);
        // The zeros of the Unsatisfiable and Whole rows are fillers, so offsets are compared for
        // Partial alone.
        if (entry.Fit == RangeFit::Partial) {
            EXPECT_EQ(span.First, entry.First);
            EXPECT_EQ(span.Last, entry.Last);
        }
    }
}
