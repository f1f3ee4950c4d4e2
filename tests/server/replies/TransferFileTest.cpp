// File replies through the running server: exact heads of whole, ranged, HEAD,
// 304 and 416 replies, a changed file under If-Range, content types, a file over
// 4 GiB, a client that goes away mid-body, and the byte counts of two clients.
#include "server/session/SessionStatistics.h"
#include "server/text/ServerString.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/TempFolder.h"
#include "tests/support/system/RunningServer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using httpd::test::RunningServer;
using httpd::test::SplitReply;
using httpd::test::TempFolder;

namespace {

// The byte at offset i is the digit i % 10, so a body shows where it was read from: the last three
// bytes of 1000 are "789", and a range that is off by one gives different digits.
std::string Numbered(std::size_t size)
{
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>('0' + i % 10);
    return text;
}

// 1994-11-06 08:49:37 UTC and 5 ns: the validators' inputs, set on the fixture's file.
constexpr timespec FixtureTime { 784111777, 5 };
// The modification time in nanoseconds, 784111777000000005, in hexadecimal, then a dash and the
// size 1000 as 3e8. Changing FixtureTime or the length of a.txt means working this out again.
const std::string FixtureTag = "\"ae1b981bc490a05-3e8\"";
const std::string FixtureDate = "Sun, 06 Nov 1994 08:49:37 GMT";

// The lines passed in each end with their own line break, while the final Connection line has
// none: SplitReply leaves the blank line out of the Head it returns.
std::string Head(const std::string& status, const std::string& lines)
{
    return status + "\r\nServer: " + ServerString + "\r\n" + lines + "Connection: close";
}

// The length and range are given as text, the range with its total, as in "100-999/1000". Whole
// replies carry a Content-Range as well, so 200 and 206 share this one form.
std::string FileHead(const std::string& status, const std::string& length, const std::string& range)
{
    return Head(status,
        "Content-Length: " + length + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Range: bytes " + range
            + "\r\nAccept-Ranges: bytes\r\nLast-Modified: " + FixtureDate + "\r\nETag: " + FixtureTag + "\r\n");
}

std::string ErrorPage(const std::string& status)
{
    return "<html><body><h1>" + status + "</h1></body></html>";
}

// The server is a local of each test and this folder a member of the fixture, so the folder
// outlives the server that reads from it.
class TransferFile : public testing::Test {
protected:
    void SetUp() override
    {
        root.WriteFile("a.txt", Numbered(1000));
        // The first entry is the access time and the second the modification time; the validators
        // depend on the second.
        const timespec times[2] = { FixtureTime, FixtureTime };
        // This has to come after the write, which sets the time to now. Without it the tag and
        // date would differ on every run and no exact head could be expected.
        ASSERT_EQ(utimensat(AT_FDCWD, (root / "a.txt").c_str(), times, 0), 0);
        root.WriteFile("empty.txt", "");
        root.WriteFile("page.html", "<html></html>");
        root.WriteFile("image.png", "\x89PNG");
        root.WriteFile("noextension", "raw");
        root.WriteFile("data.zzqqx", "unknown");
        root.WriteFile("dots.v2/readme", "dot in the folder only");
        // The bytes E9 and E8 are not valid UTF-8 where they stand, so this text must not be
        // announced as UTF-8.
        root.WriteFile("latin1.txt", "caf\xE9 cr\xE8me\n");
    }
    TempFolder root { "transfer" };
};

}

// Heads are compared as whole strings, so an added, missing or reordered header fails a row. HEAD
// rows expect the head of the matching GET, Content-Length included, and an empty body. The 304
// rows carry the validators but no length or type.
TEST_F(TransferFile, ExactReplies)
{
    RunningServer server(httpd::test::TestSettings(root.Path()));
    const std::string all = Numbered(1000);
    const std::string unsatisfiable = "HTTP/1.1 416 Range Not Satisfiable";
    struct ReplyCase {
        const char* Name;
        std::string Request;
        std::string Head, Body;
    };
    const ReplyCase cases[] = {
        { "whole", "GET /a.txt HTTP/1.1\r\n\r\n", FileHead("HTTP/1.1 200 OK", "1000", "0-999/1000"), all },
        { "from a start", "GET /a.txt HTTP/1.1\r\nRange: bytes=100-\r\n\r\n",
            FileHead("HTTP/1.1 206 Partial Content", "900", "100-999/1000"), all.substr(100) },
        { "the first two bytes", "GET /a.txt HTTP/1.1\r\nRange: bytes=0-1\r\n\r\n",
            FileHead("HTTP/1.1 206 Partial Content", "2", "0-1/1000"), "01" },
        { "closed range", "GET /a.txt HTTP/1.1\r\nRange: bytes=500-509\r\n\r\n",
            FileHead("HTTP/1.1 206 Partial Content", "10", "500-509/1000"), all.substr(500, 10) },
        { "suffix", "GET /a.txt HTTP/1.1\r\nRange: bytes=-3\r\n\r\n",
            FileHead("HTTP/1.1 206 Partial Content", "3", "997-999/1000"), "789" },
        { "a list is ignored", "GET /a.txt HTTP/1.1\r\nRange: bytes=0-1,5-6\r\n\r\n",
            FileHead("HTTP/1.1 200 OK", "1000", "0-999/1000"), all },
        { "HEAD", "HEAD /a.txt HTTP/1.1\r\n\r\n", FileHead("HTTP/1.1 200 OK", "1000", "0-999/1000"), "" },
        { "HEAD of a range", "HEAD /a.txt HTTP/1.1\r\nRange: bytes=0-1\r\n\r\n",
            FileHead("HTTP/1.1 206 Partial Content", "2", "0-1/1000"), "" },
        { "past the end", "GET /a.txt HTTP/1.1\r\nRange: bytes=1000-\r\n\r\n",
            Head(unsatisfiable, "Content-Length: 69\r\nContent-Type: text/html\r\nContent-Range: bytes */1000\r\n"),
            ErrorPage(unsatisfiable) },
        { "HEAD past the end", "HEAD /a.txt HTTP/1.1\r\nRange: bytes=1000-\r\n\r\n",
            Head(unsatisfiable, "Content-Length: 69\r\nContent-Type: text/html\r\nContent-Range: bytes */1000\r\n"),
            "" },
        { "current copy", "GET /a.txt HTTP/1.1\r\nIf-None-Match: " + FixtureTag + "\r\n\r\n",
            Head("HTTP/1.1 304 Not Modified", "Last-Modified: " + FixtureDate + "\r\nETag: " + FixtureTag + "\r\n"),
            "" },
        { "not modified since", "HEAD /a.txt HTTP/1.1\r\nIf-Modified-Since: " + FixtureDate + "\r\n\r\n",
            Head("HTTP/1.1 304 Not Modified", "Last-Modified: " + FixtureDate + "\r\nETag: " + FixtureTag + "\r\n"),
            "" },
        { "empty file", "GET /empty.txt HTTP/1.1\r\n\r\n", "", "" },
    };
    for (const ReplyCase& entry : cases) {
        SCOPED_TRACE(entry.Name);
        auto reply = SplitReply(server.Fetch(entry.Request));
        // An empty Head means the head is not compared. The empty file uses this, since its time
        // is not fixed and its tag and date are therefore unknown; it is looked at separately
        // below.
        if (!entry.Head.empty()) {
            EXPECT_EQ(reply.Head, entry.Head);
        }
        EXPECT_EQ(reply.Body, entry.Body);
    }
    // An empty file has no byte to name in a Content-Range.
    auto empty = SplitReply(server.Get("/empty.txt"));
    EXPECT_EQ(empty.Head.find("Content-Range"), std::string::npos);
    EXPECT_NE(empty.Head.find("\r\nContent-Length: 0\r\n"), std::string::npos);
    // The log takes the status line that was sent, so a ranged reply, a 304 and a 416 can each be
    // told apart there. Waiting is needed because a line may arrive after the client has its
    // reply.
    EXPECT_TRUE(server.WaitForLogLine("[/a.txt -> 127.0.0.1]  HTTP/1.1 206 Partial Content"));
    EXPECT_TRUE(server.WaitForLogLine("[/a.txt -> 127.0.0.1]  HTTP/1.1 304 Not Modified"));
    EXPECT_TRUE(server.WaitForLogLine("[/a.txt -> 127.0.0.1]  HTTP/1.1 416 Range Not Satisfiable"));
    EXPECT_TRUE(server.WaitForLogLine("[/empty.txt -> 127.0.0.1]  HTTP/1.1 200 OK"));
}

TEST_F(TransferFile, ChangedFileIsSentWholeDespiteItsRange)
{
    RunningServer server(httpd::test::TestSettings(root.Path()));
    // The new text has 21 bytes and a new time, so both halves of the tag change.
    root.WriteFile("a.txt", "a newer, shorter text");
    // The client's part belongs to the old version: its If-Range names that one.
    auto changed
        = SplitReply(server.Fetch("GET /a.txt HTTP/1.1\r\nRange: bytes=10-\r\nIf-Range: " + FixtureTag + "\r\n\r\n"));
    EXPECT_EQ(changed.Head.substr(0, 15), "HTTP/1.1 200 OK");
    EXPECT_EQ(changed.Body, "a newer, shorter text");
    // The reply has to name the new tag; with the old one the client would go on treating its
    // outdated part as current.
    EXPECT_EQ(changed.Head.find(FixtureTag), std::string::npos);
    // With the new version's tag the range applies.
    const std::size_t at = changed.Head.find("ETag: ") + 6;
    // The 6 skips "ETag: ", and the value runs to the end of the line with its quotes, which
    // If-Range needs.
    const std::string tag = changed.Head.substr(at, changed.Head.find("\r\n", at) - at);
    auto ranged = SplitReply(server.Fetch("GET /a.txt HTTP/1.1\r\nRange: bytes=10-\r\nIf-Range: " + tag + "\r\n\r\n"));
    EXPECT_EQ(ranged.Head.substr(0, 28), "HTTP/1.1 206 Partial Content");
    // Bytes 10 to 20 of the 21, eleven in all.
    EXPECT_EQ(ranged.Body, std::string("a newer, shorter text").substr(10));
}

TEST_F(TransferFile, ContentTypes)
{
    RunningServer server(httpd::test::TestSettings(root.Path()));
    // Plain text gets a charset only when its bytes are valid UTF-8, which an empty file also is.
    // The type comes from the extension of the last path part, so the dot in "dots.v2" does not
    // count, and unknown or absent extensions fall back to the general binary type.
    const std::pair<const char*, const char*> cases[] = {
        { "/page.html", "text/html" },
        { "/a.txt", "text/plain; charset=utf-8" },
        { "/empty.txt", "text/plain; charset=utf-8" },
        { "/latin1.txt", "text/plain" },
        { "/image.png", "image/png" },
        { "/noextension", "application/octet-stream" },
        { "/data.zzqqx", "application/octet-stream" },
        { "/dots.v2/readme", "application/octet-stream" },
    };
    for (const auto& [url, type] : cases) {
        SCOPED_TRACE(url);
        EXPECT_NE(server.Get(url).find(std::string("\r\nContent-Type: ") + type + "\r\n"), std::string::npos);
    }
}

TEST_F(TransferFile, FileOver4GiBReportsItsTrueSize)
{
    // This is 4294967396. Cut to 32 bits it would read as 100, so any narrow variable on the way
    // shows up at once in the headers.
    const std::uint64_t size = (4ull << 30) + 100;
    int file = open((root / "big.bin").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_EQ(ftruncate(file, static_cast<off_t>(size)), 0); // Sparse: takes no disk.
    // The mark lies 50 bytes past 4 GiB; everything around it reads as zeros.
    ASSERT_EQ(pwrite(file, "MARK", 4, (4ll << 30) + 50), 4);
    close(file);
    RunningServer server(httpd::test::TestSettings(root.Path()));
    std::uint16_t port = server.Port();
    // The client takes at most 1024 bytes and closes, because only the head is wanted and the body
    // would be over 4 GiB.
    std::string wholeHead = server.WhilePumping([port] {
        int client = httpd::test::ConnectLoopback(port);
        httpd::test::SendText(client, "GET /big.bin HTTP/1.1\r\n\r\n");
        char buffer[1024];
        ssize_t n = recv(client, buffer, sizeof buffer, 0);
        close(client);
        // A failed recv returns -1, which would turn into a huge length if it were not replaced by
        // 0.
        return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    });
    EXPECT_NE(wholeHead.find("\r\nContent-Length: 4294967396\r\n"), std::string::npos);
    EXPECT_NE(wholeHead.find("\r\nContent-Range: bytes 0-4294967395/4294967396\r\n"), std::string::npos);

    // The range starts 6 bytes before 4 GiB and so crosses the mark: 6 bytes below it and 100
    // above make 106.
    auto tail = SplitReply(server.Fetch("GET /big.bin HTTP/1.1\r\nRange: bytes=4294967290-\r\n\r\n"));
    EXPECT_NE(tail.Head.find("\r\nContent-Length: 106\r\n"), std::string::npos);
    EXPECT_NE(tail.Head.find("\r\nContent-Range: bytes 4294967290-4294967395/4294967396"), std::string::npos);
    // The mark is 6 + 50 = 56 bytes into this part, and 46 zeros follow it to the end.
    EXPECT_EQ(tail.Body, std::string(56, '\0') + "MARK" + std::string(46, '\0'));

    // A closed range past the 4 GiB mark gets exactly its bytes.
    auto marker = SplitReply(server.Fetch("GET /big.bin HTTP/1.1\r\nRange: bytes=4294967346-4294967349\r\n\r\n"));
    EXPECT_NE(marker.Head.find("\r\nContent-Range: bytes 4294967346-4294967349/4294967396\r\n"), std::string::npos);
    EXPECT_EQ(marker.Body, "MARK");
}

TEST_F(TransferFile, ClientClosingMidBodyIsLoggedAsInterrupted)
{
    // Far more than socket buffers usually hold, so the server is still sending when the client
    // leaves after about 1 MiB.
    const std::uint64_t size = 256ull << 20;
    int file = open((root / "large.bin").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_EQ(ftruncate(file, static_cast<off_t>(size)), 0);
    close(file);
    RunningServer server(httpd::test::TestSettings(root.Path()));
    std::uint16_t port = server.Port();
    server.WhilePumping([port] {
        int client = httpd::test::ConnectLoopback(port);
        httpd::test::SendText(client, "GET /large.bin HTTP/1.1\r\n\r\n");
        char buffer[65536];
        std::size_t received = 0;
        while (received < 1 << 20) {
            ssize_t n = recv(client, buffer, sizeof buffer, 0);
            // Zero or a negative count means the connection ended early; without the break the
            // loop would spin forever.
            if (n <= 0)
                break;
            received += static_cast<std::size_t>(n);
        }
        httpd::test::CloseWithReset(client);
        return received;
    });
    EXPECT_TRUE(server.WaitForLogLine("[/large.bin -> 127.0.0.1]  Transfer interrupted."));
    // The total is read only once the client is gone, since a transfer still running could go on
    // adding to it.
    EXPECT_TRUE(server.WaitUntilNoClients());
    // The total must show what went out before the break, neither the full file size nor nothing.
    EXPECT_LT(SessionStatistics.TotalDataSent.load(), size);
    EXPECT_GT(SessionStatistics.TotalDataSent.load(), 0u);
}

// Two transfers add to one shared total at the same time, so a lost or doubled update would show
// in the exact sum. The sum also holds only if the total starts from zero.
TEST_F(TransferFile, TwoClientsAddExactlyBothBodies)
{
    root.WriteFile("one.bin", Numbered(3'000'000));
    root.WriteFile("two.bin", Numbered(1'234'567));
    RunningServer server(httpd::test::TestSettings(root.Path()));
    std::uint16_t port = server.Port();
    auto sizes = server.WhilePumping([port] {
        std::string first, second;
        std::thread other([&] { first = httpd::test::Exchange(port, "GET /one.bin HTTP/1.1\r\n\r\n"); });
        // Starting at 34567 leaves 1234567 - 34567 = 1200000 bytes.
        second = httpd::test::Exchange(port, "GET /two.bin HTTP/1.1\r\nRange: bytes=34567-\r\n\r\n");
        // The other thread writes first, so it may not be read before this join.
        other.join();
        return std::make_pair(SplitReply(first).Body.size(), SplitReply(second).Body.size());
    });
    EXPECT_EQ(sizes.first, 3'000'000u);
    EXPECT_EQ(sizes.second, 1'200'000u);
    EXPECT_TRUE(server.WaitUntilNoClients());
    // 3000000 + 1200000: body bytes alone are counted, not the heads.
    EXPECT_EQ(SessionStatistics.TotalDataSent.load(), 4'200'000u);
}
