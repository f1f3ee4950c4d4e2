// Folder walks: the entries of one folder in the order of a search, each examined
// and opened once, so that what a walk yields can be read when it is sent.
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
// links followed; its status then. A FIFO, socket or device is not opened at all:
// opening one may wait, or do something to a device.
bool CanOpen(int folder, const char* name, struct stat& status)
{
    if (fstatat(folder, name, &status, 0) != 0 || status.st_size < 0)
        return false;
    const bool isFolder = S_ISDIR(status.st_mode);
    if (!isFolder && !S_ISREG(status.st_mode))
        return false;
    // O_NONBLOCK: should the entry have become a FIFO since, the open does not wait.
    const int opened = openat(folder, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | (isFolder ? O_DIRECTORY : 0));
    if (opened < 0)
        return false;
    close(opened);
    return true;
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
