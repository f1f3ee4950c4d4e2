// HTTP dates ([RFC9110] 5.6.7): written as IMF-fixdate, read in all three forms.
#pragma once

#include <cstddef>
#include <cstdint>

// "Sun, 06 Nov 1994 08:49:37 GMT" and its terminator.
constexpr std::size_t HttpDateCapacity = 30;

// Writes the time (seconds since 1970, UTC) as an IMF-fixdate.
void FormatHttpDate(std::int64_t seconds, char (&text)[HttpDateCapacity]);

// Reads an IMF-fixdate, an RFC 850 date or an asctime date into seconds since 1970;
// false when the text is none of them.
bool ParseHttpDate(const char* text, std::int64_t* seconds);
