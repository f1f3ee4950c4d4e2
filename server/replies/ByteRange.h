// What the one byte range a request asks for covers of a file, which decides
// between 200, 206 and 416 ([RFC9110] 14.1.2 byte ranges, 15.3.7 206, 15.5.17 416).
#pragma once

#include "server/intake/RangeHeader.h"

#include <cstdint>

enum class RangeFit {
    Whole, // No range: the whole file with 200.
    Partial, // 206 with the bytes First to Last.
    Unsatisfiable, // 416: the range lies wholly past the end, or the file is empty.
};

struct ByteSpan {
    RangeFit Fit;
    std::uint64_t First; // Partial only: the first and last byte sent, inclusive.
    std::uint64_t Last;
};

// What the range covers of a file of the size: a last byte past the end stands
// for the end, a suffix longer than the file for the whole file.
ByteSpan FitRangeToSize(const ByteRangeRequest& range, std::uint64_t size);
