// Reading a folder's names into one packed text and sorting their positions, with
// the memory they take asked for before each growth.
#include "platform/files/detail/SortedNames.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace platform::files::detail {

namespace {

bool Take(SortedNames& names, std::size_t bytes)
{
    if (names.Memory.Take && !names.Memory.Take(names.Memory.Context, bytes))
        return false;
    names.Taken += bytes;
    return true;
}

void Release(SortedNames& names, std::size_t bytes)
{
    if (names.Memory.Release)
        names.Memory.Release(names.Memory.Context, bytes);
    names.Taken -= bytes;
}

// Room for more elements, taken from the memory before the container grows (by
// doubling, as it would itself); false when the memory was refused.
template<typename Container>
bool MakeRoom(SortedNames& names, Container& container, std::size_t more)
{
    const std::size_t needed = container.size() + more;
    if (needed <= container.capacity())
        return true;
    const std::size_t grown = std::max<std::size_t>({ needed, container.capacity() * 2, 1024 });
    const std::size_t element = sizeof(typename Container::value_type);
    if (!Take(names, (grown - container.capacity()) * element))
        return false;
    container.reserve(grown);
    return true;
}

unsigned char FoldedByte(char c)
{
    unsigned char byte = static_cast<unsigned char>(c);
    return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}

// Sorts the positions from first on. The names are folded once into a copy of the
// packed text, so that comparing compares whole runs of bytes rather than folding
// each byte at each of its comparisons; the copy goes once they are sorted.
bool SortFrom(SortedNames& names, std::size_t first)
{
    if (!Take(names, names.Packed.size()))
        return false;
    std::string folded = names.Packed;
    for (char& c : folded)
        c = static_cast<char>(FoldedByte(c));
    // Positions are sorted, not the names, so that a swap moves a number. strcmp
    // compares unsigned bytes; names equal when folded are in plain byte order, so
    // that the order is total and does not depend on readdir's.
    std::sort(names.Order.begin() + static_cast<std::ptrdiff_t>(first), names.Order.end(),
        [&](std::uint32_t left, std::uint32_t right) {
            if (const int compared = std::strcmp(folded.data() + left, folded.data() + right); compared != 0)
                return compared < 0;
            return std::strcmp(names.Packed.data() + left, names.Packed.data() + right) < 0;
        });
    Release(names, names.Packed.size());
    return true;
}

bool ReadNames(DIR* folder, SortedNames& names)
{
    std::uint32_t dot = 0, dotDot = 0;
    bool hasDot = false, hasDotDot = false;
    while (dirent* entry = readdir(folder)) {
        const std::size_t length = std::strlen(entry->d_name) + 1;
        // Positions are 32-bit: a folder's names never come near 4 GiB.
        if (names.Packed.size() + length > UINT32_MAX || !MakeRoom(names, names.Packed, length)
            || !MakeRoom(names, names.Order, 1))
            return false;
        const auto position = static_cast<std::uint32_t>(names.Packed.size());
        names.Packed.append(entry->d_name, length);
        if (!IsDotName(entry->d_name))
            names.Order.push_back(position);
        else if (entry->d_name[1] == '\0')
            hasDot = true, dot = position;
        else
            hasDotDot = true, dotDot = position;
    }
    const std::size_t dots = (hasDot ? 1 : 0) + (hasDotDot ? 1 : 0);
    if (!MakeRoom(names, names.Order, dots))
        return false;
    names.Order.insert(names.Order.begin(), dots, 0);
    if (hasDot)
        names.Order[0] = dot;
    if (hasDotDot)
        names.Order[dots - 1] = dotDot;
    return SortFrom(names, dots);
}

}

bool ReadSortedNames(DIR* folder, SortedNames& names, const NameMemory* memory)
{
    names.Memory = memory ? *memory : NameMemory {};
    bool read = false;
    try {
        read = ReadNames(folder, names);
    } catch (const std::bad_alloc&) {
        // Without memory for the names the folder cannot be searched.
    }
    if (!read)
        FreeSortedNames(names);
    return read;
}

void FreeSortedNames(SortedNames& names)
{
    std::string().swap(names.Packed);
    std::vector<std::uint32_t>().swap(names.Order);
    Release(names, names.Taken);
}

}
