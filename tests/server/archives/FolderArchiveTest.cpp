// A folder as one archive through the running server: which URLs reach it, the
// archive read back entry by entry by a reader of its own, ranges from anywhere in
// it, its validators and conditions, its name, the reads its CRCs take, and its
// limits.
#include "server/archives/ArchiveList.h"
#include "server/archives/ArchiveSource.h"
#include "server/archives/CrcCache.h"
#include "server/archives/FileCrc.h"
#include "tests/support/CapturedStandardOutput.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ZipReader.h"
#include "tests/support/system/RunningServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using httpd::test::HeaderOf;
using httpd::test::RunningServer;
using httpd::test::SplitReply;
using httpd::test::StatusLineOf;
using httpd::test::TempFolder;
using httpd::test::ZipReadEntry;

namespace {

// 2021-03-04 05:06:07.000000123 UTC, a time after 2038, and one before 1980.
constexpr std::int64_t Time2021 = 1614834367;
constexpr std::int64_t Time2100 = 4102444800;
constexpr std::int64_t Time1975 = 157766400;
constexpr std::size_t BigSize = 300 * 1024; // Sent from the file itself, not from memory.

struct TreeEntry {
    std::string Path; // In the archive; a folder's ends with '/'.
    std::string Content;
    std::int64_t Modified;
};

std::string RandomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(generator());
    return bytes;
}

// The archive of /photos/, in its order: each folder's entries, then each of its
// folders' content.
std::vector<TreeEntry> PhotosTree()
{
    return {
        { "a b#c%d&e.txt", "spaces and marks", Time2021 },
        { "bad\xff\xfe.txt", "not UTF-8", Time2021 },
        { "big.bin", RandomBytes(BigSize, 1), Time2021 },
        { "empty/", "", Time2021 },
        { "future.txt", "after 2038", Time2100 },
        { "nested/", "", Time2021 },
        { "old.txt", "before 1980", Time1975 },
        { "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt", "Cyrillic", Time2021 },
        { "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt", "Japanese", Time2021 },
        { "nested/deeper/", "", Time2021 },
        { "nested/deeper/file.txt", "deep", Time2021 },
    };
}

void SetTime(const std::string& path, std::int64_t seconds)
{
    const timespec times[2] = { { seconds, 123 }, { seconds, 123 } };
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// The reflected CRC-32 of ZIP, bit by bit, as the format describes it.
std::uint32_t Crc32(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFF;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
    }
    return ~crc;
}

std::uint32_t LocalDosTime(std::int64_t seconds)
{
    const std::time_t time = seconds;
    std::tm local {};
    localtime_r(&time, &local);
    if (local.tm_year < 80)
        return 0x00210000; // 1980-01-01 00:00:00, the earliest the fields hold.
    return static_cast<std::uint32_t>((local.tm_year - 80) << 25 | (local.tm_mon + 1) << 21 | local.tm_mday << 16
        | local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
}

bool ReadBack(const std::string& archive, std::vector<ZipReadEntry>& entries, std::string& error)
{
    return httpd::test::ReadZipDirectory(
        archive.size(), [&archive](std::uint64_t at, std::size_t length) { return archive.substr(at, length); },
        entries, error);
}

class FolderArchive : public testing::Test {
protected:
    void SetUp() override
    {
        base.WriteFile("secret.txt", "SECRET");
        base.WriteFile("www/index.html", "<p>root index</p>");
        base.WriteFile("www/plain.txt", "plain");
        for (const TreeEntry& entry : PhotosTree()) {
            if (entry.Path.back() == '/')
                base.MakeFolder("www/photos/" + entry.Path);
            else
                base.WriteFile("www/photos/" + entry.Path, entry.Content);
        }
        // Left out: a link back to the folder being walked, one to nothing, a FIFO.
        ASSERT_EQ(symlink("..", (base / "www/photos/nested/loop").c_str()), 0);
        ASSERT_EQ(symlink("nowhere", (base / "www/photos/dangling").c_str()), 0);
        ASSERT_EQ(mkfifo((base / "www/photos/pipe").c_str(), 0644), 0);
        // Deepest first, so that no later change moves a folder's time again.
        const auto tree = PhotosTree();
        for (auto entry = tree.rbegin(); entry != tree.rend(); ++entry)
            SetTime(base / ("www/photos/" + entry->Path), entry->Modified);
        root = base / "www";
    }

    TempFolder base { "archive" };
    std::string root;
};

}

TEST_F(FolderArchive, WhatTheQueryReaches)
{
    {
        RunningServer server(httpd::test::TestSettings(root));
        struct UrlCase {
            const char* Url;
            const char* Status;
            const char* ContentType; // Null: not checked.
        };
        const UrlCase cases[] = {
            { "/photos/?zip", "HTTP/1.1 200 OK", "application/zip" },
            { "/photos?zip", "HTTP/1.1 200 OK", "application/zip" },
            // The folder's default file has no say: the archive is of the folder.
            { "/?zip", "HTTP/1.1 200 OK", "application/zip" },
            { "?zip", "HTTP/1.1 200 OK", "application/zip" },
            { "/photos/nested/?zip", "HTTP/1.1 200 OK", "application/zip" },
            // Any other query is ignored; a file is a file.
            { "/photos/?ZIP", "HTTP/1.1 200 OK", "text/html; charset=utf-8" },
            { "/photos/?zip=1", "HTTP/1.1 200 OK", "text/html; charset=utf-8" },
            { "/photos/?zipzip", "HTTP/1.1 200 OK", "text/html; charset=utf-8" },
            { "/plain.txt?zip", "HTTP/1.1 200 OK", "text/plain" },
            { "/missing/?zip", "HTTP/1.1 404 Not Found", nullptr },
            { "/../?zip", "HTTP/1.1 403 Forbidden", nullptr },
            { "/photos/../..?zip", "HTTP/1.1 403 Forbidden", nullptr },
        };
        for (const UrlCase& entry : cases) {
            SCOPED_TRACE(entry.Url);
            const std::string reply = server.Get(entry.Url);
            EXPECT_EQ(StatusLineOf(reply), entry.Status);
            if (entry.ContentType) {
                EXPECT_EQ(HeaderOf(reply, "Content-Type").rfind(entry.ContentType, 0), 0u)
                    << HeaderOf(reply, "Content-Type");
            }
            EXPECT_EQ(reply.find("SECRET"), std::string::npos);
        }
        // The log names the folder with its '/', as a listing's line does: both of the
        // first two requests show as /photos/?zip.
        ASSERT_TRUE(server.WaitForLogLine("[/?zip -> 127.0.0.1]  HTTP/1.1 200 OK"));
        const std::vector<std::string> lines = server.LogLines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "[/photos/?zip -> 127.0.0.1]  HTTP/1.1 200 OK"), 2);
    }

    // With listings off the archive is refused as the folder is.
    ServerSettingsRecord settings = httpd::test::TestSettings(root);
    settings.EnableDirList = 0;
    RunningServer withoutListings(settings);
    for (const char* url : { "/photos/?zip", "/?zip" }) {
        SCOPED_TRACE(url);
        EXPECT_EQ(StatusLineOf(withoutListings.Get(url)), "HTTP/1.1 403 Forbidden");
    }
}

TEST_F(FolderArchive, ReadBackItHoldsTheTree)
{
    RunningServer server(httpd::test::TestSettings(root));
    const auto reply = SplitReply(server.Get("/photos/?zip"));
    ASSERT_EQ(HeaderOf(reply.Head, "Content-Length"), std::to_string(reply.Body.size()));
    std::vector<ZipReadEntry> entries;
    std::string error;
    ASSERT_TRUE(ReadBack(reply.Body, entries, error)) << error;
    const std::vector<TreeEntry> tree = PhotosTree();
    ASSERT_EQ(entries.size(), tree.size());
    for (std::size_t i = 0; i < tree.size(); ++i) {
        const TreeEntry& expected = tree[i];
        const ZipReadEntry& entry = entries[i];
        SCOPED_TRACE(expected.Path);
        const bool folder = expected.Path.back() == '/';
        EXPECT_EQ(entry.Name, expected.Path);
        EXPECT_EQ(entry.Method, 0); // Stored.
        EXPECT_EQ(entry.Size, expected.Content.size());
        EXPECT_EQ(entry.CompressedSize, expected.Content.size());
        EXPECT_EQ(entry.Crc, Crc32(expected.Content));
        EXPECT_TRUE(reply.Body.compare(entry.DataOffset, entry.Size, expected.Content) == 0);
        // Bit 11 for every name that is UTF-8, which ASCII is.
        EXPECT_EQ((entry.Flags & 0x800) != 0, expected.Path.find('\xff') == std::string::npos);
        EXPECT_EQ(entry.Flags & ~0x800, 0);
        EXPECT_EQ(entry.VersionNeeded, folder ? 20 : 10);
        EXPECT_EQ(entry.ExternalAttributes >> 16, folder ? 040755u : 0100644u);
        EXPECT_EQ(entry.DosDateTime, LocalDosTime(expected.Modified));
        // The extended timestamp holds the 32-bit times of 1970 to 2038 alone.
        EXPECT_EQ(entry.HasUnixTime, expected.Modified <= INT32_MAX);
        if (entry.HasUnixTime) {
            EXPECT_EQ(entry.UnixTime, expected.Modified);
        }
    }
}

// The zone the process's local time is in, for as long as it lives; the one before
// comes back after.
class LocalZone {
public:
    explicit LocalZone(const char* zone)
    {
        const char* before = std::getenv("TZ");
        hadZone_ = before != nullptr;
        if (hadZone_)
            before_ = before;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~LocalZone()
    {
        if (hadZone_)
            setenv("TZ", before_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    bool hadZone_ = false;
    std::string before_;
};

// The MS-DOS times are the machine's local time, here nine hours ahead of UTC
// without summer time (the zone's rule in full, so that no zone files are needed):
// 2021-03-04 05:06:07 UTC is 14:06:06 (the field counts 2 s steps), and
// 2100-01-01 00:00:00 UTC is 09:00 that day.
TEST_F(FolderArchive, DosTimesAreInTheLocalZone)
{
    std::string archive;
    {
        LocalZone tokyo("JST-9");
        RunningServer server(httpd::test::TestSettings(root));
        archive = SplitReply(server.Get("/photos/?zip")).Body;
    }
    std::vector<ZipReadEntry> entries;
    std::string error;
    ASSERT_TRUE(ReadBack(archive, entries, error)) << error;
    ASSERT_EQ(entries.size(), PhotosTree().size());
    EXPECT_EQ(entries[0].Name, "a b#c%d&e.txt");
    EXPECT_EQ(entries[0].DosDateTime, 41u << 25 | 3u << 21 | 4u << 16 | 14u << 11 | 6u << 5 | 3u);
    EXPECT_EQ(entries[4].Name, "future.txt");
    EXPECT_EQ(entries[4].DosDateTime, 120u << 25 | 1u << 21 | 1u << 16 | 9u << 11);
}

// Links are followed as a GET follows them: below nested, its link to the photos
// is a folder with the photos' entries, all but nested itself, which is being walked.
TEST_F(FolderArchive, LinksAreFollowedButNotInALoop)
{
    RunningServer server(httpd::test::TestSettings(root));
    std::vector<ZipReadEntry> entries;
    std::string error;
    ASSERT_TRUE(ReadBack(SplitReply(server.Get("/photos/nested/?zip")).Body, entries, error)) << error;
    std::vector<std::string> names;
    for (const ZipReadEntry& entry : entries)
        names.push_back(entry.Name);
    std::vector<std::string> expected { "deeper/", "loop/", "deeper/file.txt" };
    for (const TreeEntry& entry : PhotosTree())
        if (entry.Path.find('/') == std::string::npos || entry.Path == "empty/")
            expected.push_back("loop/" + entry.Path);
    EXPECT_EQ(names, expected);
}

TEST_F(FolderArchive, RangesEqualTheWholeArchive)
{
    RunningServer server(httpd::test::TestSettings(root));
    const std::string whole = SplitReply(server.Get("/photos/?zip")).Body;
    std::vector<ZipReadEntry> entries;
    std::string error;
    ASSERT_TRUE(ReadBack(whole, entries, error)) << error;
    const ZipReadEntry& big = entries[2];
    const ZipReadEntry& last = entries.back();
    const std::uint64_t centralStart = last.DataOffset + last.Size;
    const std::uint64_t size = whole.size();
    // Starts and ends inside headers, small and large files' data, the central
    // directory and the end record, and across each border between them.
    const std::pair<std::uint64_t, std::uint64_t> spans[] = {
        { 0, 10 },
        { 5, entries[1].HeaderOffset + 7 },
        { entries[1].DataOffset + 2, big.HeaderOffset + 40 },
        { big.HeaderOffset + 3, big.DataOffset + 1000 },
        { big.DataOffset + 77777, big.DataOffset + 200000 },
        { big.DataOffset + BigSize - 5, entries[4].DataOffset + 3 },
        { last.DataOffset + 1, centralStart + 50 },
        { centralStart + 13, centralStart + 300 },
        { centralStart + 100, size - 10 },
        { size - 21, size - 1 },
    };
    for (const auto& [first, lastByte] : spans) {
        SCOPED_TRACE(std::to_string(first) + "-" + std::to_string(lastByte));
        const auto reply = SplitReply(server.Fetch("GET /photos/?zip HTTP/1.1\r\nRange: bytes=" + std::to_string(first)
            + "-" + std::to_string(lastByte) + "\r\n\r\n"));
        EXPECT_EQ(StatusLineOf(reply.Head), "HTTP/1.1 206 Partial Content");
        EXPECT_EQ(HeaderOf(reply.Head, "Content-Range"),
            "bytes " + std::to_string(first) + "-" + std::to_string(lastByte) + "/" + std::to_string(size));
        EXPECT_TRUE(reply.Body == whole.substr(first, lastByte - first + 1));
    }
    // The other forms, and one past the end.
    EXPECT_TRUE(SplitReply(server.Fetch("GET /photos/?zip HTTP/1.1\r\nRange: bytes=-100\r\n\r\n")).Body
        == whole.substr(size - 100));
    EXPECT_TRUE(SplitReply(server.Fetch(
                               "GET /photos/?zip HTTP/1.1\r\nRange: bytes=" + std::to_string(size - 300) + "-\r\n\r\n"))
                    .Body
        == whole.substr(size - 300));
    const std::string past
        = server.Fetch("GET /photos/?zip HTTP/1.1\r\nRange: bytes=" + std::to_string(size) + "-\r\n\r\n");
    EXPECT_EQ(StatusLineOf(past), "HTTP/1.1 416 Range Not Satisfiable");
    EXPECT_EQ(HeaderOf(past, "Content-Range"), "bytes */" + std::to_string(size));
}

// A short range (1 to 300 bytes) from every start in a small archive equals that
// part of the whole, and is sent whole: starts and ends inside and across every
// kind of record, a folder, empty and small files read into pieces, a file of
// exactly the inline limit and a file one byte over it, which goes out from
// itself. Inside the two larger files' data only the first and last 300 starts
// are asked for.
TEST(FolderArchivePieces, EveryStartGivesTheArchivesBytes)
{
    TempFolder root("archive-pieces");
    root.WriteFile("pieces/a.txt", "");
    root.WriteFile("pieces/b.txt", "b");
    root.WriteFile("pieces/c/d.txt", RandomBytes(200, 2));
    root.WriteFile("pieces/e.bin", RandomBytes(InlineFileLimit + 1, 3));
    root.WriteFile("pieces/f.txt", RandomBytes(500, 4));
    root.WriteFile("pieces/g.bin", RandomBytes(InlineFileLimit, 5));
    RunningServer server(httpd::test::TestSettings(root.Path()));
    const std::string whole = SplitReply(server.Get("/pieces/?zip")).Body;
    std::vector<ZipReadEntry> entries;
    std::string error;
    ASSERT_TRUE(ReadBack(whole, entries, error)) << error;
    ASSERT_EQ(entries.size(), 7u);
    constexpr std::uint64_t Edge = 300;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> skipped; // Starts left out: [first, end).
    for (const ZipReadEntry& entry : entries) {
        if (entry.Size > 2 * Edge)
            skipped.emplace_back(entry.DataOffset + Edge, entry.DataOffset + entry.Size - Edge);
    }
    ASSERT_EQ(skipped.size(), 2u);

    const std::uint16_t port = server.Port();
    struct Outcome {
        std::size_t Asked = 0;
        std::size_t Wrong = 0;
        std::string FirstWrong;
    };
    // The log's lines on standard output, all of them, while the ranges are asked for.
    httpd::test::CapturedStandardOutput output;
    const Outcome outcome = server.WhilePumping(
        [&whole, &skipped, port] {
            Outcome result;
            for (std::uint64_t first = 0; first < whole.size(); ++first) {
                for (const auto& [from, to] : skipped) {
                    if (first >= from && first < to)
                        first = to;
                }
                const std::uint64_t length = std::min<std::uint64_t>(1 + first * 7919 % Edge, whole.size() - first);
                const std::string range = std::to_string(first) + "-" + std::to_string(first + length - 1);
                const std::string body = SplitReply(
                    httpd::test::Exchange(port, "GET /pieces/?zip HTTP/1.1\r\nRange: bytes=" + range + "\r\n\r\n"))
                                             .Body;
                ++result.Asked;
                if (body != whole.substr(first, length) && result.Wrong++ == 0)
                    result.FirstWrong = range;
            }
            return result;
        },
        std::chrono::seconds(240));
    const bool ended = server.WaitUntilNoClients();
    output.Restore();
    const std::vector<std::string> lines = output.Lines();
    EXPECT_TRUE(ended);
    EXPECT_EQ(outcome.Wrong, 0u) << "first: bytes " << outcome.FirstWrong;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "[/pieces/?zip -> 127.0.0.1]  HTTP/1.1 206 Partial Content"),
        static_cast<std::ptrdiff_t>(outcome.Asked));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                  [](const std::string& line) { return line.find("Transfer interrupted.") != std::string::npos; }),
        0);
}

TEST_F(FolderArchive, ValidatorsAndConditions)
{
    RunningServer server(httpd::test::TestSettings(root));
    const auto first = SplitReply(server.Get("/photos/?zip"));
    const auto again = SplitReply(server.Get("/photos/?zip"));
    EXPECT_TRUE(first.Body == again.Body); // The same bytes for an unchanged folder.
    const std::string tag = HeaderOf(first.Head, "ETag");
    ASSERT_FALSE(tag.empty());
    EXPECT_EQ(HeaderOf(again.Head, "ETag"), tag);
    // The newest entry's time (the folders' own times count as well).
    EXPECT_EQ(HeaderOf(first.Head, "Last-Modified"), "Fri, 01 Jan 2100 00:00:00 GMT");
    EXPECT_EQ(HeaderOf(first.Head, "Accept-Ranges"), "bytes");
    // HEAD gets GET's head.
    EXPECT_EQ(server.Fetch("HEAD /photos/?zip HTTP/1.1\r\n\r\n"), first.Head + "\r\n\r\n");

    const auto conditional = [&](const std::string& lines) {
        return SplitReply(server.Fetch("GET /photos/?zip HTTP/1.1\r\n" + lines + "\r\n"));
    };
    EXPECT_EQ(StatusLineOf(conditional("If-None-Match: " + tag + "\r\n").Head), "HTTP/1.1 304 Not Modified");
    EXPECT_EQ(StatusLineOf(conditional("If-Modified-Since: Fri, 01 Jan 2100 00:00:00 GMT\r\n").Head),
        "HTTP/1.1 304 Not Modified");
    const std::string rangeFrom100 = "Range: bytes=100-\r\n";
    EXPECT_EQ(
        StatusLineOf(conditional(rangeFrom100 + "If-Range: " + tag + "\r\n").Head), "HTTP/1.1 206 Partial Content");
    // A date is not enough for a range of an archive: only the tag says its bytes.
    const auto byDate = conditional(rangeFrom100 + "If-Range: Fri, 01 Jan 2100 00:00:00 GMT\r\n");
    EXPECT_EQ(StatusLineOf(byDate.Head), "HTTP/1.1 200 OK");
    EXPECT_TRUE(byDate.Body == first.Body);

    // A file changes: a new tag, and a resume with the old one gets the new archive whole.
    base.WriteFile("www/photos/nested/deeper/file.txt", "deeper still");
    const auto changed = conditional(rangeFrom100 + "If-Range: " + tag + "\r\n");
    EXPECT_EQ(StatusLineOf(changed.Head), "HTTP/1.1 200 OK");
    EXPECT_NE(HeaderOf(changed.Head, "ETag"), tag);
    std::vector<ZipReadEntry> entries;
    std::string error;
    ASSERT_TRUE(ReadBack(changed.Body, entries, error)) << error;
    EXPECT_EQ(entries.back().Size, std::string("deeper still").size());
    EXPECT_EQ(StatusLineOf(conditional("If-None-Match: " + tag + "\r\n").Head), "HTTP/1.1 200 OK");
}

TEST_F(FolderArchive, NamedAfterTheFolder)
{
    const std::string cyrillic = "\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE"; // "Фото"
    base.MakeFolder("www/" + cyrillic + " 2024 \"best\" 100%");
    base.MakeFolder("www/odd\xff");
    RunningServer server(httpd::test::TestSettings(root));
    const std::pair<std::string, std::string> cases[] = {
        { "/photos/?zip", "attachment; filename=\"photos.zip\"; filename*=UTF-8''photos.zip" },
        // The root's own name, whatever the URL.
        { "/?zip", "attachment; filename=\"www.zip\"; filename*=UTF-8''www.zip" },
        { "/%D0%A4%D0%BE%D1%82%D0%BE%202024%20%22best%22%20100%25/?zip",
            "attachment; filename=\"____ 2024 _best_ 100_.zip\"; "
            "filename*=UTF-8''%D0%A4%D0%BE%D1%82%D0%BE%202024%20%22best%22%20100%25.zip" },
        // Not UTF-8: the stand-in in both.
        { "/odd%FF?zip", "attachment; filename=\"odd_.zip\"; filename*=UTF-8''odd_.zip" },
    };
    for (const auto& [url, disposition] : cases) {
        SCOPED_TRACE(url);
        const std::string head = SplitReply(server.Fetch("HEAD " + url + " HTTP/1.1\r\n\r\n")).Head;
        EXPECT_EQ(HeaderOf(head, "Content-Disposition"), disposition);
    }
}

// What reading CRCs costs, counted in the bytes read for them: the head and a range
// within a file's data read nothing; the whole archive reads each large file once
// (small ones are read once with their bytes); later requests read nothing more,
// and four segments at once read no file twice.
TEST_F(FolderArchive, CrcsAreReadOncePerVersion)
{
    RunningServer server(httpd::test::TestSettings(root));
    ForgetCrcs();
    std::uint64_t before = CrcBytesRead();
    const std::string head = server.Fetch("HEAD /photos/?zip HTTP/1.1\r\n\r\n");
    const std::uint64_t size = std::stoull(HeaderOf(head, "Content-Length"));
    EXPECT_EQ(CrcBytesRead() - before, 0u);
    const auto ranged = SplitReply(server.Fetch("GET /photos/?zip HTTP/1.1\r\nRange: bytes=1000-2000\r\n\r\n"));
    EXPECT_EQ(ranged.Body.size(), 1001u);
    EXPECT_EQ(CrcBytesRead() - before, 0u);

    before = CrcBytesRead();
    const std::string whole = SplitReply(server.Get("/photos/?zip")).Body;
    EXPECT_EQ(CrcBytesRead() - before, BigSize);
    before = CrcBytesRead();
    EXPECT_TRUE(SplitReply(server.Get("/photos/?zip")).Body == whole);
    EXPECT_TRUE(SplitReply(server.Fetch("GET /photos/?zip HTTP/1.1\r\nRange: bytes=-200\r\n\r\n")).Body
        == whole.substr(size - 200));
    EXPECT_EQ(CrcBytesRead() - before, 0u);

    // A segmented download from nothing known: the last segment holds the central
    // directory, which needs every CRC.
    ForgetCrcs();
    before = CrcBytesRead();
    std::uint64_t contents = 0;
    for (const TreeEntry& entry : PhotosTree())
        contents += entry.Content.size();
    const std::uint16_t port = server.Port();
    const std::vector<std::string> parts = server.WhilePumping([port, size] {
        std::vector<std::string> bodies(4);
        std::vector<std::thread> segments;
        for (std::uint64_t i = 0; i < 4; ++i)
            segments.emplace_back([&bodies, i, port, size] {
                const std::uint64_t first = size * i / 4, last = size * (i + 1) / 4 - 1;
                bodies[i] = SplitReply(httpd::test::Exchange(port,
                                           "GET /photos/?zip HTTP/1.1\r\nRange: bytes=" + std::to_string(first) + "-"
                                               + std::to_string(last) + "\r\n\r\n"))
                                .Body;
            });
        for (std::thread& segment : segments)
            segment.join();
        return bodies;
    });
    EXPECT_TRUE(parts[0] + parts[1] + parts[2] + parts[3] == whole);
    EXPECT_LE(CrcBytesRead() - before, contents);
}

TEST_F(FolderArchive, RefusedPastItsLimits)
{
    RunningServer server(httpd::test::TestSettings(root));
    // The photos hold 11 entries, and their list takes a block of entries and one of
    // names: 64 KiB.
    SetArchiveLimits(11, MaxArchiveListBytes);
    EXPECT_EQ(StatusLineOf(server.Get("/photos/?zip")), "HTTP/1.1 200 OK");
    SetArchiveLimits(10, MaxArchiveListBytes);
    EXPECT_EQ(StatusLineOf(server.Get("/photos/?zip")), "HTTP/1.1 403 Forbidden");
    EXPECT_TRUE(server.WaitForLogLine(
        "The archive /photos/?zip would hold more than 10 entries, more than an archive may; it is refused."));
    SetArchiveLimits(MaxArchiveEntries, 50 * 1024);
    EXPECT_EQ(StatusLineOf(server.Get("/photos/?zip")), "HTTP/1.1 403 Forbidden");
    EXPECT_TRUE(server.WaitForLogLine("The archive /photos/?zip would need a list of more than 50 KiB, more than an "
                                      "archive may; it is refused."));
    EXPECT_TRUE(server.WaitForLogLine("[/photos/?zip -> 127.0.0.1]  HTTP/1.1 403 Forbidden"));
    SetArchiveLimits(MaxArchiveEntries, MaxArchiveListBytes);
    EXPECT_EQ(StatusLineOf(server.Get("/photos/?zip")), "HTTP/1.1 200 OK");
}

// The entry count takes ZIP64 records exactly from 65,535 entries on, a count its
// 16-bit field cannot hold (0xFFFF is the field's marker).
TEST(FolderArchiveCounts, TakeZip64ExactlyWhenTheyDoNotFit)
{
    TempFolder root("archive-count");
    root.MakeFolder("many");
    for (int i = 0; i < 65534; ++i)
        close(open((root / ("many/" + std::to_string(i))).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    RunningServer server(httpd::test::TestSettings(root.Path()));
    for (const std::size_t count : { 65534u, 65535u }) {
        SCOPED_TRACE(count);
        if (count == 65535u)
            close(open((root / "many/last").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
        const std::string archive = SplitReply(server.Get("/many/?zip")).Body;
        std::vector<ZipReadEntry> entries;
        std::string error;
        ASSERT_TRUE(ReadBack(archive, entries, error)) << error;
        EXPECT_EQ(entries.size(), count);
        const bool zip64 = archive.compare(archive.size() - 98, 4, "PK\x06\x06") == 0;
        EXPECT_EQ(zip64, count == 65535u);
    }
}
