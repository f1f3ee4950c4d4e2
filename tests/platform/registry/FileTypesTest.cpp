// The read-only file-type view over the MIME database: extension keys, class keys,
// and lookups from many threads at once.
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace registry = platform::registry;
using registry::Hive;
using registry::QueryResult;

namespace {

// The named value of a ClassesRoot key as text, "(no key)" or "(absent)".
std::string ReadClassValue(const char* path, const char* name)
{
    // A null key is a result of its own here, kept apart from a key that opened but lacks the
    // value.
    registry::Key* key = registry::OpenKey(Hive::ClassesRoot, path);
    if (!key)
        return "(no key)";
    char field[256];
    // With the field full of nonzero bytes, a terminating zero can only come from QueryValue, so
    // strlen below measures what was written.
    std::memset(field, 'Z', sizeof field);
    std::size_t length = 0;
    const QueryResult result = registry::QueryValue(key, name, field, sizeof field, &length);
    // Closed before the result is looked at, so neither return below leaves the key open.
    EXPECT_TRUE(registry::CloseKey(key));
    if (result == QueryResult::Absent)
        return "(absent)";
    EXPECT_EQ(result, QueryResult::Copied);
    // A string value's bytes are its text and one terminating zero.
    EXPECT_GT(length, 0u);
    // For "text/html" strlen gives 9, so the reported length must be 10.
    EXPECT_EQ(std::strlen(field) + 1, length);
    return field;
}

TEST(FileTypes, ExtensionKeysNameTheirType)
{
    struct Case {
        const char* Path;
        const char* Name;
        const char* Expected;
    };
    // Letter case is ignored in the extension and in the value name. A null or empty name asks for
    // the default value, which gives the same type as "Content Type". A known key without the
    // named value gives "(absent)", while an unknown extension, or a path that is no plain
    // extension or type, has no key to open.
    const Case cases[] = {
        { ".html", "Content Type", "text/html" },
        { ".HTML", "content type", "text/html" },
        { ".html", nullptr, "text/html" },
        { ".txt", "", "text/plain" },
        { ".txt", "Content Type", "text/plain" },
        { ".html", "Other", "(absent)" },
        { ".zzqqx", "Content Type", "(no key)" },
        { ".a/b", "Content Type", "(no key)" },
        { ".html\\shell", nullptr, "(no key)" },
        { ".", nullptr, "(no key)" },
        { "", nullptr, "(no key)" },
        { "html", nullptr, "(no key)" },
        { "zz/qqx", nullptr, "(no key)" },
    };
    for (const Case& c : cases) {
        // A null name is replaced for the trace, because a std::string cannot be joined with a
        // null pointer.
        SCOPED_TRACE(std::string(c.Path) + " " + (c.Name ? c.Name : "(default)"));
        EXPECT_EQ(ReadClassValue(c.Path, c.Name), c.Expected);
    }
    // Tested apart from the table, whose trace builds a std::string from the path and so needs one
    // that is not null.
    EXPECT_EQ(registry::OpenKey(Hive::ClassesRoot, nullptr), nullptr);
}

TEST(FileTypes, ClassKeyHoldsTheTypeComment)
{
    for (const char* type : { "text/plain", "text/html", "TEXT/HTML" }) {
        SCOPED_TRACE(type);
        const std::string comment = ReadClassValue(type, nullptr);
        // The wording of the comment depends on the installed MIME database, so it is not compared
        // with a fixed text.
        EXPECT_NE(comment, "(no key)");
        EXPECT_FALSE(comment.empty());
        EXPECT_EQ(ReadClassValue(type, "Content Type"), "(absent)");
    }
    // The type an extension names is a class key of its own.
    const std::string type = ReadClassValue(".txt", nullptr);
    // The value read from ".txt" is used as a path in its turn, so the step from extension to
    // class key is tried as a caller would take it.
    EXPECT_EQ(ReadClassValue(type.c_str(), nullptr), ReadClassValue("text/plain", nullptr));
}

TEST(FileTypes, KeysAreReadOnlyAndSmallFieldsAreRefused)
{
    registry::Key* key = registry::OpenKey(Hive::ClassesRoot, ".html");
    ASSERT_NE(key, nullptr);
    EXPECT_FALSE(registry::SetValue(key, "Content Type", registry::ValueType::String, "x", 2));
    char field[4] = { 'a', 'b', 'c', 'd' };
    std::size_t length = 0;
    // The value needs 10 bytes and the field has 4. The call still reports the 10, so a caller can
    // learn the size it needs, and copies no part of the value.
    EXPECT_EQ(registry::QueryValue(key, "Content Type", field, sizeof field, &length), QueryResult::TooSmall);
    EXPECT_EQ(length, std::strlen("text/html") + 1);
    EXPECT_EQ(std::string(field, sizeof field), "abcd");
    EXPECT_TRUE(registry::CloseKey(key));
    EXPECT_EQ(ReadClassValue(".html", "Content Type"), "text/html");
}

// Connection threads look types up at once; each must see the same answers as one
// thread alone, for names both new and already known.
TEST(FileTypes, ConcurrentLookupsAgree)
{
    const std::vector<std::string> paths = { ".html", ".htm", ".css", ".png", ".JPG", ".txt", ".zzqqx", ".a/b",
        "text/html", "image/png", ".tar.gz", ".nosuchext1", ".nosuchext2", ".svg", "text/css" };
    constexpr int Threads = 8;
    constexpr int Rounds = 200;
    // Each thread appends to its own vector only, so the results need no lock.
    std::vector<std::pair<std::string, std::string>> seen[Threads];
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        // The thread number is captured by value because the loop goes on changing it while the
        // threads run.
        threads.emplace_back([&, t] {
            for (int round = 0; round < Rounds; ++round) {
                // The offset makes the threads start at different paths: thread 0 at ".html",
                // thread 7 at ".a/b". With 15 paths and 200 rounds, each thread looks up each path
                // at least 13 times.
                const std::string& path = paths[(round + t) % paths.size()];
                seen[t].emplace_back(path, ReadClassValue(path.c_str(), nullptr));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Filled after the threads have ended, so that this pass does not look the names up ahead of
    // them.
    std::map<std::string, std::string> alone;
    for (const std::string& path : paths)
        alone[path] = ReadClassValue(path.c_str(), nullptr);
    // Guards against all lookups agreeing on the same wrong answer.
    EXPECT_EQ(alone[".html"], "text/html");
    for (int t = 0; t < Threads; ++t) {
        for (const auto& [path, value] : seen[t])
            ASSERT_EQ(value, alone[path]) << "thread " << t << " " << path;
    }
}

}
