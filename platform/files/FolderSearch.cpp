// Folder searches: ".", "..", then the other entries in the order of their names with
// a-z folded to upper case.
//
// The names are read and sorted when the search starts, because readdir's own order
// is arbitrary; each entry is examined (stat) only when it is yielded.
#include "platform/files/Files.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace platform::files {

struct FolderSearch {
    DIR* Folder = nullptr;
    std::vector<std::string> Names; // In the order they are yielded.
    std::size_t Next = 0;
};

namespace {

unsigned char FoldedByte(char c)
{
    unsigned char byte = static_cast<unsigned char>(c);
    return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}

// The folded form of a name, made once, so that sorting compares whole runs of
// bytes rather than folding each byte at each of its comparisons.
std::string Folded(const std::string& name)
{
    std::string folded = name;
    for (char& c : folded)
        c = static_cast<char>(FoldedByte(c));
    return folded;
}

// Reads every name of the folder: "." and ".." first, when readdir gives them, then
// the others sorted.
void ReadSortedNames(FolderSearch& search)
{
    bool hasDot = false;
    bool hasDotDot = false;
    std::vector<std::string> others, folded;
    while (dirent* entry = readdir(search.Folder)) {
        if (std::strcmp(entry->d_name, ".") == 0)
            hasDot = true;
        else if (std::strcmp(entry->d_name, "..") == 0)
            hasDotDot = true;
        else
            others.emplace_back(entry->d_name);
    }
    for (const std::string& name : others)
        folded.push_back(Folded(name));
    // Positions are sorted, not the names, so that a swap moves a number. Folded
    // names compare as unsigned bytes (std::string compares chars so); names equal
    // when folded are in plain byte order, so that the order is total and does not
    // depend on readdir's.
    std::vector<std::uint32_t> order(others.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::uint32_t left, std::uint32_t right) {
        if (const int compared = folded[left].compare(folded[right]); compared != 0)
            return compared < 0;
        return others[left] < others[right];
    });
    search.Names.reserve(others.size() + 2);
    if (hasDot)
        search.Names.emplace_back(".");
    if (hasDotDot)
        search.Names.emplace_back("..");
    for (std::uint32_t position : order)
        search.Names.push_back(std::move(others[position]));
}

// Fills the entry for a name; false when it has gone since the folder was read.
bool DescribeEntry(FolderSearch& search, const std::string& name, FolderEntry& entry)
{
    struct stat status { };
    // Links are followed, so a link to a folder is a folder; a dangling link is
    // described by the link itself.
    int folder = dirfd(search.Folder);
    if (fstatat(folder, name.c_str(), &status, 0) != 0
        && fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    entry.IsFolder = S_ISDIR(status.st_mode);
    entry.Size = entry.IsFolder || status.st_size < 0 ? 0 : static_cast<std::uint64_t>(status.st_size);
    // Linux names hold at most 255 bytes; the cut only guards the buffer.
    std::size_t length = std::min(name.size(), sizeof entry.Name - 1);
    std::memcpy(entry.Name, name.data(), length);
    entry.Name[length] = '\0';
    return true;
}

}

FolderSearch* FindFirstEntry(const char* folderPath, FolderEntry* entry)
{
    auto* search = new (std::nothrow) FolderSearch();
    if (!search)
        return nullptr;
    // glibc opens the folder close-on-exec.
    search->Folder = folderPath ? opendir(folderPath) : nullptr;
    try {
        if (search->Folder)
            ReadSortedNames(*search);
    } catch (const std::bad_alloc&) {
        // Without memory for the names the folder cannot be searched.
        search->Names.clear();
    }
    if (!search->Folder || !FindNextEntry(search, entry)) {
        FindClose(search);
        return nullptr;
    }
    return search;
}

bool FindNextEntry(FolderSearch* search, FolderEntry* entry)
{
    while (search->Next < search->Names.size()) {
        const std::string& name = search->Names[search->Next++];
        if (DescribeEntry(*search, name, *entry))
            return true;
    }
    return false;
}

void FindClose(FolderSearch* search)
{
    if (!search)
        return;
    if (search->Folder)
        closedir(search->Folder);
    delete search;
}

}
