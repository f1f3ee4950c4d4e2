// Folder walks and the memory of folder names: what a walk yields of a folder with
// every kind of entry, what it leaves out for a user who may not open it, and that
// the names' memory is asked for before it is used and all given back.
#include "platform/files/Files.h"
#include "tests/support/ChildExit.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UserFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace files = platform::files;
using httpd::test::TempFolder;

namespace {

struct Walked {
    std::string Name;
    bool IsFolder;
    std::uint64_t Size;
};

std::vector<Walked> WalkAll(const std::string& path, const files::NameMemory* memory = nullptr)
{
    std::vector<Walked> walked;
    files::FileFacts own {};
    files::WalkedFolder* folder = files::OpenWalkedFolder(path.c_str(), &own, memory);
    if (!folder)
        return walked;
    files::WalkEntry entry {};
    while (walked.size() < 10000 && files::NextWalkEntry(folder, &entry))
        walked.push_back(Walked { std::string(entry.Name, entry.NameLength), entry.IsFolder, entry.Facts.Size });
    files::CloseWalkedFolder(folder);
    return walked;
}

// A budget of memory for names that counts what is held and may run out.
struct CountedMemory {
    std::size_t Held = 0;
    std::size_t Most = 0;
    std::size_t Limit = SIZE_MAX;
    files::NameMemory Memory { Take, Release, this };

    static bool Take(void* context, std::size_t bytes)
    {
        auto* memory = static_cast<CountedMemory*>(context);
        if (memory->Held + bytes > memory->Limit)
            return false;
        memory->Held += bytes;
        memory->Most = std::max(memory->Most, memory->Held);
        return true;
    }
    static void Release(void* context, std::size_t bytes) { static_cast<CountedMemory*>(context)->Held -= bytes; }
};

void MakeSocket(const std::string& path)
{
    const int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(listening);
}

}

TEST(FolderWalk, YieldsWhatCanBeOpenedInSearchOrder)
{
    TempFolder folder("walk");
    folder.WriteFile("b.txt", "12");
    folder.WriteFile("A.txt", "1");
    folder.WriteFile(".hidden", "123");
    folder.WriteFile("sub/inner", "not yielded: only this folder's entries");
    ASSERT_EQ(symlink("sub", (folder / "to-sub").c_str()), 0);
    ASSERT_EQ(symlink("b.txt", (folder / "to-b").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (folder / "dangling").c_str()), 0);
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    MakeSocket(folder / "socket");
    const std::vector<Walked> walked = WalkAll(folder.Path());
    std::vector<std::string> names;
    for (const Walked& entry : walked)
        names.push_back(entry.Name + (entry.IsFolder ? "/" : "") + " " + std::to_string(entry.Size));
    // No dots, no FIFO (which is not even opened, so nothing waits), no socket, no
    // dangling link; links as what they lead to.
    EXPECT_EQ(names, (std::vector<std::string> { ".hidden 3", "A.txt 1", "b.txt 2", "sub/ 0", "to-b 2", "to-sub/ 0" }));
    EXPECT_TRUE(WalkAll(folder / "b.txt").empty());
    EXPECT_TRUE(WalkAll(folder / "missing").empty());
}

TEST(FolderWalk, GivesEachFileItsIdentityAndTimes)
{
    TempFolder folder("walk");
    folder.WriteFile("file", "abc");
    struct stat status { };
    ASSERT_EQ(stat((folder / "file").c_str(), &status), 0);
    files::FileFacts own {};
    files::WalkedFolder* walked = files::OpenWalkedFolder(folder.Path().c_str(), &own);
    ASSERT_NE(walked, nullptr);
    files::WalkEntry entry {};
    ASSERT_TRUE(files::NextWalkEntry(walked, &entry));
    EXPECT_EQ(entry.Facts.Device, static_cast<std::uint64_t>(status.st_dev));
    EXPECT_EQ(entry.Facts.Inode, static_cast<std::uint64_t>(status.st_ino));
    EXPECT_EQ(entry.Facts.ModifiedSeconds, status.st_mtim.tv_sec);
    EXPECT_EQ(entry.Facts.ModifiedNanoseconds, static_cast<std::uint32_t>(status.st_mtim.tv_nsec));
    EXPECT_EQ(entry.Facts.ChangedSeconds, status.st_ctim.tv_sec);
    EXPECT_EQ(entry.Facts.ChangedNanoseconds, static_cast<std::uint32_t>(status.st_ctim.tv_nsec));
    EXPECT_FALSE(files::NextWalkEntry(walked, &entry));
    files::CloseWalkedFolder(walked);
    struct stat folderStatus { };
    ASSERT_EQ(stat(folder.Path().c_str(), &folderStatus), 0);
    EXPECT_EQ(own.Inode, static_cast<std::uint64_t>(folderStatus.st_ino));
}

// What the user may not open is left out: a file and a folder without read rights.
// As root, whom no mode stops, the walk runs in a child that has become user 65534.
TEST(FolderWalk, LeavesOutWhatTheUserMayNotOpen)
{
    const httpd::test::OtherUser user = httpd::test::UnprivilegedUser();
    if (const std::string why = httpd::test::WhyCannotRunAs(user); !why.empty())
        GTEST_SKIP() << why;
    const httpd::test::UserFolder folder(user, "walk-closed");
    ASSERT_EQ(folder.Problem(), "");
    folder.WriteFile("open.txt", "o");
    folder.WriteFile("closed.txt", "c");
    folder.MakeFolder("closed", 0300);
    ASSERT_EQ(chmod((folder / "closed.txt").c_str(), 0200), 0);
    const int result = httpd::test::RunInChild([&] {
        if (!httpd::test::BecomeUser(user))
            return 2;
        const std::vector<Walked> walked = WalkAll(folder.Path());
        return walked.size() == 1 && walked[0].Name == "open.txt" ? 0 : 1;
    });
    EXPECT_EQ(result, 0) << "1: the walk yielded more than open.txt, 2: setuid failed";
}

TEST(NameMemory, IsTakenBeforeItIsUsedAndGivenBackWhole)
{
    TempFolder folder("names");
    for (int i = 0; i < 3000; ++i)
        folder.WriteFile("entry-with-a-longer-name-" + std::to_string(i), "");
    CountedMemory memory;
    EXPECT_EQ(WalkAll(folder.Path(), &memory.Memory).size(), 3000u);
    EXPECT_EQ(memory.Held, 0u);
    // The names, their positions and their folded copy while they are sorted: about
    // 30 + 1 + 4 bytes each, and at most twice that with the growth.
    EXPECT_GE(memory.Most, 3000u * 35);
    EXPECT_LE(memory.Most, 3000u * 35 * 4);

    // Too little memory: the folder cannot be searched, and nothing stays taken.
    for (const std::size_t limit : { std::size_t { 0 }, std::size_t { 4096 }, memory.Most - 1 }) {
        SCOPED_TRACE(limit);
        CountedMemory scarce;
        scarce.Limit = limit;
        EXPECT_TRUE(WalkAll(folder.Path(), &scarce.Memory).empty());
        files::FolderEntry entry {};
        EXPECT_EQ(files::FindFirstEntry(folder.Path().c_str(), &entry, &scarce.Memory), nullptr);
        EXPECT_EQ(scarce.Held, 0u);
    }
    CountedMemory enough;
    enough.Limit = memory.Most;
    files::FolderEntry entry {};
    files::FolderSearch* search = files::FindFirstEntry(folder.Path().c_str(), &entry, &enough.Memory);
    ASSERT_NE(search, nullptr);
    EXPECT_GT(enough.Held, 0u);
    files::FindClose(search);
    EXPECT_EQ(enough.Held, 0u);
}
