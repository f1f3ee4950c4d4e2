// The temporary file that a folder listing is written to before it is sent, and
// writing to a file.
#include "platform/files/Files.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace platform::files {

int CreateListingFile()
{
    char name[] = "./lstXXXXXX";
    int file = mkostemp(name, O_CLOEXEC);
    if (file < 0)
        return NoFile;
    // Removed at once and kept open: the file goes when it is closed, and nothing is
    // left behind even after a crash.
    unlink(name);
    return file;
}

bool WriteFile(int file, const void* data, std::size_t length)
{
    const char* next = static_cast<const char*>(data);
    while (length > 0) {
        ssize_t written = write(file, next, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        next += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

}
