// A writer of the per-user store killed at random moments: after every kill the
// store parses and holds one whole set of values, the old or the new, and the key
// beside it is intact. The writer is this test program itself, started again with
// a variable that registers the hidden writer test, so that no fork follows the
// start of Qt or of any thread.
#include "platform/registry/RegFile.h"
#include "platform/registry/Registry.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace registry = platform::registry;

extern char** environ;

namespace {

// Set in the writer's environment: the configuration folder to write under.
constexpr const char* WriterVariable = "HTTPD_LOAD_STORE_WRITER";
constexpr const char* GenerationsKey = "Software\\Load Tests\\Generations";
constexpr const char* BystanderKey = "Software\\Load Tests\\Bystander";
constexpr int ValuesPerGeneration = 8;
constexpr int Kills = 30;
// The writer ends by itself after this, should nobody kill it.
constexpr auto WriterLifetime = std::chrono::seconds(60);

// The text of one value of a generation: its number, its index, characters the
// format escapes, and a length that changes with every generation, so that a file
// cut anywhere, or two generations mixed, cannot pass for a whole one.
std::string ValueText(std::uint32_t generation, int index)
{
    return "generation " + std::to_string(generation) + " value " + std::to_string(index) + " \"quoted\" \\ "
        + std::string((generation * 37 + static_cast<std::uint32_t>(index) * 11) % 300, static_cast<char>('a' + index));
}

std::string ValueName(int index)
{
    return "Value" + std::to_string(index);
}

void SetString(registry::Key* key, const std::string& name, const std::string& text)
{
    // A String value's bytes end with its zero.
    ASSERT_TRUE(registry::SetValue(key, name.c_str(), registry::ValueType::String, text.c_str(), text.size() + 1));
}

// One generation: every value set on one key, written by its close in one step.
void WriteGeneration(std::uint32_t generation)
{
    registry::Key* key = registry::CreateKey(GenerationsKey);
    ASSERT_NE(key, nullptr);
    ASSERT_TRUE(registry::SetValue(key, "Generation", registry::ValueType::Dword, &generation, sizeof generation));
    for (int index = 0; index < ValuesPerGeneration; ++index)
        SetString(key, ValueName(index), ValueText(generation, index));
    ASSERT_TRUE(registry::CloseKey(key));
}

std::uint32_t StoredGeneration()
{
    registry::Key* key = registry::OpenKey(registry::Hive::CurrentUser, GenerationsKey);
    std::uint32_t generation = 0;
    (void)registry::QueryValue(key, "Generation", &generation, sizeof generation);
    (void)registry::CloseKey(key);
    return generation;
}

// Removes a folder that this process's main made for itself, which nobody would
// remove after a kill.
void RemoveOwnTemporaryFolder(const char* variable)
{
    const char* path = std::getenv(variable);
    if (path && std::strstr(path, "/httpd-test-"))
        std::filesystem::remove_all(path);
}

// The writer: the bystander key once, then generation after generation until it is
// killed.
class StoreWriter : public testing::Test {
    void TestBody() override
    {
        RemoveOwnTemporaryFolder("XDG_CONFIG_HOME");
        RemoveOwnTemporaryFolder("XDG_RUNTIME_DIR");
        setenv("XDG_CONFIG_HOME", std::getenv(WriterVariable), 1);
        if (registry::Key* existing = registry::OpenKey(registry::Hive::CurrentUser, BystanderKey)) {
            (void)registry::CloseKey(existing);
        } else {
            registry::Key* bystander = registry::CreateKey(BystanderKey);
            ASSERT_NE(bystander, nullptr);
            SetString(bystander, "Kept", "kept through every write");
            ASSERT_TRUE(registry::CloseKey(bystander));
        }
        const auto end = std::chrono::steady_clock::now() + WriterLifetime;
        for (std::uint32_t generation = StoredGeneration() + 1; std::chrono::steady_clock::now() < end; ++generation) {
            WriteGeneration(generation);
            if (HasFatalFailure())
                return;
        }
    }
};

// Only in the writer's process, so a normal run never lists it.
[[maybe_unused]] const bool WriterRegistered = [] {
    if (!std::getenv(WriterVariable))
        return false;
    testing::RegisterTest("StoreWriter", "WritesUntilKilled", nullptr, nullptr, __FILE__, __LINE__,
        []() -> testing::Test* { return new StoreWriter; });
    return true;
}();

// A started writer, killed and reaped at the latest when this goes away.
class WriterProcess {
public:
    explicit WriterProcess(const std::string& configFolder)
    {
        char self[PATH_MAX] = {};
        if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
            return;
        std::string filter = "--gtest_filter=StoreWriter.WritesUntilKilled";
        char* arguments[] = { self, filter.data(), nullptr };
        std::vector<std::string> variables;
        for (char** entry = environ; *entry; ++entry)
            variables.emplace_back(*entry);
        variables.push_back(std::string(WriterVariable) + "=" + configFolder);
        std::vector<char*> environment;
        for (std::string& variable : variables)
            environment.push_back(variable.data());
        environment.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Its test report is of no interest; its failures still reach standard error.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, self, &actions, nullptr, arguments, environment.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~WriterProcess() { Kill(); }
    WriterProcess(const WriterProcess&) = delete;
    WriterProcess& operator=(const WriterProcess&) = delete;

    bool Started() const { return pid_ > 0; }

    // Whether it is still running; one that ended by itself is reaped here.
    bool Running()
    {
        if (pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_)
            pid_ = -1; // Reaped: the number may belong to another process now.
        return pid_ > 0;
    }

    // Kills and reaps it; true when SIGKILL, not its own end, is what ended it.
    bool Kill()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
            pid_ = -1;
        }
        return WIFSIGNALED(status_) && WTERMSIG(status_) == SIGKILL;
    }

private:
    pid_t pid_ = -1;
    int status_ = 0;
};

// The generation the store holds when it is whole: parsed, every value of one
// generation present and exact, the bystander intact. Nothing when it is not.
std::optional<std::uint32_t> WholeGeneration(const std::string& storePath)
{
    const std::string text = httpd::test::ReadWholeFile(storePath);
    if (text.rfind("REGEDIT4", 0) != 0)
        return std::nullopt;
    registry::RegFile file = registry::ParseRegFile(text);
    registry::RegKey* bystander = registry::FindKey(file, std::string("HKEY_CURRENT_USER\\") + BystanderKey);
    registry::RegKey* generations = registry::FindKey(file, std::string("HKEY_CURRENT_USER\\") + GenerationsKey);
    if (!bystander || !generations)
        return std::nullopt;
    registry::RegValue* kept = registry::FindValue(*bystander, "Kept");
    registry::RegValue* number = registry::FindValue(*generations, "Generation");
    if (!kept || kept->Data != std::string("kept through every write", 25) || !number || number->Data.size() != 4)
        return std::nullopt;
    std::uint32_t generation = 0;
    std::memcpy(&generation, number->Data.data(), sizeof generation);
    if (generations->Values.size() != ValuesPerGeneration + 1)
        return std::nullopt;
    for (int index = 0; index < ValuesPerGeneration; ++index) {
        const std::string expected = ValueText(generation, index);
        registry::RegValue* value = registry::FindValue(*generations, ValueName(index));
        if (!value || value->Data != std::string(expected.c_str(), expected.size() + 1))
            return std::nullopt;
    }
    return generation;
}

// Waits until the store holds a generation after the given one, while the writer runs.
bool WaitForGenerationAfter(WriterProcess& writer, const std::string& storePath, std::uint32_t after)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline && writer.Running()) {
        if (std::filesystem::exists(storePath)) {
            std::optional<std::uint32_t> generation = WholeGeneration(storePath);
            if (generation && *generation > after)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

}

TEST(StoreInterruption, KilledWriterLeavesTheOldOrTheNewStoreWhole)
{
    httpd::test::TempFolder config("store-kills");
    const std::string folder = config / "lintrawen-httpd";
    const std::string storePath = folder + "/user.reg";
    const unsigned seed = std::random_device {}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> killDelayMicroseconds(0, 20000);

    std::uint32_t lastSeen = 0;
    for (int round = 0; round < Kills; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round));
        WriterProcess writer(config.Path());
        ASSERT_TRUE(writer.Started());
        // Killed only once it writes, so each kill meets the write loop.
        ASSERT_TRUE(WaitForGenerationAfter(writer, storePath, lastSeen));
        std::this_thread::sleep_for(std::chrono::microseconds(killDelayMicroseconds(random)));
        ASSERT_TRUE(writer.Kill());
        std::optional<std::uint32_t> generation = WholeGeneration(storePath);
        ASSERT_TRUE(generation.has_value()) << httpd::test::ReadWholeFile(storePath);
        EXPECT_GT(*generation, lastSeen);
        lastSeen = *generation;
    }

    // A write cut off between its temporary file and the rename leaves that file;
    // only user.reg is ever read, so such leftovers change nothing.
    std::size_t leftovers = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name == "user.reg")
            continue;
        EXPECT_EQ(name.rfind("user.reg.", 0), 0u) << name;
        EXPECT_EQ(name.size(), std::strlen("user.reg.XXXXXX")) << name;
        ++leftovers;
    }
    std::printf(
        "%d kills: %u generations written, %zu temporary files left beside user.reg.\n", Kills, lastSeen, leftovers);
}
