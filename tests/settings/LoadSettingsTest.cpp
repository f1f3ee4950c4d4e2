// LoadSettings over store files: defaults, the stored byte forms, paths made
// absolute, and damaged or missing stores.
#include "settings/LoadSettings.h"
#include "settings/ServerSettings.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

using httpd::test::ReadWholeFile;

namespace {

// Writes registry-style store files, runs LoadSettings over them and compares the record that
// ReadServerSettings then returns. LoadFrom ties these steps together: WriteStore replaces the
// file below XDG_CONFIG_HOME, the load reads it, and the resulting record goes back to the test.
// Paths expected in absolute form are built from the process's current folder, and the receive
// folder's default from HOME and the xdg-user-dirs file. The tests thus share the environment and
// the current folder, and those that change HOME or the folder put them back.
const std::string KeyLine = "[HKEY_CURRENT_USER\\Software\\Marrowby Development\\Lintrawen HTTPd]";

// XDG_CONFIG_HOME must be set before a test runs, since a std::string cannot be built from the
// null that getenv gives for a missing variable.
std::string StorePath()
{
    return std::string(getenv("XDG_CONFIG_HOME")) + "/lintrawen-httpd/user.reg";
}

// The old text is dropped, not added to, so a test sees just the lines it wrote. The stream is a
// temporary that closes at the end of its statement, which puts the whole text in the file before
// a load follows.
void WriteStore(const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(StorePath()).parent_path());
    std::ofstream(StorePath(), std::ios::binary | std::ios::trunc) << text;
}

// An empty result means getcwd failed; an expected path would then begin at its slash, as in
// "/wwwroot", and the comparison would fail.
std::string CurrentDirectory()
{
    char path[4096];
    return getcwd(path, sizeof path) ? path : "";
}

// The value lines come directly below the key line, as values belong to the key above them. Each
// needs its own line end; an empty argument gives a key without values, and so the defaults.
ServerSettingsRecord LoadFrom(const std::string& valueLines)
{
    WriteStore("REGEDIT4\n\n" + KeyLine + "\n" + valueLines);
    LoadSettings();
    return ReadServerSettings();
}

}

TEST(LoadSettings, FirstStartGivesTheDefaultsAndCreatesTheEmptyKey)
{
    // The folder goes along with the file, so the load has to create both again.
    std::filesystem::remove_all(std::filesystem::path(StorePath()).parent_path());
    LoadSettings();
    ServerSettingsRecord settings = ReadServerSettings();
    EXPECT_EQ(std::string(settings.LocalRoot), CurrentDirectory() + "/wwwroot");
    EXPECT_EQ(settings.ServerPort, 80);
    EXPECT_EQ(settings.SocketTimeout, 15);
    EXPECT_STREQ(settings.DefaultFile, "index.html");
    EXPECT_STREQ(settings.Error404Document, "");
    EXPECT_EQ(settings.EnableDirList, 1);
    EXPECT_EQ(settings.EnableReceive, 0);
    // The whole file is compared: the defaults stay in memory, and no value line is written for
    // them.
    EXPECT_EQ(ReadWholeFile(StorePath()), "REGEDIT4\n\n" + KeyLine + "\n\n");
}

TEST(LoadSettings, MissingKeyIsAddedBesideTheOtherKeys)
{
    // This store is sound but belongs to another program's key, so the load has to add its own key
    // and leave the other's value as it is.
    WriteStore("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Other]\n\"Kept\"=\"yes\"\n\n");
    LoadSettings();
    EXPECT_EQ(ReadServerSettings().ServerPort, 80);
    std::string store = ReadWholeFile(StorePath());
    EXPECT_NE(store.find("[HKEY_CURRENT_USER\\Software\\Other]\n\"Kept\"=\"yes\"\n"), std::string::npos);
    EXPECT_NE(store.find(KeyLine + "\n"), std::string::npos);
}

TEST(LoadSettings, StoredByteForms)
{
    const std::string cwd = CurrentDirectory();
    const std::string name31(31, 'd');
    // A function does the check because the cases look at fields of different types; the lambdas
    // that capture by reference use cwd and name31, which outlive the table.
    struct Case {
        const char* Name;
        std::string Lines;
        std::function<void(const ServerSettingsRecord&)> Check;
    };
    // Numbers are stored low byte first: 00,01 is 0 + 1 * 256 = 256. A single byte 2a replaces the
    // low byte of the default 80 (0x0050), giving 0x002a = 42. A dword has four bytes, too many
    // for the port, so 0x1f90 leaves 80. For the receive switch a dword is read whole: 0x100 is
    // 256 and counts as on, though its low byte is 0. Texts need room for their terminator: 31
    // characters fit the default file, 32 do not, and a root of "/" and 259 letters is one too
    // long.
    const Case cases[] = {
        { "port bytes 00,01 are 256", "\"ServerPort\"=hex:00,01\n", [](auto& s) { EXPECT_EQ(s.ServerPort, 256); } },
        { "a one-byte port keeps the default's high byte", "\"ServerPort\"=hex:2a\n",
            [](auto& s) { EXPECT_EQ(s.ServerPort, 42); } },
        { "a port too large for its field keeps the default", "\"ServerPort\"=dword:00001f90\n",
            [](auto& s) { EXPECT_EQ(s.ServerPort, 80); } },
        { "a time-out of 0 is used unchanged", "\"SocketTimeout\"=hex:00,00\n",
            [](auto& s) { EXPECT_EQ(s.SocketTimeout, 0); } },
        { "any non-zero listing byte", "\"EnableDirList\"=hex:07\n", [](auto& s) { EXPECT_EQ(s.EnableDirList, 7); } },
        { "listings off", "\"EnableDirList\"=hex:00\n", [](auto& s) { EXPECT_EQ(s.EnableDirList, 0); } },
        { "a 31-character default file fits", "\"DefaultFile\"=\"" + name31 + "\"\n",
            [&](auto& s) { EXPECT_EQ(std::string(s.DefaultFile), name31); } },
        { "a 32-character default file keeps the default", "\"DefaultFile\"=\"" + name31 + "e\"\n",
            [](auto& s) { EXPECT_STREQ(s.DefaultFile, "index.html"); } },
        { "an empty 404 document stays empty", "\"Error404Document\"=\"\"\n",
            [](auto& s) { EXPECT_STREQ(s.Error404Document, ""); } },
        { "a relative 404 document is made absolute", "\"Error404Document\"=\"errors/404.html\"\n",
            [&](auto& s) { EXPECT_EQ(std::string(s.Error404Document), cwd + "/errors/404.html"); } },
        { "a relative root is made absolute", "\"LocalRoot\"=\"www\"\n",
            [&](auto& s) { EXPECT_EQ(std::string(s.LocalRoot), cwd + "/www"); } },
        { "an absolute root keeps its trailing separator", "\"LocalRoot\"=\"/srv/www/\"\n",
            [](auto& s) { EXPECT_STREQ(s.LocalRoot, "/srv/www/"); } },
        { "an empty root stays empty", "\"LocalRoot\"=\"\"\n", [](auto& s) { EXPECT_STREQ(s.LocalRoot, ""); } },
        { "a root too long for its field keeps the default", "\"LocalRoot\"=\"/" + std::string(259, 'r') + "\"\n",
            [&](auto& s) { EXPECT_EQ(std::string(s.LocalRoot), cwd + "/wwwroot"); } },
        { "a text stored without its terminator", "\"LocalRoot\"=hex(1):2f,61,62\n",
            [](auto& s) { EXPECT_STREQ(s.LocalRoot, "/ab"); } },
        { "values of other types are taken as bytes", "\"SocketTimeout\"=hex(4):1e,00\n",
            [](auto& s) { EXPECT_EQ(s.SocketTimeout, 30); } },
        { "receiving on", "\"EnableReceive\"=dword:00000001\n", [](auto& s) { EXPECT_EQ(s.EnableReceive, 1); } },
        { "receiving off", "\"EnableReceive\"=dword:00000000\n", [](auto& s) { EXPECT_EQ(s.EnableReceive, 0); } },
        { "a receive value of 256 is on, not its low byte", "\"EnableReceive\"=dword:00000100\n",
            [](auto& s) { EXPECT_EQ(s.EnableReceive, 1); } },
        { "a one-byte receive value", "\"EnableReceive\"=hex:01\n", [](auto& s) { EXPECT_EQ(s.EnableReceive, 1); } },
        { "an absolute receive folder", "\"ReceiveFolder\"=\"/srv/inbox\"\n",
            [](auto& s) { EXPECT_STREQ(s.ReceiveFolder, "/srv/inbox"); } },
        { "a relative receive folder is made absolute", "\"ReceiveFolder\"=\"inbox\"\n",
            [&](auto& s) { EXPECT_EQ(std::string(s.ReceiveFolder), cwd + "/inbox"); } },
        { "an empty receive folder stays empty", "\"ReceiveFolder\"=\"\"\n",
            [](auto& s) { EXPECT_STREQ(s.ReceiveFolder, ""); } },
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.Name);
        // The order of the cases also shows that a load starts from the defaults, not from the
        // record before it. After the port of 256 (0x0100), a lone byte 2a would otherwise give
        // 0x012a = 298 instead of 42.
        entry.Check(LoadFrom(entry.Lines));
    }
}

TEST(LoadSettings, DamagedStoreStillGivesWhatCanBeRead)
{
    // The bad lines stand before and after a good one: the time-out 1e,00 is still read as 30,
    // while the port with no hex digits and the text without a closing quote keep their defaults.
    ServerSettingsRecord settings = LoadFrom("garbage without quotes\n\"ServerPort\"=hex:zz\n\x01\x02\xff\n"
                                             "\"SocketTimeout\"=hex:1e,00\n\"DefaultFile\"=\"unterminated\n");
    EXPECT_EQ(settings.ServerPort, 80);
    EXPECT_EQ(settings.SocketTimeout, 30);
    EXPECT_STREQ(settings.DefaultFile, "index.html");
}

TEST(LoadSettings, StartingFromAnotherFolderGivesAnotherRoot)
{
    httpd::test::TempFolder elsewhere("elsewhere");
    const std::string previous = CurrentDirectory();
    // Both loads read the same store text, so the difference in the roots comes from the current
    // folder at the time of the load.
    std::string first = LoadFrom("\"LocalRoot\"=\"site\"\n").LocalRoot;
    ASSERT_EQ(chdir(elsewhere.Path().c_str()), 0);
    std::string second = LoadFrom("\"LocalRoot\"=\"site\"\n").LocalRoot;
    // The folder is put back before the comparisons, because later tests in this process build
    // their expected paths from it.
    ASSERT_EQ(chdir(previous.c_str()), 0);
    EXPECT_EQ(first, previous + "/site");
    EXPECT_EQ(second, elsewhere.Path() + "/site");
}

namespace {

// A home folder and an xdg-user-dirs file of the test's own, for the receive
// folder's default.
class ReceiveFolderDefault : public testing::Test {
protected:
    void SetUp() override
    {
        previousHome = getenv("HOME") ? getenv("HOME") : "";
        // HOME now names a folder of this test, so that "$HOME/..." and the fallback "Downloads"
        // give paths known beforehand.
        setenv("HOME", home.Path().c_str(), 1);
    }
    void TearDown() override
    {
        setenv("HOME", previousHome.c_str(), 1);
        // Left in place, this file would set the receive folder's default for tests that follow.
        // Removing a file that is not there is no error.
        std::filesystem::remove(UserDirsPath());
    }
    static std::string UserDirsPath() { return std::string(getenv("XDG_CONFIG_HOME")) + "/user-dirs.dirs"; }

    httpd::test::TempFolder home { "home" };
    std::string previousHome;
};

}

TEST_F(ReceiveFolderDefault, IsTheDesktopsDownloadFolderElseDownloadsInTheHome)
{
    struct Case {
        const char* Name;
        const char* UserDirs; // Null: no such file.
        std::string Expected;
    };
    // The path is 261 bytes with its slash, over the 259 that the setting holds.
    const std::string longFolder = "XDG_DOWNLOAD_DIR=\"/" + std::string(260, 'd') + "\"\n";
    const Case cases[] = {
        { "no xdg-user-dirs file", nullptr, home.Path() + "/Downloads" },
        { "a folder below $HOME, among other folders and comments",
            "# Written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
            "XDG_DOWNLOAD_DIR=\"$HOME/Heruntergeladen\"\nXDG_MUSIC_DIR=\"$HOME/Musik\"\n",
            home.Path() + "/Heruntergeladen" },
        { "an absolute folder", "XDG_DOWNLOAD_DIR=\"/srv/incoming\"\n", "/srv/incoming" },
        { "a file without a download folder", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", home.Path() + "/Downloads" },
        // Cut to the setting's size it would name another folder: none is set.
        { "a folder too long for the setting", longFolder.c_str(), "" },
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.Name);
        // A file left from the case before would stand in for the missing one where UserDirs is
        // null.
        std::filesystem::remove(UserDirsPath());
        if (entry.UserDirs)
            std::ofstream(UserDirsPath()) << entry.UserDirs;
        // No receive folder is stored here, so the value seen is the default worked out by the
        // load.
        EXPECT_EQ(std::string(LoadFrom("").ReceiveFolder), entry.Expected);
    }
}

TEST_F(ReceiveFolderDefault, AStoredFolderTakesItsPlace)
{
    // The desktop's folder is set as well, so the result shows which of the two wins.
    std::ofstream(UserDirsPath()) << "XDG_DOWNLOAD_DIR=\"$HOME/Heruntergeladen\"\n";
    EXPECT_STREQ(LoadFrom("\"ReceiveFolder\"=\"/srv/inbox\"\n").ReceiveFolder, "/srv/inbox");
}
