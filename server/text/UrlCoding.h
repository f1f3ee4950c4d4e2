// Percent-decoding of request URLs and percent-encoding of listing links.
#pragma once

#include <cstddef>

// The value of a hex digit in either case; -1 for any other byte.
int HexDigitValue(char c);

// Decodes each "%XX" (two hex digits) into its byte; a '%' without two hex digits
// after it and a '+' stay as they are. The result is never longer than the input.
// False when a decoded byte is NUL, which no path can hold.
bool PercentDecode(const char* url, char* decoded, std::size_t capacity);

// Decodes as PercentDecode does, but keeps a decoded NUL as a byte of the result;
// the count of bytes written before the terminator.
std::size_t PercentDecodeBytes(const char* text, char* decoded, std::size_t capacity);

// Encodes every byte but A-Z a-z 0-9 - . _ ~ and '/' as %XX with upper-case hex
// digits, appending to out at *length; false, with nothing appended, when the result
// would not fit capacity bytes with its terminator.
bool PercentEncode(const char* text, char* out, std::size_t capacity, std::size_t* length);
