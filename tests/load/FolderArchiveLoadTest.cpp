// Folder archives under way: the memory budget that their lists and the listings'
// names share, files that grow, change or go while their archive is sent, and what
// the window shows of an archive's download.
#include "app/StatusTexts.h"
#include "platform/ui/Controls.h"
#include "resources/ResourceIds.h"
#include "server/archives/CrcCache.h"
#include "server/archives/CrcReadAhead.h"
#include "server/archives/FileCrc.h"
#include "server/replies/RequestMemory.h"
#include "server/session/ConnectionRecord.h"
#include "server/session/SessionStatistics.h"
#include "tests/load/HeldClient.h"
#include "tests/load/ServerLogCount.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ZipReader.h"
#include "tests/support/system/RunningServer.h"
#include "tests/support/ui/EventPump.h"
#include "tests/support/ui/UserInput.h"
#include "tests/support/ui/WindowQueries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

using httpd::test::HeaderOf;
using httpd::test::HeldClient;
using httpd::test::RunningServer;
using httpd::test::SplitReply;
using httpd::test::StatusLineOf;
using httpd::test::TempFolder;
namespace gui = httpd::test::gui;

namespace {

// More than the kernel buffers between a held client and the server, so that a
// held archive is still under way while the test looks.
constexpr off_t FilmSize = 16 << 20;

void MakeSparseFile(const std::string& path, off_t size)
{
    const int file = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(ftruncate(file, size), 0);
    close(file);
}

// A folder with a large file and small ones, an archive that takes a while.
void MakeHeldFolder(const TempFolder& root, const std::string& name, int notes = 20)
{
    root.MakeFolder(name);
    MakeSparseFile(root / (name + "/film.bin"), FilmSize);
    for (int i = 0; i < notes; ++i)
        root.WriteFile(name + "/note" + std::to_string(i) + ".txt", "note");
}

}

// What one held archive's list takes is measured (6,001 entries: about 370 KiB),
// and the budget set to half as much again: a second archive of the same size, or
// a listing of 10,000 names (about 300 KiB while they are sorted), no longer fits
// while the first is sent; each gets 503 with Retry-After, the log says so at most
// once a second, and once the first is done all fit again.
TEST(RequestMemoryBudget, RefusesPastTheBudgetAndLogsOnceASecond)
{
    TempFolder root("budget");
    MakeHeldFolder(root, "held", 6000);
    MakeHeldFolder(root, "again", 6000);
    root.MakeFolder("names");
    for (int i = 0; i < 10000; ++i)
        std::ofstream(root / ("names/entry" + std::to_string(i)));
    RunningServer server(httpd::test::TestSettings(root.Path()));

    auto held = std::make_unique<HeldClient>(server.Port(), "GET /held/?zip HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(held->Connected());
    ASSERT_GE(server.WhilePumping([&] { return held->ReadAtLeast(4096, std::chrono::seconds(10)); }), 4096u);
    const std::uint64_t list = RequestMemoryInUse();
    ASSERT_GT(list, 0u);
    SetRequestMemoryBudget(list + list / 2);

    const auto started = std::chrono::steady_clock::now();
    for (const char* url : { "/again/?zip", "/names/" }) {
        for (int i = 0; i < 10; ++i) {
            SCOPED_TRACE(url);
            const std::string reply = server.Get(url);
            EXPECT_EQ(StatusLineOf(reply), "HTTP/1.1 503 Service Unavailable");
            EXPECT_EQ(HeaderOf(reply, "Retry-After"), "5");
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::string reason = "refusing more for now.";
    ASSERT_TRUE(httpd::test::WaitForLogCount(server, reason, 1));
    EXPECT_LE(httpd::test::CountLogLines(server, reason), static_cast<std::size_t>(seconds) + 1);
    EXPECT_EQ(RequestMemoryInUse(), list);

    held.reset();
    EXPECT_TRUE(server.WaitUntilNoClients());
    EXPECT_EQ(RequestMemoryInUse(), 0u);
    EXPECT_EQ(StatusLineOf(server.Get("/names/")), "HTTP/1.1 200 OK");
    EXPECT_EQ(StatusLineOf(server.Get("/again/?zip")), "HTTP/1.1 200 OK");
    SetRequestMemoryBudget(RequestMemoryBudget);
}

// A file that grows while it is sent ends the archive there, before an entry whose
// size would be wrong; the client's resume with its old tag gets the new archive.
TEST(ChangingArchive, FileThatGrowsEndsTheTransferShort)
{
    TempFolder root("growing");
    MakeHeldFolder(root, "growing");
    RunningServer server(httpd::test::TestSettings(root.Path()));
    HeldClient client(server.Port(), "GET /growing/?zip HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(client.Connected());
    ASSERT_GE(server.WhilePumping([&] { return client.ReadAtLeast(64 * 1024, std::chrono::seconds(10)); }), 64u * 1024);
    {
        std::ofstream film(root / "growing/film.bin", std::ios::binary | std::ios::app);
        film << std::string(1 << 20, 'g');
    }
    ASSERT_TRUE(server.WhilePumping([&] { return client.ReadToClose(std::chrono::seconds(30)); }));
    const auto cut = SplitReply(client.Received());
    const std::uint64_t announced = std::stoull(HeaderOf(cut.Head, "Content-Length"));
    EXPECT_LT(cut.Body.size(), announced);
    EXPECT_GE(cut.Body.size(), static_cast<std::size_t>(FilmSize)); // The film went, the notes did not.
    EXPECT_TRUE(server.WaitForLogLine("[/growing/?zip -> 127.0.0.1]  Transfer interrupted."));

    const auto resumed = SplitReply(server.Fetch("GET /growing/?zip HTTP/1.1\r\nRange: bytes="
        + std::to_string(cut.Body.size()) + "-\r\nIf-Range: " + HeaderOf(cut.Head, "ETag") + "\r\n\r\n"));
    EXPECT_EQ(StatusLineOf(resumed.Head), "HTTP/1.1 200 OK");
    std::vector<httpd::test::ZipReadEntry> entries;
    std::string error;
    ASSERT_TRUE(httpd::test::ReadZipDirectory(
        resumed.Body.size(), [&](std::uint64_t at, std::size_t length) { return resumed.Body.substr(at, length); },
        entries, error))
        << error;
    ASSERT_EQ(entries.size(), 21u);
    EXPECT_EQ(entries[0].Name, "film.bin");
    EXPECT_EQ(entries[0].Size, static_cast<std::uint64_t>(FilmSize) + (1 << 20));
    EXPECT_TRUE(server.WaitUntilNoClients());
}

namespace {

// A change to a file that lies later in a held archive than its large first file.
struct LaterChange {
    const char* Name;
    void (*Apply)(const std::string& path);
};

const LaterChange LaterChanges[] = {
    { "TimeChangedSizeKept",
        [](const std::string& path) {
            const timespec times[2] = { { 1614834367, 0 }, { 1614834367, 0 } };
            ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        } },
    { "Removed", [](const std::string& path) { ASSERT_EQ(unlink(path.c_str()), 0); } },
};

void PrintTo(const LaterChange& change, std::ostream* out)
{
    *out << change.Name;
}

class LaterFileChanges : public testing::TestWithParam<LaterChange> { };

}

// A small file that changes, or goes, while the film before it is sent ends the
// archive before that file's entry: what the client got is the start of the
// archive as it was, and the log says the transfer was interrupted.
TEST_P(LaterFileChanges, EndTheArchiveBeforeTheirEntry)
{
    TempFolder root("changing-later");
    MakeHeldFolder(root, "held");
    RunningServer server(httpd::test::TestSettings(root.Path()));
    const std::string undisturbed = SplitReply(server.Get("/held/?zip")).Body;
    std::vector<httpd::test::ZipReadEntry> entries;
    std::string error;
    ASSERT_TRUE(httpd::test::ReadZipDirectory(
        undisturbed.size(), [&](std::uint64_t at, std::size_t length) { return undisturbed.substr(at, length); },
        entries, error))
        << error;
    ASSERT_EQ(entries[0].Name, "film.bin");
    const auto note = std::find_if(entries.begin(), entries.end(),
        [](const httpd::test::ZipReadEntry& entry) { return entry.Name == "note5.txt"; });
    ASSERT_NE(note, entries.end());

    HeldClient client(server.Port(), "GET /held/?zip HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(client.Connected());
    ASSERT_GE(server.WhilePumping([&] { return client.ReadAtLeast(64 * 1024, std::chrono::seconds(10)); }), 64u * 1024);
    GetParam().Apply(root / "held/note5.txt");
    ASSERT_TRUE(server.WhilePumping([&] { return client.ReadToClose(std::chrono::seconds(30)); }));
    const std::string body = SplitReply(client.Received()).Body;
    EXPECT_GE(body.size(), entries[0].DataOffset + entries[0].Size); // The film went whole.
    EXPECT_LE(body.size(), note->HeaderOffset);
    EXPECT_TRUE(undisturbed.compare(0, body.size(), body) == 0);
    EXPECT_TRUE(server.WaitForLogLine("[/held/?zip -> 127.0.0.1]  Transfer interrupted."));
    EXPECT_TRUE(server.WaitUntilNoClients());
}

INSTANTIATE_TEST_SUITE_P(Cases, LaterFileChanges, testing::ValuesIn(LaterChanges),
    [](const testing::TestParamInfo<LaterChange>& info) { return std::string(info.param.Name); });

// The selected client's request line is the archive's, Data Sent counts the
// archive's bytes against its length and the progress bar follows; the total
// grows by exactly the archive.
TEST(ArchiveProgress, WindowShowsTheArchiveAgainstItsLength)
{
    TempFolder root("archive-progress");
    MakeHeldFolder(root, "photos");
    RunningServer server(httpd::test::TestSettings(root.Path()));
    const std::uint64_t length
        = std::stoull(HeaderOf(server.Fetch("HEAD /photos/?zip HTTP/1.1\r\n\r\n"), "Content-Length"));
    const std::uint64_t totalBefore = SessionStatistics.TotalDataSent.load();
    HeldClient client(server.Port(), "GET /photos/?zip HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(client.Connected());
    ASSERT_GE(server.WhilePumping([&] { return client.ReadAtLeast(1 << 20, std::chrono::seconds(30)); }), 1u << 20);
    ASSERT_TRUE(gui::PumpUntil(
        [&] { return platform::ui::ListGetCount(server.Window(), IdClientList) == 1; }, std::chrono::seconds(10)));
    gui::SelectListEntry(server.Window(), IdClientList, 0);
    // A timer step or two, so that the panel shows what has been received by now.
    gui::PumpUntil([] { return false; }, std::chrono::milliseconds(1200));
    EXPECT_EQ(gui::ControlText(server.Window(), IdRequestLine), "GET /photos/?zip HTTP/1.1");
    EXPECT_EQ(gui::ControlText(server.Window(), IdStatusLine), "HTTP/1.1 200 OK");
    char lengthText[FormattedSizeLength + 1];
    FormatSize(lengthText, length);
    const std::string dataSent = gui::ControlText(server.Window(), IdDataSent);
    EXPECT_EQ(dataSent.substr(dataSent.find(" / ")), std::string(" / ") + lengthText) << dataSent;
    const auto* record
        = static_cast<const ConnectionRecord*>(platform::ui::ListGetItemData(server.Window(), IdClientList, 0));
    EXPECT_EQ(record->BytesToSend.load(), length);
    const int shown = gui::ProgressPosition(server.Window(), IdProgress);
    EXPECT_GE(shown, 1);
    EXPECT_LE(shown, 99);

    ASSERT_TRUE(server.WhilePumping([&] { return client.ReadToClose(std::chrono::seconds(30)); }));
    EXPECT_EQ(SplitReply(client.Received()).Body.size(), length);
    EXPECT_TRUE(server.WaitForLogLine("[/photos/?zip -> 127.0.0.1]  HTTP/1.1 200 OK"));
    EXPECT_TRUE(server.WaitUntilNoClients());
    EXPECT_EQ(SessionStatistics.TotalDataSent.load() - totalBefore, length);
}

// The CRCs of a first download are read ahead of what the client has taken, so that
// reading and sending overlap, but never further ahead than CrcReadAheadBytes; the
// reader stops with the download, and every file is still read once.
TEST(ArchiveReadAhead, ReadsAheadOfAHeldClientWithinItsBound)
{
    constexpr std::uint64_t FileSize = 4 << 20;
    constexpr int Files = 40; // 160 MiB: far past the bound.
    TempFolder root("read-ahead");
    root.MakeFolder("films");
    for (int i = 0; i < Files; ++i)
        root.WriteSparseFile("films/" + std::to_string(100 + i) + ".bin", FileSize);
    RunningServer server(httpd::test::TestSettings(root.Path()));
    ForgetCrcs();
    const std::uint64_t before = CrcBytesRead();
    HeldClient client(server.Port(), "GET /films/?zip HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(client.Connected());
    ASSERT_GE(server.WhilePumping([&] { return client.ReadAtLeast(1 << 20, std::chrono::seconds(30)); }), 1u << 20);
    // Far more than the few files that the client and the buffers between hold.
    EXPECT_TRUE(
        gui::PumpUntil([&] { return CrcBytesRead() - before >= CrcReadAheadBytes / 2; }, std::chrono::seconds(30)));
    gui::PumpUntil([] { return false; }, std::chrono::milliseconds(1000));
    const std::uint64_t heldAt = client.Received().size();
    // The bytes in the buffers between, and the file being read, on top.
    EXPECT_LE(CrcBytesRead() - before, heldAt + CrcReadAheadBytes + 4 * FileSize);

    ASSERT_TRUE(server.WhilePumping([&] { return client.ReadToClose(std::chrono::seconds(120)); }));
    EXPECT_EQ(CrcBytesRead() - before, Files * FileSize);
    EXPECT_TRUE(server.WaitForLogLine("[/films/?zip -> 127.0.0.1]  HTTP/1.1 200 OK"));
    EXPECT_TRUE(server.WaitUntilNoClients());
}
