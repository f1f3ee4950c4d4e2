// The one byte range a request may ask for, and what it covers of a file
// ([RFC9110] 14.1.2 byte ranges, 14.2 Range).
#pragma once

#include <cstdint>

enum class RangeForm {
    None, // No Range line, or one that does not parse: the whole file.
    FromTo, // "first-last"
    From, // "first-"
    Suffix, // "-suffix": the last bytes of the file.
};

struct ByteRangeRequest {
    RangeForm Form;
    std::uint64_t First; // FromTo and From.
    std::uint64_t Last; // FromTo: the last byte asked for; Suffix: how many bytes.
};

// Parses a Range line's value (what follows "Range:" and its blanks): the unit
// "bytes" in any case, '=' and exactly one range with decimal numbers of at most
// 2^63 - 1, then nothing but blanks. Anything else (another unit, a list, first
// above last, junk) gives RangeForm::None, so the range is ignored.
ByteRangeRequest ParseRangeValue(const char* value);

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
