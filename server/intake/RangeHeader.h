// The Range line's value: the one byte range a request may ask for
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
