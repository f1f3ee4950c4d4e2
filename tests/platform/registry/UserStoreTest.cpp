// The current user's store: where the file goes, how keys are created and read,
// and that a write keeps everything else and never leaves a half-written file.
#include "platform/registry/Registry.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

using namespace std::string_literals;
namespace registry = platform::registry;
using httpd::test::ReadWholeFile;
using registry::QueryResult;
using registry::ValueType;

namespace {

// The path as callers pass it, without the name of the hive.
constexpr const char* SettingsPath = "Software\\Marrowby Development\\Lintrawen HTTPd";
// The header line for the same key as it stands in the file, with the hive name in front and the
// line end included.
constexpr const char* SettingsSection = "[HKEY_CURRENT_USER\\Software\\Marrowby Development\\Lintrawen HTTPd]\n";

// Sets an environment variable for the life of the object, then puts the old one back.
class ScopedEnvironment {
public:
    // A null value unsets the variable, while an empty string sets it to empty; the tests need
    // both states.
    ScopedEnvironment(const char* name, const char* value)
        : name_(name)
    {
        // Copied at once, because the pointer from getenv may no longer be valid after setenv. If
        // the variable was not set, old_ stays without a value, which differs from an old value
        // that was empty.
        if (const char* old = std::getenv(name))
            old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // Objects nested for the same variable end in reverse order, so each puts back what the one
    // around it had set.
    ~ScopedEnvironment() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

// Each test has a temporary folder of its own and points XDG_CONFIG_HOME into it, so that the
// tests work there and not on the store of the user who runs them.
class UserStore : public testing::Test {
protected:
    std::string ConfigHome() const { return folder_ / "config"; }
    std::string StoreFolder() const { return ConfigHome() + "/lintrawen-httpd"; }
    std::string StoreFile() const { return StoreFolder() + "/user.reg"; }
    // Writes the file without going through the registry, as a hand edit or another program would.
    void WriteStore(const std::string& text) const { folder_.WriteFile("config/lintrawen-httpd/user.reg", text); }
    std::string ReadStore() const { return ReadWholeFile(StoreFile()); }

    static unsigned Mode(const std::string& path)
    {
        struct stat status { };
        EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
        // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100600
        // becomes 0600.
        return status.st_mode & 07777;
    }

    // Only user.reg itself: no temporary file is left beside it.
    std::size_t FilesInStoreFolder() const
    {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(StoreFolder()))
            ++count;
        return count;
    }

    // Must be declared before config_, whose initializer calls ConfigHome() and so reads this
    // member. Members are destroyed in reverse order, so the environment is restored before the
    // folder object goes.
    httpd::test::TempFolder folder_ { "registry" };
    // setenv copies the text, so the temporary string from ConfigHome() need not live on.
    ScopedEnvironment config_ { "XDG_CONFIG_HOME", ConfigHome().c_str() };
};

TEST_F(UserStore, CreateKeyMakesPrivateFolderAndFileWithTheEmptySection)
{
    registry::Key* key = registry::CreateKey(SettingsPath);
    ASSERT_NE(key, nullptr);
    // Read while the key is still open: creating a key writes its section at once, without waiting
    // for CloseKey.
    EXPECT_EQ(ReadStore(), "REGEDIT4\n\n"s + SettingsSection + "\n");
    EXPECT_EQ(Mode(ConfigHome()), 0700u);
    EXPECT_EQ(Mode(StoreFolder()), 0700u);
    EXPECT_EQ(Mode(StoreFile()), 0600u);
    EXPECT_EQ(FilesInStoreFolder(), 1u);
    EXPECT_TRUE(registry::CloseKey(key));
    // The other spelling must find the same key, since paths are compared without regard to case.
    key = registry::OpenKey(registry::Hive::CurrentUser, "SOFTWARE\\marrowby development\\lintrawen httpd");
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(registry::CloseKey(key));
}

TEST_F(UserStore, FallsBackToHomeConfigFolder)
{
    const std::string home = folder_ / "home";
    folder_.MakeFolder("home");
    // An unset, an empty and a relative XDG_CONFIG_HOME must all lead to .config under HOME. The
    // cast gives the list a single element type, which could not be deduced from a bare nullptr
    // beside string literals.
    for (const char* config : { static_cast<const char*>(nullptr), "", "relative/config" }) {
        SCOPED_TRACE(config ? config : "(unset)");
        ScopedEnvironment unset("XDG_CONFIG_HOME", config);
        ScopedEnvironment homeVariable("HOME", home.c_str());
        // Without this, the second and third rounds would find the file of the round before and
        // pass without creating anything.
        std::filesystem::remove_all(home + "/.config");
        registry::Key* key = registry::CreateKey("K");
        ASSERT_NE(key, nullptr);
        EXPECT_TRUE(registry::CloseKey(key));
        EXPECT_EQ(ReadWholeFile(home + "/.config/lintrawen-httpd/user.reg"), "REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n\n");
        EXPECT_EQ(Mode(home + "/.config"), 0700u);
    }
}

TEST_F(UserStore, ExistingKeyOpensWithoutRewritingTheFile)
{
    // The CRLF line ends and the comment would not survive a parse and a rewrite, so an unchanged
    // file shows that none took place.
    const std::string text = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n\"v\"=\"1\"\r\n; note\r\n";
    WriteStore(text);
    // The list is built before the loop body runs, so both keys are open at the same time. The
    // lower-case "k" must find the existing K, not add a second section.
    for (registry::Key* key : { registry::CreateKey("k"), registry::OpenKey(registry::Hive::CurrentUser, "K") }) {
        ASSERT_NE(key, nullptr);
        EXPECT_TRUE(registry::CloseKey(key));
    }
    EXPECT_EQ(ReadStore(), text);
}

TEST_F(UserStore, OpenKeyOfAbsentKeyIsNullAndWritesNothing)
{
    EXPECT_EQ(registry::OpenKey(registry::Hive::CurrentUser, "Nothing"), nullptr);
    // Even the folder must not appear: a lookup that finds nothing leaves the disk as it was.
    EXPECT_FALSE(std::filesystem::exists(StoreFolder()));
}

TEST_F(UserStore, UnreadableStoreGivesNoKey)
{
    // A folder where the file should be cannot be read; nor can a path through a file.
    folder_.MakeFolder("config/lintrawen-httpd/user.reg");
    // A store that cannot be read is not taken for an empty one, so creating a key fails instead
    // of starting afresh.
    EXPECT_EQ(registry::CreateKey("K"), nullptr);
    folder_.WriteFile("plainfile", "x");
    // The configuration folder is now an ordinary file, so no store folder can be made below it.
    ScopedEnvironment throughFile("XDG_CONFIG_HOME", (folder_ / "plainfile").c_str());
    EXPECT_EQ(registry::CreateKey("K"), nullptr);
}

TEST_F(UserStore, PathWithLineEndIsRefused)
{
    // A section header takes up a single line of the file, so a path with a line end in it could
    // not be read back as the same key.
    EXPECT_EQ(registry::CreateKey("Bad\nKey"), nullptr);
    EXPECT_EQ(registry::CreateKey("Bad\rKey"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(StoreFile()));
}

TEST_F(UserStore, QueryValueCopiesOnlyWhatFitsAndLeavesTheFieldOtherwise)
{
    WriteStore("[HKEY_CURRENT_USER\\K]\n\"Text\"=\"abc\"\n\"Empty\"=\"\"\n@=hex:07\n\"Word\"=dword:00000050\n");
    registry::Key* key = registry::OpenKey(registry::Hive::CurrentUser, "K");
    ASSERT_NE(key, nullptr);
    struct Case {
        const char* Name;
        // The size told to QueryValue. It may be less than the real 6 bytes, so that a write past
        // it shows up in the field.
        std::size_t FieldSize;
        QueryResult Result;
        // The full size of the value, reported even when it does not fit, and 0 when there is no
        // such value.
        std::size_t Length;
        std::string Field; // The 6-byte field afterwards; it starts as "ZZZZZZ".
    };
    // "abc" takes 4 bytes with its zero: a size of 4 just fits and 3 is refused with nothing
    // copied. A null and an empty name both read the default value.
    const Case cases[] = {
        { "Text", 6, QueryResult::Copied, 4, "abc\0ZZ"s },
        { "text", 4, QueryResult::Copied, 4, "abc\0ZZ"s },
        { "Text", 3, QueryResult::TooSmall, 4, "ZZZZZZ" },
        { "Empty", 6, QueryResult::Copied, 1, "\0ZZZZZ"s },
        { "Empty", 0, QueryResult::TooSmall, 1, "ZZZZZZ" },
        { "", 6, QueryResult::Copied, 1, "\x07ZZZZZ"s },
        { nullptr, 6, QueryResult::Copied, 1, "\x07ZZZZZ"s },
        { "Word", 6, QueryResult::Copied, 4, "\x50\0\0\0ZZ"s },
        { "Missing", 6, QueryResult::Absent, 0, "ZZZZZZ" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name ? c.Name : "(null)");
        char field[6];
        std::memset(field, 'Z', sizeof field);
        // No case expects 99, so the call has to set the length each time, also for an absent
        // value.
        std::size_t length = 99;
        EXPECT_EQ(registry::QueryValue(key, c.Name, field, c.FieldSize, &length), c.Result);
        EXPECT_EQ(length, c.Length);
        EXPECT_EQ(std::string(field, sizeof field), c.Field);
    }
    EXPECT_TRUE(registry::CloseKey(key));
}

TEST_F(UserStore, CloseKeyWritesChangesAndKeepsEverythingElse)
{
    // Already in the form the serializer writes, so it can be expected back byte for byte.
    const std::string before = "[HKEY_CURRENT_USER\\Other]\n\"Keep\"=hex(2):25,00\n\"Text\"=\"x\\\"y\"\n\n";
    const std::string settings = "\"LocalRoot\"=\"/srv/www\"\n\"Odd\"=dword:00000001\n";
    WriteStore("REGEDIT4\n\n" + before + SettingsSection + settings + "\n");
    registry::Key* key = registry::CreateKey(SettingsPath);
    ASSERT_NE(key, nullptr);
    const std::uint8_t port[2] = { 0x50, 0x00 };
    EXPECT_TRUE(registry::SetValue(key, "ServerPort", ValueType::Binary, port, sizeof port));
    // The 14 bytes are the 13 characters of the path and the terminating zero.
    EXPECT_TRUE(registry::SetValue(key, "localroot", ValueType::String, "/home/ann/www", 14));
    char field[16] = {};
    // A change can be read back through the same key before it reaches the file.
    EXPECT_EQ(registry::QueryValue(key, "ServerPort", field, sizeof field), QueryResult::Copied);
    // Nothing reaches the file before the key is closed; another writer adds a key meanwhile.
    const std::string added = "[HKEY_CURRENT_USER\\Added]\n@=\"a\"\n\n";
    WriteStore("REGEDIT4\n\n" + before + SettingsSection + settings + "\n" + added);
    EXPECT_TRUE(registry::CloseKey(key));
    // CloseKey must bring its changes into the file as it is now, not write back what it read when
    // the key was opened, or the Added section would be lost. LocalRoot keeps its place and its
    // spelling although it was set as "localroot", and the new ServerPort goes after the existing
    // values.
    EXPECT_EQ(ReadStore(),
        "REGEDIT4\n\n" + before + SettingsSection
            + "\"LocalRoot\"=\"/home/ann/www\"\n\"Odd\"=dword:00000001\n\"ServerPort\"=hex:50,00\n\n" + added);
    EXPECT_EQ(Mode(StoreFile()), 0600u);
    EXPECT_EQ(FilesInStoreFolder(), 1u);
}

TEST_F(UserStore, DamagedFileKeepsGoodValuesAndDropsTheRest)
{
    // Damages the store in three ways: hex data that is not hex, a line of stray bytes and a
    // section header that is never closed.
    WriteStore("REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"Good\"=\"1\"\n\"Bad\"=hex:zz\n\x01\x02garbage\n[broken\n");
    registry::Key* key = registry::OpenKey(registry::Hive::CurrentUser, "K");
    ASSERT_NE(key, nullptr);
    char field[4] = {};
    EXPECT_EQ(registry::QueryValue(key, "Good", field, sizeof field), QueryResult::Copied);
    EXPECT_EQ(registry::QueryValue(key, "Bad", field, sizeof field), QueryResult::Absent);
    EXPECT_TRUE(registry::SetValue(key, "New", ValueType::Binary, "\x02", 1));
    EXPECT_TRUE(registry::CloseKey(key));
    // The rewrite is made from what could be parsed, so the first change that is saved also
    // removes the damaged lines from the file.
    EXPECT_EQ(ReadStore(), "REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n\"Good\"=\"1\"\n\"New\"=hex:02\n\n");
}

TEST_F(UserStore, SetValueRefusesWhatCannotBeStored)
{
    registry::Key* key = registry::CreateKey("K");
    ASSERT_NE(key, nullptr);
    EXPECT_FALSE(registry::SetValue(nullptr, "a", ValueType::Binary, "x", 1));
    EXPECT_FALSE(registry::SetValue(key, "line\nend", ValueType::Binary, "x", 1));
    // Null data is refused only together with a size above zero; with size 0 it stores an empty
    // value.
    EXPECT_FALSE(registry::SetValue(key, "a", ValueType::Binary, nullptr, 1));
    EXPECT_TRUE(registry::SetValue(key, "empty", ValueType::Binary, nullptr, 0));
    EXPECT_TRUE(registry::CloseKey(key));
    // The refused calls have left nothing behind: there is no value named "a".
    EXPECT_EQ(ReadStore(), "REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n\"empty\"=hex:\n\n");
    EXPECT_FALSE(registry::CloseKey(nullptr));
}

// Limits the size of files this process may write, with SIGXFSZ ignored so that the
// write fails with EFBIG instead of ending the process; both restored afterwards.
class ScopedFileSizeLimit {
public:
    // The signal is ignored before the limit drops, so no write can meet the low limit while
    // SIGXFSZ still ends the process.
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        // Only the soft limit is lowered. An ordinary process cannot raise its hard limit again,
        // so the destructor could not undo that.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Reverses the constructor's order: the limit is lifted first, and only then can the signal
    // act again.
    ~ScopedFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_ {};
    void (*oldHandler_)(int) = nullptr;
};

TEST_F(UserStore, WriteThatCannotFinishLeavesTheOldFileWhole)
{
    const std::string text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n\"Old\"=\"value\"\n\n";
    WriteStore(text);
    registry::Key* key = registry::CreateKey("K");
    ASSERT_NE(key, nullptr);
    const std::string big(200, 'x');
    EXPECT_TRUE(registry::SetValue(key, "Big", ValueType::String, big.c_str(), big.size() + 1));
    // Starts as the opposite of the expected result, so the check below depends on what CloseKey
    // returned.
    bool closed = true;
    registry::Key* created = nullptr;
    {
        // The old text is 47 bytes, so the limit is 55: enough for the old file, but not for 200
        // more characters or for a section name of 100. The results are checked after this block
        // because the limit holds for all files the process writes, which may include the test's
        // own output.
        ScopedFileSizeLimit limit(text.size() + 8);
        closed = registry::CloseKey(key);
        created = registry::CreateKey(std::string(100, 'N').c_str());
    }
    EXPECT_FALSE(closed);
    EXPECT_EQ(created, nullptr);
    // Both failed writes must leave the earlier content complete, and the count below shows that
    // they also clean up after themselves.
    EXPECT_EQ(ReadStore(), text);
    EXPECT_EQ(FilesInStoreFolder(), 1u);
}

TEST_F(UserStore, TwoThreadsWithTwoKeysKeepBothChanges)
{
    constexpr int Rounds = 20;
    // Each round goes through a full create, set and close, so the two threads keep rewriting the
    // same file in turns. If one saved over a state it had read too early, values of the other
    // would go missing.
    auto writer = [](const char* path) {
        for (int round = 0; round < Rounds; ++round) {
            registry::Key* key = registry::CreateKey(path);
            ASSERT_NE(key, nullptr);
            const std::string name = "V" + std::to_string(round);
            EXPECT_TRUE(registry::SetValue(key, name.c_str(), ValueType::Binary, "\x01", 1));
            EXPECT_TRUE(registry::CloseKey(key));
        }
    };
    std::thread first(writer, "First");
    std::thread second(writer, "Second");
    first.join();
    second.join();
    for (const char* path : { "First", "Second" }) {
        registry::Key* key = registry::OpenKey(registry::Hive::CurrentUser, path);
        ASSERT_NE(key, nullptr);
        // Each key must hold V0 to V19, so 40 values have to survive in all.
        for (int round = 0; round < Rounds; ++round) {
            char byte = 0;
            EXPECT_EQ(registry::QueryValue(key, ("V" + std::to_string(round)).c_str(), &byte, 1), QueryResult::Copied)
                << path << " " << round;
        }
        EXPECT_TRUE(registry::CloseKey(key));
    }
}

}
