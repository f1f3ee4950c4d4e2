// The Type column of a folder listing.
#pragma once

#include <cstddef>

constexpr std::size_t TypeTextCapacity = 128; // At most 127 characters.

// "Folder" for a folder; else the display name of the file type that the name's
// extension names through its class key, or empty when a lookup finds nothing.
// Answers are kept per thread by extension, so that a folder of many files of a few
// types asks the file-type associations once per type, without an allocation per
// row.
void FindTypeText(const char* name, bool isFolder, char (&typeText)[TypeTextCapacity]);
