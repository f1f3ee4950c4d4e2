// A file's facts from what stat() says of it.
#pragma once

#include "platform/files/Files.h"

#include <sys/stat.h>

namespace platform::files::detail {

// Makes no system call itself, so status must already be filled by a stat() that succeeded.
inline FileFacts FactsFromStatus(const struct stat& status)
{
    // The values go in by position, so their order must match FileFacts' members. Nanoseconds stay
    // below 1,000,000,000 and fit 32 bits; signed seconds keep times before 1970.
    return FileFacts { static_cast<std::uint64_t>(status.st_size), static_cast<std::int64_t>(status.st_mtim.tv_sec),
        static_cast<std::uint32_t>(status.st_mtim.tv_nsec), static_cast<std::uint64_t>(status.st_dev),
        static_cast<std::uint64_t>(status.st_ino), static_cast<std::int64_t>(status.st_ctim.tv_sec),
        static_cast<std::uint32_t>(status.st_ctim.tv_nsec) };
}

}
