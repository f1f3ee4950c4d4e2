#include "server/replies/LookupContentType.h"

#include "platform/registry/Registry.h"

#include <cstring>

namespace registry = platform::registry;

void LookupContentType(const char* extension, char* buffer, std::size_t capacity)
{
    std::memset(buffer, 0, capacity);
    if (extension) {
        if (registry::Key* key = registry::OpenKey(registry::Hive::ClassesRoot, extension)) {
            (void)registry::QueryValue(key, "Content Type", buffer, capacity);
            (void)registry::CloseKey(key);
        }
        // A value that filled the buffer to its last byte had no room for its terminator.
        if (buffer[capacity - 1] != '\0')
            std::memset(buffer, 0, capacity);
    }
    if (buffer[0] == '\0')
        std::strncpy(buffer, "application/octet-stream", capacity - 1);
}

const char* FindExtension(const char* path)
{
    return std::strrchr(path, '.');
}
