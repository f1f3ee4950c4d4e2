// Files and folders that change while they are being sent: a file cut short, one
// removed, one replaced, one that grows, and a folder removed while it is listed.
// Nothing crashes, every reply is truthful, and so is its log line.
#include "tests/load/HeldClient.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/TempFolder.h"
#include "tests/support/system/RunningServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <thread>
#include <unistd.h>

using httpd::test::HeldClient;
using httpd::test::RunningServer;
using httpd::test::TempFolder;

namespace {

constexpr std::size_t FileSize = 8 << 20;
constexpr std::size_t ReadBeforeChange = 64 * 1024;
constexpr off_t CutSize = 1 << 20;

std::string Patterned(std::size_t size, char salt)
{
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>((i * 131 + i / 4093) ^ static_cast<std::size_t>(salt));
    return text;
}

enum class Change {
    Truncate, // Cut to 1 MiB with ftruncate.
    Remove,
    ReplaceByRename, // Another file renamed over it.
    Grow, // 1 MiB appended.
};

enum class Expect {
    WholeOriginal, // The announced body, byte for byte, and the status logged.
    CutShort, // Fewer bytes than announced, logged as interrupted.
};

struct ChangeCase {
    const char* Name;
    Change Kind;
    Expect Outcome;
};

const ChangeCase ChangeCases[] = {
    { "Truncated", Change::Truncate, Expect::CutShort },
    { "Removed", Change::Remove, Expect::WholeOriginal },
    { "ReplacedByRename", Change::ReplaceByRename, Expect::WholeOriginal },
    // No further than the head announced: bytes past Content-Length are no part of
    // the reply.
    { "Grown", Change::Grow, Expect::WholeOriginal },
};

void ApplyChange(Change kind, const TempFolder& root, const std::string& name)
{
    const std::string path = root / name;
    switch (kind) {
    case Change::Truncate: {
        std::FILE* file = std::fopen(path.c_str(), "r+");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(ftruncate(fileno(file), CutSize), 0);
        std::fclose(file);
        break;
    }
    case Change::Remove:
        ASSERT_EQ(unlink(path.c_str()), 0);
        break;
    case Change::ReplaceByRename:
        root.WriteFile("replacement", "replacement");
        ASSERT_EQ(std::rename((root / "replacement").c_str(), path.c_str()), 0);
        break;
    case Change::Grow: {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out << Patterned(1 << 20, 'g');
        break;
    }
    }
}

// The case's name, which CTest shows in place of the case's number.
void PrintTo(const ChangeCase& entry, std::ostream* out)
{
    *out << entry.Name;
}

class ChangingFile : public testing::TestWithParam<ChangeCase> { };

}

TEST_P(ChangingFile, WhileSentGetsATruthfulReplyAndLogLine)
{
    const ChangeCase& entry = GetParam();
    TempFolder root("changing");
    const std::string name = std::string(entry.Name) + ".bin";
    const std::string content = Patterned(FileSize, 'c');
    root.WriteFile(name, content);
    RunningServer server(httpd::test::TestSettings(root.Path()));

    HeldClient client(server.Port(), "GET /" + name + " HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(client.Connected());
    ASSERT_GE(server.WhilePumping([&] { return client.ReadAtLeast(ReadBeforeChange, std::chrono::seconds(10)); }),
        ReadBeforeChange);
    ApplyChange(entry.Kind, root, name);
    ASSERT_TRUE(server.WhilePumping([&] { return client.ReadToClose(std::chrono::seconds(30)); }));

    auto reply = httpd::test::SplitReply(client.Received());
    EXPECT_NE(reply.Head.find("\r\nContent-Length: " + std::to_string(FileSize) + "\r\n"), std::string::npos);
    const std::string logPrefix = "[/" + name + " -> 127.0.0.1]  ";
    if (entry.Outcome == Expect::WholeOriginal) {
        EXPECT_EQ(reply.Body.size(), content.size());
        EXPECT_TRUE(reply.Body == content);
        EXPECT_TRUE(server.WaitForLogLine(logPrefix + "HTTP/1.1 200 OK"));
    } else {
        EXPECT_LT(reply.Body.size(), content.size());
        // The part that still exists arrives as it was. What was queued beyond the cut
        // shares the file's pages (sendfile copies nothing), so the kernel may have
        // cleared it when the file was cut; it is not compared.
        const std::size_t kept = std::min<std::size_t>(reply.Body.size(), CutSize);
        EXPECT_TRUE(reply.Body.compare(0, kept, content, 0, kept) == 0);
        EXPECT_TRUE(server.WaitForLogLine(logPrefix + "Transfer interrupted."));
    }
    EXPECT_TRUE(server.WaitUntilNoClients());
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangingFile, testing::ValuesIn(ChangeCases));

// The folder goes while its listing is written, at a range of moments: the reply may
// be a listing or an error, but it comes, it is whole, and its log line says the same.
TEST(ChangingFolder, RemovedWhileListedStillGetsAReplyAndALogLine)
{
    TempFolder base("vanishing");
    base.MakeFolder("www");
    RunningServer server(httpd::test::TestSettings(base / "www"));
    constexpr int Entries = 3000;
    // When the request starts, in milliseconds after the removal starts: removing the
    // folder takes some tens of milliseconds, listing it some ten.
    const int requestOffsets[] = { 60, 30, 20, 10, 5, 0, -5, -10 };
    int round = 0;
    for (int offset : requestOffsets) {
        SCOPED_TRACE(offset);
        const std::string folder = "many" + std::to_string(round++);
        base.MakeFolder("www/" + folder);
        for (int i = 0; i < Entries; ++i)
            std::ofstream(base / ("www/" + folder + "/entry" + std::to_string(i) + ".txt"));
        const std::string reply = server.WhilePumping([&] {
            std::thread remover([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(std::max(0, -offset)));
                std::filesystem::remove_all(base / ("www/" + folder));
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(std::max(0, offset)));
            std::string fetched = httpd::test::Exchange(
                server.Port(), "GET /" + folder + "/ HTTP/1.1\r\n\r\n", std::chrono::seconds(20));
            remover.join();
            return fetched;
        });
        const std::string statusLine = reply.substr(0, reply.find("\r\n"));
        EXPECT_TRUE(statusLine == "HTTP/1.1 200 OK" || statusLine == "HTTP/1.1 404 Not Found"
            || statusLine == "HTTP/1.1 500 Internal Server Error")
            << statusLine;
        if (statusLine == "HTTP/1.1 200 OK") {
            EXPECT_NE(reply.find("</html>"), std::string::npos);
        }
        EXPECT_TRUE(server.WaitForLogLine("[/" + folder + "/ -> 127.0.0.1]  " + statusLine));
    }
    EXPECT_TRUE(server.WaitUntilNoClients());
}
