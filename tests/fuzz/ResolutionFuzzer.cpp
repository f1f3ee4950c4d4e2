// Fuzzes resolution: an arbitrary URL against a root, through decoding, mapping and
// the containment rule. The oracle is independent of the code under test: whatever
// is taken as inside the root must be a canonical absolute path whose first
// segments are exactly the root's.
#include "server/intake/Request.h"
#include "server/replies/MapUrlToPath.h"
#include "server/text/UrlCoding.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::vector<std::string_view> Segments(std::string_view path)
{
    std::vector<std::string_view> segments;
    std::size_t start = 1;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        segments.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return segments;
}

void CheckInside(std::string_view path, std::string_view root)
{
    Check(!path.empty() && path[0] == '/');
    std::vector<std::string_view> pathSegments = Segments(path);
    for (std::size_t i = 0; i < pathSegments.size(); ++i) {
        std::string_view segment = pathSegments[i];
        // Only the last segment may be empty (a trailing '/'); none is "." or "..".
        Check(segment != "." && segment != "..");
        Check(!segment.empty() || i + 1 == pathSegments.size());
    }
    while (root.size() > 1 && root.back() == '/')
        root.remove_suffix(1);
    std::vector<std::string_view> rootSegments = Segments(root);
    if (root == "/")
        return; // Everything lies below the root of the file system.
    Check(pathSegments.size() >= rootSegments.size());
    for (std::size_t i = 0; i < rootSegments.size(); ++i)
        Check(pathSegments[i] == rootSegments[i]);
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const char* const Roots[] = { "/srv/www", "/srv/www/", "/", "/srv/a b/%41" };
    if (size == 0)
        return 0;
    const char* root = Roots[data[0] % 4];
    // A URL as the intake leaves it: at most 251 bytes, ended by its terminator.
    char url[RequestUrlCapacity] = {};
    std::size_t length = std::min<std::size_t>(size - 1, 251);
    std::memcpy(url, data + 1, length);

    char decoded[RequestUrlCapacity];
    if (!PercentDecode(url, decoded, sizeof decoded))
        return 0; // Refused with 400.
    Check(std::strlen(decoded) <= std::strlen(url));
    char path[ResolvedPathCapacity];
    if (!MapUrlToPath(root, decoded, path))
        return 0; // Refused with 403.
    Check(std::memchr(path, '\0', sizeof path) != nullptr);
    if (LiesInsideRoot(path, root))
        CheckInside(path, root);
    return 0;
}
