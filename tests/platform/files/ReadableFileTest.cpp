// GetAttributes, OpenForReading, FileSize and SetPosition on files, folders, links,
// FIFOs and a sparse file larger than 4 GiB.
#include "platform/files/Files.h"
#include "tests/support/ChildExit.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UserFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace files = platform::files;
using httpd::test::TempFolder;

namespace {

// Gives each test a new folder with a five-byte file, a subfolder, a link to each of them, a link
// to nothing and a FIFO. The link targets are relative, so they are resolved from the folder that
// holds the links, whatever the current directory is.
class ReadableFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder_.WriteFile("file.txt", "hello");
        folder_.MakeFolder("sub");
        ASSERT_EQ(symlink("sub", (folder_ / "to-sub").c_str()), 0);
        ASSERT_EQ(symlink("file.txt", (folder_ / "to-file").c_str()), 0);
        ASSERT_EQ(symlink("nowhere", (folder_ / "dangling").c_str()), 0);
        ASSERT_EQ(mkfifo((folder_ / "fifo").c_str(), 0600), 0);
    }

    TempFolder folder_ { "readable" };
};

}

TEST_F(ReadableFileTest, AttributesFollowLinks)
{
    // Whatever exists and is not a folder counts as File, even the FIFO, so File does not promise
    // that OpenForReading will succeed. A slash after a regular file's name demands a folder,
    // which makes "file.txt/" Missing.
    const struct {
        const char* Name;
        files::Attributes Expected;
    } cases[] = {
        { "file.txt", files::Attributes::File },
        { "sub", files::Attributes::Folder },
        { "sub/", files::Attributes::Folder },
        { "to-sub", files::Attributes::Folder },
        { "to-file", files::Attributes::File },
        { "fifo", files::Attributes::File },
        { "dangling", files::Attributes::Missing },
        { "missing", files::Attributes::Missing },
        { "file.txt/", files::Attributes::Missing },
    };
    for (const auto& attributeCase : cases) {
        SCOPED_TRACE(attributeCase.Name);
        EXPECT_EQ(files::GetAttributes((folder_ / attributeCase.Name).c_str()), attributeCase.Expected);
    }
    // Tested apart from the table, because the loop puts the folder's path before each name and
    // could not pass an empty path.
    EXPECT_EQ(files::GetAttributes(""), files::Attributes::Missing);
}

// Only regular files open; a FIFO must neither open nor wait for a writer.
TEST_F(ReadableFileTest, OnlyRegularFilesOpen)
{
    for (const char* name : { "sub", "to-sub", "fifo", "dangling", "missing" }) {
        SCOPED_TRACE(name);
        // A plain blocking open of a FIFO for reading waits until a writer comes. None ever comes
        // here, so such an open would hang the test instead of failing it.
        int file = files::OpenForReading((folder_ / name).c_str());
        EXPECT_EQ(file, files::NoFile);
        files::CloseFile(file);
    }
}

TEST_F(ReadableFileTest, OpenPathSaysWhatAPathNames)
{
    const std::pair<const char*, files::OpenedKind> cases[] = {
        { "to-file", files::OpenedKind::File },
        { "sub", files::OpenedKind::Folder },
        { "to-sub", files::OpenedKind::Folder },
        { "fifo", files::OpenedKind::Unreadable }, // And the open does not wait for a writer.
        { "dangling", files::OpenedKind::Missing },
        { "missing", files::OpenedKind::Missing },
        { "missing/below", files::OpenedKind::Missing },
    };
    for (const auto& [name, kind] : cases) {
        SCOPED_TRACE(name);
        const files::OpenedPath opened = files::OpenPath((folder_ / name).c_str());
        EXPECT_EQ(opened.Kind, kind);
        // Checked in both directions: a File result carries a descriptor, and the other kinds
        // carry NoFile.
        EXPECT_EQ(opened.File != files::NoFile, kind == files::OpenedKind::File);
        if (kind == files::OpenedKind::File) {
            // The file is reached through "to-file", so 5 is the length of "hello". The size of
            // the link itself would be 8, the length of its target "file.txt".
            EXPECT_EQ(opened.Facts.Size, 5u);
            EXPECT_GT(opened.Facts.ModifiedSeconds, 0);
        }
        files::CloseFile(opened.File);
    }
}

// A folder that may be entered but not listed (mode 0311 to its owner, 0711 to
// others) is still a folder, so that its default file is served. As root, whom no
// mode stops, the look runs in a child that has become user 65534.
TEST(OpenPath, FolderThatMayBeEnteredButNotReadIsAFolder)
{
    const httpd::test::OtherUser user = httpd::test::UnprivilegedUser();
    if (const std::string why = httpd::test::WhyCannotRunAs(user); !why.empty())
        GTEST_SKIP() << why;
    const httpd::test::UserFolder root(user, "enter-only");
    ASSERT_EQ(root.Problem(), "");
    root.WriteFile("closed/index.html", "hello");
    const std::string closed = root / "closed";
    // Taken away only after index.html has been written. 0311 leaves the owner write and search
    // rights but no read right, so the folder can be entered and not listed.
    ASSERT_EQ(chmod(closed.c_str(), 0311), 0);
    // The child reports through its exit code, and the message at the end gives the meaning of
    // each number. The change of user stays in the child, so the parent keeps its rights for the
    // tests that follow.
    const int result = httpd::test::RunInChild([&] {
        if (!httpd::test::BecomeUser(user))
            return 2;
        // Makes sure that the mode really bars this user from reading. If the folder were
        // readable, the check below would pass without testing anything.
        if (access(closed.c_str(), R_OK) == 0)
            return 3;
        return files::OpenPath(closed.c_str()).Kind == files::OpenedKind::Folder ? 0 : 1;
    });
    EXPECT_EQ(result, 0) << "1: not a folder, 2: setuid failed, 3: the folder is readable all the same";
}

TEST_F(ReadableFileTest, OpenedFileReadsFromItsPosition)
{
    int file = files::OpenForReading((folder_ / "to-file").c_str());
    ASSERT_NE(file, files::NoFile);
    int flags = fcntl(file, F_GETFD);
    EXPECT_TRUE(flags >= 0 && (flags & FD_CLOEXEC) != 0);
    EXPECT_EQ(files::FileSize(file), 5u);
    // Skips "he", so three of the five bytes are left to read. The buffer is zeroed and larger
    // than that, which keeps "llo" terminated for the string comparison.
    ASSERT_TRUE(files::SetPosition(file, 2));
    char buffer[8] = {};
    EXPECT_EQ(read(file, buffer, sizeof buffer), 3);
    EXPECT_STREQ(buffer, "llo");
    files::CloseFile(file);
}

// Sizes and positions past 4 GiB are not cut to 32 bits.
TEST_F(ReadableFileTest, SparseFileBeyondFourGiB)
{
    // 5 GiB + 3 is 5368709123. Cut to 32 bits it would be 1073741827, which is still a valid
    // position inside the file, so a cut would show as wrong data and not as an error.
    const std::uint64_t tailOffset = (std::uint64_t { 5 } << 30) + 3;
    int writer = open((folder_ / "sparse").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(writer, 0);
    // Writing only at the far offset leaves a hole before it, so the file takes hardly any disk
    // space. The result is kept and the file closed first, so that the skip below leaves no
    // descriptor open.
    ssize_t written = pwrite(writer, "tail", 4, static_cast<off_t>(tailOffset));
    close(writer);
    if (written != 4)
        GTEST_SKIP() << "this file system takes no sparse file of 5 GiB";

    int file = files::OpenForReading((folder_ / "sparse").c_str());
    ASSERT_NE(file, files::NoFile);
    EXPECT_EQ(files::FileSize(file), tailOffset + 4);
    // The hole reads as zero bytes, so only the exact offset gives "tail".
    ASSERT_TRUE(files::SetPosition(file, tailOffset));
    char buffer[8] = {};
    EXPECT_EQ(read(file, buffer, sizeof buffer), 4);
    EXPECT_STREQ(buffer, "tail");
    // The largest 64-bit value does not fit the signed off_t, where it would become -1.
    // SetPosition has to refuse it.
    EXPECT_FALSE(files::SetPosition(file, ~std::uint64_t { 0 }));
    files::CloseFile(file);
}
