// Folder searches: ".", "..", then the other entries in the order of their names with
// a-z folded to upper case.
//
// The names are read and sorted when the search starts, because readdir's own order
// is arbitrary; each entry is examined (stat) only when it is yielded.
#include "platform/files/Files.h"
#include "platform/files/detail/SortedNames.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>

namespace platform::files {

struct FolderSearch {
    DIR* Folder = nullptr;
    detail::SortedNames Names;
    std::size_t Next = 0;
};

namespace {

// Fills the entry for a name; false when it has gone since the folder was read.
bool DescribeEntry(FolderSearch& search, const char* name, FolderEntry& entry)
{
    struct stat status { };
    // Links are followed, so a link to a folder is a folder; a dangling link is
    // described by the link itself.
    int folder = dirfd(search.Folder);
    if (fstatat(folder, name, &status, 0) != 0 && fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    entry.IsFolder = S_ISDIR(status.st_mode);
    entry.Size = entry.IsFolder || status.st_size < 0 ? 0 : static_cast<std::uint64_t>(status.st_size);
    // Linux names hold at most 255 bytes; the cut only guards the buffer.
    std::size_t length = std::min(std::strlen(name), sizeof entry.Name - 1);
    std::memcpy(entry.Name, name, length);
    entry.Name[length] = '\0';
    return true;
}

}

FolderSearch* FindFirstEntry(const char* folderPath, FolderEntry* entry, const NameMemory* memory)
{
    auto* search = new (std::nothrow) FolderSearch();
    if (!search)
        return nullptr;
    // glibc opens the folder close-on-exec.
    search->Folder = folderPath ? opendir(folderPath) : nullptr;
    if (!search->Folder || !detail::ReadSortedNames(search->Folder, search->Names, memory)
        || !FindNextEntry(search, entry)) {
        FindClose(search);
        return nullptr;
    }
    return search;
}

bool FindNextEntry(FolderSearch* search, FolderEntry* entry)
{
    while (search->Next < search->Names.Order.size()) {
        if (DescribeEntry(*search, detail::SortedName(search->Names, search->Next++), *entry))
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
    detail::FreeSortedNames(search->Names);
    delete search;
}

}
