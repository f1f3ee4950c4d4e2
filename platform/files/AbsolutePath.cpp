// Making a path absolute, lexically: no symbolic link is resolved and nothing needs
// to exist.
#include "platform/files/Files.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace platform::files {

namespace {

// The current directory, or false when it cannot be known (removed, or too long).
bool CurrentDirectory(std::string& directory)
{
    // With a null buffer glibc allocates one of the size needed.
    std::unique_ptr<char, decltype(&std::free)> current(getcwd(nullptr, 0), &std::free);
    if (!current || current.get()[0] != '/')
        return false;
    directory = current.get();
    return true;
}

// Applies one segment to the segments kept so far.
void ApplySegment(std::vector<std::string_view>& kept, std::string_view segment)
{
    if (segment.empty() || segment == ".")
        return;
    if (segment == "..") {
        // Above "/" there is nothing to remove: "/.." is "/".
        if (!kept.empty())
            kept.pop_back();
        return;
    }
    kept.push_back(segment);
}

// The normal form of an absolute path: "/" and the kept segments, with the
// trailing '/' of the input kept.
std::string Normalise(std::string_view combined)
{
    std::vector<std::string_view> kept;
    std::size_t start = 0;
    while (start <= combined.size()) {
        std::size_t end = combined.find('/', start);
        if (end == std::string_view::npos)
            end = combined.size();
        ApplySegment(kept, combined.substr(start, end - start));
        start = end + 1;
    }
    std::string result;
    for (std::string_view segment : kept) {
        result += '/';
        result += segment;
    }
    if (result.empty())
        return "/";
    if (combined.back() == '/')
        result += '/';
    return result;
}

}

bool MakeAbsolutePath(const char* path, char* out, std::size_t capacity)
{
    if (!path || path[0] == '\0')
        return false;
    try {
        std::string combined;
        if (path[0] != '/') {
            if (!CurrentDirectory(combined))
                return false;
            combined += '/';
        }
        combined += path;
        // Built apart from out, because out may be path itself.
        std::string result = Normalise(combined);
        if (result.size() + 1 > capacity)
            return false;
        std::memcpy(out, result.c_str(), result.size() + 1);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}
