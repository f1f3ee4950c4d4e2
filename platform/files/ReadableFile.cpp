// Opening a file for reading, its size and position, and closing it.
#include "platform/files/Files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::files {

static_assert(sizeof(off_t) == 8, "Sizes and offsets of files must be 64-bit.");

int OpenForReading(const char* path)
{
    // Close-on-exec, so that no program the server might start inherits the file.
    // O_NONBLOCK only for the open itself: opening a FIFO for reading would otherwise
    // wait for a writer for ever. It is cleared once the file is known to be regular.
    int file = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0)
        return NoFile;
    struct stat status {};
    if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(file);
        return NoFile;
    }
    int flags = fcntl(file, F_GETFL);
    if (flags >= 0)
        (void)fcntl(file, F_SETFL, flags & ~O_NONBLOCK);
    // The file is read from start to end once: the kernel may read ahead eagerly and
    // drop pages behind.
    (void)posix_fadvise(file, 0, 0, POSIX_FADV_SEQUENTIAL);
    return file;
}

std::uint64_t FileSize(int file)
{
    struct stat status {};
    if (fstat(file, &status) != 0 || status.st_size < 0)
        return 0;
    return static_cast<std::uint64_t>(status.st_size);
}

FileFacts GetFileFacts(int file)
{
    struct stat status {};
    if (fstat(file, &status) != 0 || status.st_size < 0)
        return FileFacts {};
    return FileFacts { static_cast<std::uint64_t>(status.st_size), static_cast<std::int64_t>(status.st_mtim.tv_sec),
        static_cast<std::uint32_t>(status.st_mtim.tv_nsec) };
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
