// The names of one folder, read whole and put in the order of a folder search.
#pragma once

#include "platform/files/Files.h"

#include <cstddef>
#include <cstdint>
#include <dirent.h>
#include <string>
#include <vector>

namespace platform::files::detail {

// Packed into one text, each name with its terminator, so that a folder of 100,000
// names takes about their length and 5 bytes each rather than a string object each.
struct SortedNames {
    std::string Packed;
    std::vector<std::uint32_t> Order; // Where each name starts in Packed, in order.
    std::size_t Taken = 0; // What was taken from the memory for them.
    NameMemory Memory {}; // Take is null when no memory was given.
};

// Reads every name of the open folder: "." and ".." first when readdir gives them,
// then the others sorted by name with a-z folded to upper case, names equal when
// folded in byte order. Memory is taken before the names grow; false, with no
// names, when it was refused or ran out.
bool ReadSortedNames(DIR* folder, SortedNames& names, const NameMemory* memory);

// The name at a position of the order.
inline const char* SortedName(const SortedNames& names, std::size_t index)
{
    return names.Packed.data() + names.Order[index];
}

// Whether the name is "." or "..".
inline bool IsDotName(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Frees the names and gives their memory back.
void FreeSortedNames(SortedNames& names);

}
