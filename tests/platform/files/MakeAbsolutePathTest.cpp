// MakeAbsolutePath: lexical resolution against the current directory, trailing
// separators, and buffers that are too small, exact or shared with the input.
#include "platform/files/Files.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WorkingFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace files = platform::files;
using httpd::test::TempFolder;
using httpd::test::WorkingFolder;

namespace {

// Enough room for the paths in these tests, so that a failure with this capacity comes from the
// input and not from the buffer.
constexpr std::size_t Roomy = 4096;

// Capacity counts the terminator: "/abc" needs 5 bytes and "/" needs 2.
struct PathCase {
    const char* Input;
    const char* Expected; // "@" stands for the current directory, "^" for its parent; null: fails.
    std::size_t Capacity;
};

// A trailing separator in the input is kept ("/a/b/../" gives "/a/"), while a last "." or ".."
// adds none ("/a/b/.." gives "/a"). Backslashes are ordinary characters of a name, and ".." at the
// root stays at the root.
const PathCase PathCases[] = {
    { "a/b", "@/a/b", Roomy },
    { ".", "@", Roomy },
    { "./", "@/", Roomy },
    { "..", "^", Roomy },
    { "a/./b/../c", "@/a/c", Roomy },
    { "link/..", "@", Roomy }, // The link is not followed.
    { "/", "/", Roomy },
    { "/a/b/", "/a/b/", Roomy },
    { "/a/b/..", "/a", Roomy },
    { "/a/b/../", "/a/", Roomy },
    { "/a/.", "/a", Roomy },
    { "/..", "/", Roomy },
    { "/../../x/", "/x/", Roomy },
    { "//a///b//", "/a/b/", Roomy },
    { "a\\b", "@/a\\b", Roomy },
    { "/a\\..\\b", "/a\\..\\b", Roomy },
    { "/abc", "/abc", 5 }, // Exactly fits with its terminator.
    { "/abc", nullptr, 4 },
    { "/", nullptr, 1 },
    { "/", nullptr, 0 },
    { "", nullptr, Roomy },
};

// Turns the table's shorthand into a real path. For "^", the current directory is cut at its last
// slash: "/tmp/x" gives "/tmp", and "/tmp" gives an empty string, which stands for the root and is
// returned as "/".
std::string Expand(const char* expected, const std::string& current)
{
    std::string text = expected;
    std::string parent = current.substr(0, current.rfind('/'));
    if (text[0] == '@')
        return current + text.substr(1);
    if (text[0] == '^')
        return parent.empty() ? "/" : parent;
    return text;
}

class MakeAbsolutePathTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(here_.Entered());
        // The link leads out of the folder, so following it would make "link/.." come out as
        // "/usr", not as the current directory.
        ASSERT_EQ(symlink("/usr/lib", "link"), 0);
        current_ = WorkingFolder::Current();
        ASSERT_FALSE(current_.empty());
    }

    TempFolder folder_ { "abspath" };
    WorkingFolder here_ { folder_.Path() };
    std::string current_;
};

}

TEST_F(MakeAbsolutePathTest, Table)
{
    for (const PathCase& pathCase : PathCases) {
        SCOPED_TRACE(std::string("\"") + pathCase.Input + "\" in " + std::to_string(pathCase.Capacity));
        // One byte more than the function is told of, filled with a marker. The extra byte reveals
        // a write past the capacity, and it gives even the row with capacity 0 something to check.
        std::vector<char> out(pathCase.Capacity + 1, '#');
        bool made = files::MakeAbsolutePath(pathCase.Input, out.data(), pathCase.Capacity);
        if (!pathCase.Expected) {
            EXPECT_FALSE(made);
            // Compares the whole buffer and not a C string, so a single byte written before the
            // failure was noticed is found as well.
            EXPECT_EQ(std::string(out.begin(), out.end()), std::string(out.size(), '#')) << "out was touched";
            continue;
        }
        ASSERT_TRUE(made);
        EXPECT_EQ(std::string(out.data()), Expand(pathCase.Expected, current_));
        EXPECT_EQ(out[pathCase.Capacity], '#') << "written past the capacity";
    }
}

TEST_F(MakeAbsolutePathTest, OutputMayBeTheInput)
{
    // The result begins with the current directory, so it is written over the input from the first
    // byte. It comes out right only if the input is no longer needed by then.
    char path[Roomy] = "x/../y/./z/";
    ASSERT_TRUE(files::MakeAbsolutePath(path, path, sizeof path));
    EXPECT_EQ(std::string(path), current_ + "/y/z/");
}

// Relative paths fail when the current directory has gone; absolute ones need none.
TEST_F(MakeAbsolutePathTest, RemovedCurrentDirectoryFailsRelativePaths)
{
    ASSERT_EQ(mkdir("gone", 0700), 0);
    WorkingFolder gone("gone");
    ASSERT_TRUE(gone.Entered());
    ASSERT_EQ(rmdir((folder_ / "gone").c_str()), 0);
    // The text shows that a failed call leaves the output alone. The same buffer then takes the
    // absolute path.
    char out[Roomy] = "untouched";
    EXPECT_FALSE(files::MakeAbsolutePath("a", out, sizeof out));
    EXPECT_STREQ(out, "untouched");
    EXPECT_TRUE(files::MakeAbsolutePath("/a/../b", out, sizeof out));
    EXPECT_STREQ(out, "/b");
}
