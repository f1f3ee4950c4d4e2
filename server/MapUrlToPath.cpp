#include "server/MapUrlToPath.h"

#include "platform/files/Files.h"

#include <cstring>

bool MapUrlToPath(const char* localRoot, const char* url, char (&path)[ResolvedPathCapacity])
{
    std::size_t rootLength = std::strlen(localRoot);
    std::size_t urlLength = std::strlen(url);
    if (rootLength + urlLength >= sizeof path)
        return false;
    std::memcpy(path, localRoot, rootLength);
    // A browser may send '\' as a separator, as it is on other systems; only the
    // URL's part is converted, since '\' is an ordinary character in the root.
    for (std::size_t i = 0; i <= urlLength; ++i)
        path[rootLength + i] = url[i] == '\\' ? '/' : url[i];
    return platform::files::MakeAbsolutePath(path, path, sizeof path);
}

bool LiesInsideRoot(const char* path, const char* localRoot)
{
    std::size_t rootLength = std::strlen(localRoot);
    if (rootLength == 0 || std::strncmp(path, localRoot, rootLength) != 0)
        return false;
    return path[rootLength] == '\0' || path[rootLength] == '/' || localRoot[rootLength - 1] == '/';
}
