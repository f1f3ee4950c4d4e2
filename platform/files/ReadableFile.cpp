// Opening a path for reading, a file's size, time and position, and closing it.
#include "platform/files/Files.h"
#include "platform/files/detail/FileStatus.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::files {

using detail::FactsFromStatus;

static_assert(sizeof(off_t) == 8, "Sizes and offsets of files must be 64-bit.");

namespace {

// The sequential-scan hint pays only for a file read in more than one go.
constexpr off_t SequentialHintFrom = 64 * 1024;

// What a path that could not be opened names: nothing (so the reply is "not
// found"), a folder that may be entered but not listed (its default file may still
// be read), or an entry that this process may not read.
OpenedKind WhyNotOpened(const char* path)
{
    if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG || errno == ELOOP)
        return OpenedKind::Missing;
    struct stat status { };
    if (stat(path, &status) != 0)
        return OpenedKind::Missing;
    return S_ISDIR(status.st_mode) ? OpenedKind::Folder : OpenedKind::Unreadable;
}

}

OpenedPath OpenPath(const char* path)
{
    // Close-on-exec, so that no program the server might start inherits the file.
    // O_NONBLOCK, so that opening a FIFO does not wait for a writer for ever; it stays
    // set, since reads and sendfile() from a regular file do not heed it.
    const int file = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0)
        return OpenedPath { WhyNotOpened(path), NoFile, {} };
    // One look tells a folder from a file and gives the size and time.
    struct stat status { };
    if (fstat(file, &status) != 0 || status.st_size < 0 || !(S_ISREG(status.st_mode) || S_ISDIR(status.st_mode))) {
        close(file);
        return OpenedPath { OpenedKind::Unreadable, NoFile, {} };
    }
    if (S_ISDIR(status.st_mode)) {
        close(file);
        return OpenedPath { OpenedKind::Folder, NoFile, {} };
    }
    // Read from start to end once: the kernel may read ahead eagerly and drop pages
    // behind.
    if (status.st_size > SequentialHintFrom)
        (void)posix_fadvise(file, 0, 0, POSIX_FADV_SEQUENTIAL);
    return OpenedPath { OpenedKind::File, file, FactsFromStatus(status) };
}

int OpenForReading(const char* path)
{
    const OpenedPath opened = OpenPath(path);
    return opened.Kind == OpenedKind::File ? opened.File : NoFile;
}

std::uint64_t FileSize(int file)
{
    struct stat status { };
    if (fstat(file, &status) != 0 || status.st_size < 0)
        return 0;
    return static_cast<std::uint64_t>(status.st_size);
}

FileFacts GetFileFacts(int file)
{
    struct stat status { };
    if (fstat(file, &status) != 0 || status.st_size < 0)
        return FileFacts {};
    return FactsFromStatus(status);
}

std::size_t ReadAt(int file, std::uint64_t offset, void* buffer, std::size_t length)
{
    if (offset > static_cast<std::uint64_t>(INT64_MAX))
        return 0;
    for (;;) {
        ssize_t read = pread(file, buffer, length, static_cast<off_t>(offset));
        if (read >= 0)
            return static_cast<std::size_t>(read);
        if (errno != EINTR)
            return 0;
    }
}

bool SetPosition(int file, std::uint64_t offset)
{
    if (offset > static_cast<std::uint64_t>(INT64_MAX))
        return false;
    return lseek(file, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

void CloseFile(int file)
{
    if (file != NoFile)
        close(file);
}

}
