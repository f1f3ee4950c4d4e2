// File replies through the running server: exact heads, content types, a file over
// 4 GiB, a client that goes away mid-body, and the byte counts of two clients.
#include "server/ServerString.h"
#include "server/SessionStatistics.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/TempFolder.h"
#include "tests/support/system/RunningServer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using httpd::test::RunningServer;
using httpd::test::SplitReply;
using httpd::test::TempFolder;

namespace {

// Each byte is the last digit of its offset, so offset 123 holds '3', and a body shifted by
// anything but a multiple of ten differs from the expected text.
std::string Numbered(std::size_t size)
{
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>('0' + i % 10);
    return text;
}

// The whole head is built as one string, so the tests that compare with it pin the order of the
// headers as well as their values. It stops after "Connection: close" without a line break,
// because the Head it is compared with comes without the blank line that ends it.
std::string ExpectedHead(const std::string& status, const std::string& length, const std::string& type,
    const std::string& range)
{
    return status + "\r\nServer: " + ServerString + "\r\nContent-Length: " + length + "\r\nContent-Type: " + type
        + "\r\nContent-Range: bytes " + range + "\r\nConnection: close";
}

class TransferFile : public testing::Test {
protected:
    void SetUp() override
    {
        root.WriteFile("a.txt", Numbered(1000));
        root.WriteFile("empty.txt", "");
        root.WriteFile("page.html", "<html></html>");
        root.WriteFile("image.png", "\x89PNG");
        root.WriteFile("noextension", "raw");
        root.WriteFile("data.zzqqx", "unknown");
        // The only dot is in the folder's name, so a type looked up from the last dot of the whole
        // path would take "v2/readme" for an extension.
        root.WriteFile("dots.v2/readme", "dot in the folder only");
    }
    // The fixture is built anew for each test, so files that one test adds are not there for the
    // next. A server declared in a test body is destroyed before this folder.
    TempFolder root { "transfer" };
};

}

TEST_F(TransferFile, ExactHeads)
{
    RunningServer server(httpd::test::TestSettings(root.Path()));
    auto whole = SplitReply(server.Get("/a.txt"));
    EXPECT_EQ(whole.Head, ExpectedHead("HTTP/1.1 200 OK", "1000", "text/plain", "0-999/1000"));
    EXPECT_EQ(whole.Body, Numbered(1000));

    auto partial = SplitReply(server.Fetch("GET /a.txt HTTP/1.1\r\nRange: bytes=100-\r\n\r\n"));
    EXPECT_EQ(partial.Head, ExpectedHead("HTTP/1.1 206 Partial Content", "900", "text/plain", "100-999/1000"));
    EXPECT_EQ(partial.Body, Numbered(1000).substr(100));

    // A range that starts exactly at the file's size is answered with 206 and no body, not with an
    // error. The last byte is still size - 1, so the range reads 1000-999.
    auto atEnd = SplitReply(server.Fetch("GET /a.txt HTTP/1.1\r\nRange: bytes=1000-\r\n\r\n"));
    EXPECT_EQ(atEnd.Head, ExpectedHead("HTTP/1.1 206 Partial Content", "0", "text/plain", "1000-999/1000"));

    auto empty = SplitReply(server.Get("/empty.txt"));
    // The last byte is size - 1 here too, which gives -1 for an empty file: "0-" followed by
    // "-1/0".
    EXPECT_EQ(empty.Head, ExpectedHead("HTTP/1.1 200 OK", "0", "text/plain", "0--1/0"));
    EXPECT_EQ(empty.Body, "");
    EXPECT_TRUE(server.WaitForLogLine("[/a.txt -> 127.0.0.1]  HTTP/1.1 206 Partial Content"));
    EXPECT_TRUE(server.WaitForLogLine("[/empty.txt -> 127.0.0.1]  HTTP/1.1 200 OK"));
}

TEST_F(TransferFile, ContentTypes)
{
    RunningServer server(httpd::test::TestSettings(root.Path()));
    const std::pair<const char*, const char*> cases[] = {
        { "/page.html", "text/html" },
        { "/a.txt", "text/plain" },
        { "/image.png", "image/png" },
        { "/noextension", "application/octet-stream" },
        { "/data.zzqqx", "application/octet-stream" },
        { "/dots.v2/readme", "application/octet-stream" },
    };
    for (const auto& [url, type] : cases) {
        SCOPED_TRACE(url);
        // The line breaks on both sides make this match the full value, so a type with a charset
        // added would fail.
        EXPECT_NE(server.Get(url).find(std::string("\r\nContent-Type: ") + type + "\r\n"), std::string::npos);
    }
}

TEST_F(TransferFile, FileOver4GiBReportsItsTrueSize)
{
    // 4294967296 + 100 = 4294967396; a size cut to 32 bits would come out as 100.
    const std::uint64_t size = (4ull << 30) + 100;
    int file = open((root / "big.bin").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    // This also catches a failed open, since ftruncate on descriptor -1 fails.
    ASSERT_EQ(ftruncate(file, static_cast<off_t>(size)), 0); // Sparse: takes no disk.
    close(file);
    RunningServer server(httpd::test::TestSettings(root.Path()));
    std::uint16_t port = server.Port();
    std::string wholeHead = server.WhilePumping([port] {
        int client = httpd::test::ConnectLoopback(port);
        httpd::test::SendText(client, "GET /big.bin HTTP/1.1\r\n\r\n");
        // One recv of up to 1024 bytes is enough for the head; the client then closes instead of
        // taking 4 GiB.
        char buffer[1024];
        ssize_t n = recv(client, buffer, sizeof buffer, 0);
        close(client);
        return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    });
    EXPECT_NE(wholeHead.find("\r\nContent-Length: 4294967396\r\n"), std::string::npos);
    EXPECT_NE(wholeHead.find("\r\nContent-Range: bytes 0-4294967395/4294967396\r\n"), std::string::npos);

    // The start is 6 bytes below 4 GiB, so the 106 bytes sent (4294967396 - 4294967290) cross that
    // border.
    auto tail = SplitReply(server.Fetch("GET /big.bin HTTP/1.1\r\nRange: bytes=4294967290-\r\n\r\n"));
    EXPECT_NE(tail.Head.find("\r\nContent-Length: 106\r\n"), std::string::npos);
    EXPECT_NE(tail.Head.find("\r\nContent-Range: bytes 4294967290-4294967395/4294967396"), std::string::npos);
    // The holes of a sparse file read as zero bytes.
    EXPECT_EQ(tail.Body, std::string(106, '\0'));
}

TEST_F(TransferFile, ClientClosingMidBodyIsLoggedAsInterrupted)
{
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
        // Reading 1 MiB of the 256 first makes sure that the body is under way when the connection
        // is cut.
        while (received < 1 << 20) {
            ssize_t n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            received += static_cast<std::size_t>(n);
        }
        // A reset, so the server's next send fails at once.
        linger abort { 1, 0 };
        setsockopt(client, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        close(client);
        return received;
    });
    EXPECT_TRUE(server.WaitForLogLine("[/large.bin -> 127.0.0.1]  Transfer interrupted."));
    // The counter is read only once the client is gone, so it no longer grows between the two
    // checks.
    EXPECT_TRUE(server.WaitUntilNoClients());
    EXPECT_LT(SessionStatistics.TotalDataSent.load(), size);
    EXPECT_GT(SessionStatistics.TotalDataSent.load(), 0u);
}

TEST_F(TransferFile, TwoClientsAddExactlyBothBodies)
{
    root.WriteFile("one.bin", Numbered(3'000'000));
    root.WriteFile("two.bin", Numbered(1'234'567));
    RunningServer server(httpd::test::TestSettings(root.Path()));
    std::uint16_t port = server.Port();
    auto sizes = server.WhilePumping([port] {
        std::string first, second;
        std::thread other([&] { first = httpd::test::Exchange(port, "GET /one.bin HTTP/1.1\r\n\r\n"); });
        // 1,234,567 - 34,567 leaves 1,200,000 bytes to send.
        second = httpd::test::Exchange(port, "GET /two.bin HTTP/1.1\r\nRange: bytes=34567-\r\n\r\n");
        // The other thread writes first, so it must have ended before first is read.
        other.join();
        return std::make_pair(SplitReply(first).Body.size(), SplitReply(second).Body.size());
    });
    EXPECT_EQ(sizes.first, 3'000'000u);
    EXPECT_EQ(sizes.second, 1'200'000u);
    EXPECT_TRUE(server.WaitUntilNoClients());
    // 3,000,000 + 1,200,000: bodies alone count, not heads, and an update lost between the two
    // transfers would make the sum too small.
    EXPECT_EQ(SessionStatistics.TotalDataSent.load(), 4'200'000u);
}
