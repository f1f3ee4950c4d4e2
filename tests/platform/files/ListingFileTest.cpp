// CreateListingFile and WriteFile: nothing left in the folder, separate files, and
// the failures of a removed folder and a full file.
#include "platform/files/Files.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WorkingFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files = platform::files;
using httpd::test::TempFolder;
using httpd::test::WorkingFolder;

namespace {

// Rewinds first, because writing leaves the position at the end of the text. A failed rewind gives
// a marker text instead of an empty string, so that the comparison in the test shows the cause.
std::string ReadFromStart(int file)
{
    std::string text;
    if (!files::SetPosition(file, 0))
        return "(no rewind)";
    char buffer[256];
    ssize_t count;
    // Both the end of the file (0) and an error (-1) end the loop, so a read error shows up as a
    // text that is too short.
    while ((count = read(file, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(count));
    return text;
}

class ListingFileTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(here_.Entered()); }

    // folder_ must be declared before here_, whose initializer uses its path. Destruction runs the
    // other way round, so here_ goes while the folder still exists.
    TempFolder folder_ { "listing" };
    WorkingFolder here_ { folder_.Path() };
};

}

TEST_F(ListingFileTest, TwoFilesAtOnceAreSeparateAndLeaveNothing)
{
    int first = files::CreateListingFile();
    int second = files::CreateListingFile();
    ASSERT_NE(first, files::NoFile);
    ASSERT_NE(second, files::NoFile);
    // Checked while both files are still open, so a name that is removed only on closing would be
    // found here.
    EXPECT_TRUE(std::filesystem::is_empty(folder_.Path())) << "a listing file was left in the folder";

    ASSERT_TRUE(files::WriteFile(first, "first listing", 13));
    ASSERT_TRUE(files::WriteFile(second, "second", 6));
    EXPECT_EQ(ReadFromStart(first), "first listing");
    EXPECT_EQ(ReadFromStart(second), "second");
    // fcntl gives -1 on failure, and -1 has every bit set. Without the test for flags >= 0 a
    // failed call would pass as close-on-exec.
    int flags = fcntl(first, F_GETFD);
    EXPECT_TRUE(flags >= 0 && (flags & FD_CLOEXEC) != 0);
    files::CloseFile(first);
    files::CloseFile(second);
}

TEST_F(ListingFileTest, RemovedCurrentFolderGivesNoFile)
{
    ASSERT_EQ(mkdir("gone", 0700), 0);
    WorkingFolder gone("gone");
    ASSERT_TRUE(gone.Entered());
    // The process now stands inside "gone", so a relative name would be looked up there. The
    // folder is removed by its full path instead.
    ASSERT_EQ(rmdir((folder_ / "gone").c_str()), 0);
    int file = files::CreateListingFile();
    EXPECT_EQ(file, files::NoFile);
    files::CloseFile(file);
}

// A file size limit stands in for a full disk; as root, permissions could not.
TEST_F(ListingFileTest, WriteThatCannotFinishFails)
{
    int file = files::CreateListingFile();
    ASSERT_NE(file, files::NoFile);
    // A write that starts at the size limit raises SIGXFSZ, whose default action ends the process.
    // With the signal ignored, the write fails with an error that WriteFile can report.
    auto previousAction = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards without privileges.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string text(4000, 'x');
    bool written = files::WriteFile(file, text.data(), text.size());
    // The limit and the signal action hold for the whole process, so both are put back before the
    // expectations, which may write output of their own.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousAction);
    EXPECT_FALSE(written);
    // Of the 4000 bytes, the 1000 below the limit are written before the failure, and they stay in
    // the file. A failed WriteFile therefore does not mean an unchanged file.
    EXPECT_EQ(files::FileSize(file), 1000u);
    files::CloseFile(file);
}
