// The received files' system calls: openat O_EXCL, fdatasync, renameat2, statvfs.
#include "platform/files/ReceivedFiles.h"

#include "platform/files/Files.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::files {

namespace {

// A number that differs between calls and between runs, so that names rarely
// collide; O_EXCL makes a collision harmless.
std::uint64_t NextTemporaryNumber()
{
    static std::atomic<std::uint64_t> counter { 0 };
    // The process number fills the bits from 40 up and the counter's product is mixed in by XOR.
    // The multiplier is odd, so two calls in one process give different numbers until the 64-bit
    // counter wraps. For process 5 the first call yields 0x50000000000, which the name shows as
    // 0000050000000000.
    const std::uint64_t started = static_cast<std::uint64_t>(getpid()) << 40;
    return started ^ (counter.fetch_add(1, std::memory_order_relaxed) * 0x9E3779B97F4A7C15ULL);
}

}

FolderState CheckReceiveFolder(const char* path)
{
    struct stat facts;
    if (path[0] == '\0' || stat(path, &facts) != 0 || !S_ISDIR(facts.st_mode))
        return FolderState::Missing;
    // Creating an entry needs both the write and the search right on a folder, so either one
    // missing gives NotWritable.
    return access(path, W_OK | X_OK) == 0 ? FolderState::Writable : FolderState::NotWritable;
}

int OpenReceiveFolder(const char* path)
{
    const int folder = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return folder < 0 ? NoFile : folder;
}

TemporaryFile CreateTemporaryFile(int folder)
{
    TemporaryFile temporary { NoFile, {}, false };
    // Only a taken name is worth another try, with the next number; any other error would come
    // back, so it ends the loop.
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::snprintf(temporary.Name, sizeof temporary.Name, "%s%016llx", ReceivingPrefix,
            static_cast<unsigned long long>(NextTemporaryNumber()));
        const int file = openat(folder, temporary.Name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (file >= 0) {
            temporary.File = file;
            return temporary;
        }
        if (errno != EEXIST) {
            temporary.NoSpace = errno == ENOSPC || errno == EDQUOT;
            break;
        }
    }
    // After a failure the buffer still holds the last name tried, which may be another file's;
    // clearing it keeps a caller from removing that entry.
    temporary.Name[0] = '\0';
    return temporary;
}

WriteOutcome WriteAll(int file, const void* data, std::size_t length)
{
    const char* at = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t written = write(file, at, length);
        if (written < 0 && errno == EINTR)
            continue;
        // A result of zero counts as Failed, since trying again might loop without end. A short
        // write is no failure: if 4 of 10 bytes go out, the next round offers the other 6.
        if (written <= 0)
            return written < 0 && (errno == ENOSPC || errno == EDQUOT) ? WriteOutcome::NoSpace : WriteOutcome::Failed;
        at += written;
        length -= static_cast<std::size_t>(written);
    }
    return WriteOutcome::Written;
}

WriteOutcome FlushToDisk(int file)
{
    int result;
    do
        result = fdatasync(file);
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return WriteOutcome::Written;
    return errno == ENOSPC || errno == EDQUOT ? WriteOutcome::NoSpace : WriteOutcome::Failed;
}

RenameOutcome RenameWithoutReplacing(int folder, const char* from, const char* to)
{
    if (syscall(SYS_renameat2, folder, from, folder, to, RENAME_NOREPLACE) == 0)
        return RenameOutcome::Renamed;
    if (errno != EINVAL && errno != ENOSYS)
        return errno == EEXIST ? RenameOutcome::NameTaken : RenameOutcome::Failed;
    // Some network and FUSE file systems lack the flag: a hard link to the new name
    // fails alike when the name is taken, and the temporary name then goes.
    if (linkat(folder, from, folder, to, 0) != 0)
        return errno == EEXIST ? RenameOutcome::NameTaken : RenameOutcome::Failed;
    (void)unlinkat(folder, from, 0);
    // The file already has its final name here, so a temporary name that could not be unlinked
    // does not change the outcome.
    return RenameOutcome::Renamed;
}

bool RemoveEntry(int folder, const char* name)
{
    return unlinkat(folder, name, 0) == 0;
}

std::uint64_t FreeBytes(int folder)
{
    struct statvfs facts;
    if (fstatvfs(folder, &facts) != 0)
        return UINT64_MAX;
    // f_bavail counts units of f_frsize bytes: 1000 units of 4096 are 4,096,000 bytes. The cast
    // comes first so that the product is 64-bit.
    return static_cast<std::uint64_t>(facts.f_bavail) * facts.f_frsize;
}

// A file still being received matches as well as a leftover one, so this belongs before any
// receiving into the folder starts.
int RemoveLeftTemporaryFiles(const char* path)
{
    const int folder = OpenReceiveFolder(path);
    if (folder == NoFile)
        return 0;
    // closedir also closes the descriptor given to fdopendir, so the listing gets a duplicate and
    // folder stays usable for fstatat and unlinkat.
    const int listed = dup(folder);
    DIR* entries = listed == -1 ? nullptr : fdopendir(listed);
    if (!entries && listed != -1)
        close(listed);
    int removed = 0;
    const std::size_t prefixLength = std::strlen(ReceivingPrefix);
    while (entries) {
        const dirent* entry = readdir(entries);
        if (!entry)
            break;
        struct stat facts;
        if (std::strncmp(entry->d_name, ReceivingPrefix, prefixLength) == 0
            && fstatat(folder, entry->d_name, &facts, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(facts.st_mode)
            && unlinkat(folder, entry->d_name, 0) == 0)
            ++removed;
    }
    if (entries)
        closedir(entries);
    close(folder);
    return removed;
}

}
