// Receiving under strain: the same name from two clients at once, senders that
// reset, stall or send less or more than they announced, each leaving nothing half
// written while others are served, and the temporary files a crash left, removed
// at start.
#include "platform/files/ReceivedFiles.h"
#include "tests/server/uploads/ReceiveFixture.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/system/RunningServer.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using httpd::test::ConnectLoopback;
using httpd::test::FormPart;
using httpd::test::Post;
using httpd::test::Put;
using httpd::test::ReadWholeFile;
using httpd::test::ReceiveUntilClosed;
using httpd::test::RunningServer;
using httpd::test::SendText;
using httpd::test::SplitReply;
using httpd::test::StatusLineOf;

namespace {

using Receive = httpd::test::ReceiveFixture;

}

// Plays clients that collide, break off or send too much against a running server, then looks at
// the receive folder and the log. The clients' steps are handed to WhilePumping, which gives back
// what they return, and the folder is compared by its sorted names and by the content of its
// files. Where a connection may still be winding down, the test waits until no client is left
// before it looks.
TEST_F(Receive, TheSameNameFromTwoClientsAtOnce)
{
    RunningServer server(Settings());
    const std::uint16_t port = server.Port();
    // Four different letters, so a file mixed from both senders or missing a half would show. Two
    // halves make the 200000 bytes announced.
    const std::string halves[2][2] = { { std::string(100000, 'a'), std::string(100000, 'A') },
        { std::string(100000, 'b'), std::string(100000, 'B') } };
    server.WhilePumping([&] {
        int sockets[2];
        for (int i = 0; i < 2; ++i) {
            sockets[i] = ConnectLoopback(port);
            SendText(sockets[i], "PUT /same.txt HTTP/1.1\r\nContent-Length: 200000\r\n\r\n" + halves[i][0]);
        }
        // Both are under way before either ends.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (int i = 0; i < 2; ++i)
            SendText(sockets[i], halves[i][1]);
        for (int socket : sockets) {
            EXPECT_EQ(StatusLineOf(ReceiveUntilClosed(socket)), "HTTP/1.1 201 Created");
            close(socket);
        }
        return 0;
    });
    // Sorted by byte, the space of "same (2).txt" comes before the dot of "same.txt".
    ASSERT_EQ(Inbox(), (std::vector<std::string> { "same (2).txt", "same.txt" }));
    const std::string first = ReadWholeFile(base / "inbox/same.txt");
    const std::string second = ReadWholeFile(base / "inbox/same (2).txt");
    const std::string wholeA = halves[0][0] + halves[0][1];
    const std::string wholeB = halves[1][0] + halves[1][1];
    // Either client may get the plain name, but each file must be one sender's body whole.
    EXPECT_TRUE((first == wholeA && second == wholeB) || (first == wholeB && second == wholeA));
}

TEST_F(Receive, SendersThatFailLeaveNothing)
{
    ServerSettingsRecord settings = Settings();
    settings.SocketTimeout = 1; // The stall limit is then 4 s.
    RunningServer server(settings);
    const std::uint16_t port = server.Port();
    // Stop leaves the connection open and silent, so only the server's stall limit can end it.
    // Close ends just the sending side, and the client could still read a reply.
    enum class Ending { Reset, Stop, Close };
    struct FaultCase {
        const char* Name;
        std::string Head;
        Ending How;
    };
    // The chunk size is hexadecimal: 10000 is 65536 bytes, so the 60000 sent below leave the chunk
    // unfinished.
    const std::string chunkedHead = "PUT /chunked.bin HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n10000\r\n";
    // The form announces more than 500000 bytes, but only its first 30000 and 60000 of filler are
    // sent, so it breaks off inside the file's content.
    const FaultCase cases[] = {
        { "reset mid-body", "PUT /reset.bin HTTP/1.1\r\nContent-Length: 10000000\r\n\r\n", Ending::Reset },
        { "stops sending", "PUT /stall.bin HTTP/1.1\r\nContent-Length: 10000000\r\n\r\n", Ending::Stop },
        { "sends less than announced", "PUT /short.bin HTTP/1.1\r\nContent-Length: 10000000\r\n\r\n", Ending::Close },
        { "chunked, stops sending", chunkedHead, Ending::Stop },
        { "form, reset mid-file", Post("/?send", FormPart("form.bin", std::string(500000, 'f'))).substr(0, 30000),
            Ending::Reset },
    };
    for (const FaultCase& entry : cases) {
        const std::string other = server.WhilePumping([&] {
            const int socket = ConnectLoopback(port);
            SendText(socket, entry.Head + std::string(60000, 'x'));
            // Gives the server time to get into the body, so that the fault hits a transfer under
            // way.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // Served meanwhile.
            const std::string served = httpd::test::Exchange(port, "GET /index.txt HTTP/1.1\r\n\r\n");
            if (entry.How == Ending::Reset)
                httpd::test::CloseWithReset(socket);
            else if (entry.How == Ending::Close)
                shutdown(socket, SHUT_WR);
            // Stopped or closed: the server ends the connection without a reply.
            const std::string reply = ReceiveUntilClosed(socket, std::chrono::seconds(15));
            // The wait of 15 s outlasts the stall limit of 4 s, so a silent sender sees the server
            // end the connection before its own wait runs out.
            EXPECT_EQ(reply, "") << entry.Name;
            if (entry.How != Ending::Reset)
                close(socket);
            return served;
        });
        EXPECT_EQ(SplitReply(other).Body, "served") << entry.Name;
        EXPECT_TRUE(server.WaitUntilNoClients()) << entry.Name;
        // Hidden names are listed too, so a temporary file left behind would show. The check comes
        // after the last client has gone, when a transfer can no longer be in progress.
        EXPECT_TRUE(Inbox().empty()) << entry.Name;
    }
    EXPECT_TRUE(server.WaitForLogLine("[/stall.bin -> 127.0.0.1]  Transfer interrupted."));
    EXPECT_TRUE(server.WaitForLogLine("[/reset.bin -> 127.0.0.1]  Transfer interrupted."));
    ExpectNothingElseTouched();
}

TEST_F(Receive, BytesPastTheAnnouncedLengthAreNeitherStoredNorARequest)
{
    RunningServer server(Settings());
    // The GET follows the five announced bytes in the same text, where a server that keeps reading
    // would take it for a second request.
    const std::string reply = server.Fetch(Put("/five.txt", "hello") + "GET /index.txt HTTP/1.1\r\n\r\n");
    EXPECT_EQ(StatusLineOf(reply), "HTTP/1.1 201 Created");
    // "served" is the content of index.txt, so finding it would mean the GET was answered.
    EXPECT_EQ(reply.find("served"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(base / "inbox/five.txt"), "hello");
    EXPECT_TRUE(server.WaitForLogLine("[/five.txt -> 127.0.0.1]  HTTP/1.1 201 Created"));
    // Once no client is left, a late log line for the GET can no longer be missed below.
    EXPECT_TRUE(server.WaitUntilNoClients());
    for (const std::string& line : server.LogLines())
        EXPECT_EQ(line.find("/index.txt"), std::string::npos) << line;
}

TEST_F(Receive, TemporaryFilesLeftByACrashAreRemovedAtStart)
{
    // The prefix is the server's own constant, which marks the file as its temporary one; the
    // other hidden file lacks it and must stay.
    base.WriteFile(std::string("inbox/") + platform::files::ReceivingPrefix + "00000000deadbeef", "half");
    base.WriteFile("inbox/.hidden-of-the-user", "kept");
    base.WriteFile("inbox/kept.txt", "kept");
    // Built after the files are written, because the removal happens at start.
    RunningServer server(Settings());
    EXPECT_EQ(Inbox(), (std::vector<std::string> { ".hidden-of-the-user", "kept.txt" }));
}
