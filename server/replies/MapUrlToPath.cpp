#include "server/replies/MapUrlToPath.h"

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
    if (rootLength == 0)
        return false;
    // A root given with a trailing '/' still contains itself named without it, as a
    // URL that ends in ".." names it.
    if (IsTheRoot(path, localRoot))
        return true;
    if (std::strncmp(path, localRoot, rootLength) != 0)
        return false;
    return path[rootLength] == '\0' || path[rootLength] == '/' || localRoot[rootLength - 1] == '/';
}

bool IsTheRoot(const char* path, const char* localRoot)
{
    // Lengths without trailing separators; "/" stays itself.
    const auto trimmed = [](const char* text) {
        std::size_t length = std::strlen(text);
        while (length > 1 && text[length - 1] == '/')
            --length;
        return length;
    };
    const std::size_t length = trimmed(path);
    return length == trimmed(localRoot) && std::strncmp(path, localRoot, length) == 0;
}
