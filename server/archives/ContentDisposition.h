// The Content-Disposition line that names a download ([RFC6266] 4, [RFC8187] 3.2).
#pragma once

#include <cstddef>

// The name of 255 bytes with ".zip", each byte percent-encoded, and its stand-in.
constexpr std::size_t ContentDispositionCapacity = 1280;

// Writes "Content-Disposition: attachment; filename="..."; filename*=UTF-8''..."
// (without a line end) for a file named name and then suffix (".zip"): filename
// holds an ASCII stand-in, with '_' for every other character and for '"', '\' and
// '%', which clients read differently; filename* the name percent-encoded, or the
// stand-in when the name is not UTF-8. An empty name is "folder".
void FormatContentDisposition(
    const char* name, std::size_t nameLength, const char* suffix, char (&line)[ContentDispositionCapacity]);
