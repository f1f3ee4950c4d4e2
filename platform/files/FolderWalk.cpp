// Folder walks: the entries of one folder in the order of a search, each examined
// once, and only those yielded that could be read when they are sent.
#include "platform/files/Files.h"
#include "platform/files/detail/FileStatus.h"
#include "platform/files/detail/SortedNames.h"

#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::files {

struct WalkedFolder {
    DIR* Folder = nullptr;
    detail::SortedNames Names;
    std::size_t Next = 0;
};

namespace {

// Whether the entry is a regular file or a folder that can be opened for reading,
// links followed; its status then. Asked of the system's own check of the rights an
// open would need (with this process's effective user, as the open's), which takes
// one call where an open and a close take two: a walk of 100,000 files spends most
// of its time in these calls. A FIFO, socket or device is passed over unasked.
bool CanOpen(int folder, const char* name, struct stat& status)
{
    if (fstatat(folder, name, &status, 0) != 0 || status.st_size < 0)
        return false;
    if (!S_ISDIR(status.st_mode) && !S_ISREG(status.st_mode))
        return false;
    return faccessat(folder, name, R_OK, AT_EACCESS) == 0;
}

}

WalkedFolder* OpenWalkedFolder(const char* path, FileFacts* facts, const NameMemory* memory)
{
    const int opened = open(path, O_RDONLY | O_CLOEXEC | O_DIRECTORY);
    if (opened < 0)
        return nullptr;
    struct stat status { };
    auto* walked = new (std::nothrow) WalkedFolder();
    if (!walked || fstat(opened, &status) != 0) {
        close(opened);
        delete walked;
        return nullptr;
    }
    *facts = detail::FactsFromStatus(status);
    facts->Size = 0;
    walked->Folder = fdopendir(opened);
    if (!walked->Folder) {
        close(opened);
        delete walked;
        return nullptr;
    }
    if (!detail::ReadSortedNames(walked->Folder, walked->Names, memory)) {
        CloseWalkedFolder(walked);
        return nullptr;
    }
    return walked;
}

bool NextWalkEntry(WalkedFolder* walked, WalkEntry* entry)
{
    const int folder = dirfd(walked->Folder);
    while (walked->Next < walked->Names.Order.size()) {
        const char* name = detail::SortedName(walked->Names, walked->Next++);
        struct stat status { };
        if (detail::IsDotName(name) || !CanOpen(folder, name, status))
            continue;
        entry->IsFolder = S_ISDIR(status.st_mode);
        entry->Facts = detail::FactsFromStatus(status);
        if (entry->IsFolder)
            entry->Facts.Size = 0;
        entry->Name = name;
        entry->NameLength = std::strlen(name);
        return true;
    }
    return false;
}

void CloseWalkedFolder(WalkedFolder* walked)
{
    if (!walked)
        return;
    if (walked->Folder)
        closedir(walked->Folder);
    detail::FreeSortedNames(walked->Names);
    delete walked;
}

}
