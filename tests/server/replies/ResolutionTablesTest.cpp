// Mapping a decoded URL under the root, with the containment rule.
#include "server/replies/MapUrlToPath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Mapping and containment are two steps: MapUrlToPath resolves "..", even when that climbs out of
// the root, and LiesInsideRoot then judges the result. The URL is joined to the root as plain
// text, so "2/secret" becomes /srv/www2/secret, which shares the root's letters but lies outside
// it. Surplus ".." stop at "/". Case counts, so /srv/WWW is another folder.
TEST(MapUrlToPath, MappingAndContainment)
{
    struct MapCase {
        const char* Root;
        const char* Url; // Already decoded.
        const char* Path; // Null: no path fits.
        bool Inside;
    };
    const MapCase cases[] = {
        { "/srv/www", "/", "/srv/www/", true }, { "/srv/www", "", "/srv/www", true },
        { "/srv/www", "/a/b.txt", "/srv/www/a/b.txt", true }, { "/srv/www", "/a/../b.txt", "/srv/www/b.txt", true },
        { "/srv/www", "/./a//b", "/srv/www/a/b", true }, { "/srv/www", "/a\\b.txt", "/srv/www/a/b.txt", true },
        { "/srv/www", "/..", "/srv", false }, { "/srv/www", "/../secret", "/srv/secret", false },
        { "/srv/www", "/..\\secret", "/srv/secret", false }, { "/srv/www", "/a/../../secret", "/srv/secret", false },
        { "/srv/www", "/../../../../etc/passwd", "/etc/passwd", false },
        { "/srv/www", "2/secret", "/srv/www2/secret", false },
        { "/srv/www", "/../www2/secret", "/srv/www2/secret", false }, { "/srv/www", "/../WWW/a", "/srv/WWW/a", false },
        { "/srv/www", "a.txt", "/srv/wwwa.txt", false }, { "/srv/www", "/sub/..", "/srv/www", true },
        { "/srv/www/", "/sub/..", "/srv/www", true }, { "/srv/www/", "/a", "/srv/www/a", true },
        { "/srv/www/", "/../www2", "/srv/www2", false },
        { "/srv/back\\slash", "/a", "/srv/back\\slash/a", true }, // '\' in a root is a letter.
        { "/", "/etc/passwd", "/etc/passwd", true },
        { "", "/etc/passwd", "/etc/passwd", false }, // An empty root contains nothing.
    };
    for (const MapCase& entry : cases) {
        SCOPED_TRACE(std::string(entry.Root) + " + " + entry.Url);
        char path[ResolvedPathCapacity];
        const bool mapped = MapUrlToPath(entry.Root, entry.Url, path);
        // A fatal check, because the path is read below only on the strength of this result.
        ASSERT_EQ(mapped, entry.Path != nullptr);
        if (mapped) {
            EXPECT_STREQ(path, entry.Path);
            EXPECT_EQ(LiesInsideRoot(path, entry.Root), entry.Inside);
        }
    }
}

TEST(MapUrlToPath, LongestPathThatFits)
{
    const std::string root = "/srv/www";
    // The root has 8 characters, the slash is one more and the x's are the capacity less 10.
    // Together that is the capacity less 1, which leaves exactly one place for the terminating
    // null.
    const std::string fits = "/" + std::string(ResolvedPathCapacity - root.size() - 2, 'x');
    char path[ResolvedPathCapacity];
    ASSERT_TRUE(MapUrlToPath(root.c_str(), fits.c_str(), path));
    EXPECT_EQ(std::string(path), root + fits);
    // One more letter would need that last place, so the mapping has to fail and not cut the path
    // short.
    EXPECT_FALSE(MapUrlToPath(root.c_str(), (fits + "y").c_str(), path));
}
