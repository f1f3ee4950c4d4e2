// FillRandomBytes: the system's random source, through getrandom().
#include "platform/process/Process.h"

#include <cerrno>
#include <sys/random.h>

namespace platform::process {

bool FillRandomBytes(void* buffer, std::size_t length)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t filled = 0;
    while (filled < length) {
        // Waits only until the system's pool is first ready, long past at any
        // desktop login; a signal may cut a large read short.
        const ssize_t got = getrandom(bytes + filled, length - filled, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        filled += static_cast<std::size_t>(got);
    }
    return true;
}

}
