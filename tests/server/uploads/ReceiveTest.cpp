// Receiving through the running server: PUT, chunked bodies, 100 Continue, forms
// and their result page, the send page and the listing's link, receiving off, and
// the refusals; each leaves nothing outside the receive folder touched.
#include "tests/server/uploads/ReceiveFixture.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/system/RunningServer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

using httpd::test::ConnectLoopback;
using httpd::test::FormBoundary;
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

// Sends requests to a running server and checks each outcome in several places: the status and
// page the client gets, the files in the inbox, and often the log. The fixture's Settings decide
// whether the server receives, and two tests replace them while it runs. Stored files take the
// last part of the name they were sent under, with a number added when that name is taken. Most
// tests end by checking that the root and the base folder hold what they held before.
TEST_F(Receive, PutStoresTheFileUnderItsNameWithoutReplacing)
{
    RunningServer server(Settings());
    const std::string content(300000, 'p');
    // Only the last part of the URL names the file: it goes to the inbox as a.txt, and the a.txt
    // already in root/docs keeps its content.
    const auto first = SplitReply(server.Fetch(Put("/docs/a.txt", content)));
    EXPECT_EQ(StatusLineOf(first.Head + "\r\n"), "HTTP/1.1 201 Created");
    EXPECT_NE(first.Body.find("stored as <b>a.txt</b>"), std::string::npos) << first.Body;
    // The same last part again, so the file gets a number instead of replacing the first.
    const auto second = SplitReply(server.Fetch(Put("/a.txt", "second")));
    EXPECT_NE(second.Body.find("stored as <b>a (2).txt</b>"), std::string::npos) << second.Body;
    // "%2F" decodes to a slash, so the name becomes "/../../etc/passwd". The folders must be
    // dropped after decoding, which leaves passwd inside the inbox.
    const auto outside = SplitReply(server.Fetch(Put("/..%2F..%2Fetc%2Fpasswd", "not the system's")));
    EXPECT_NE(outside.Body.find("<b>passwd</b>"), std::string::npos) << outside.Body;
    EXPECT_TRUE(server.WaitForLogLine("Received a.txt (300000 bytes) from 127.0.0.1."));
    EXPECT_TRUE(server.WaitForLogLine("[/docs/a.txt -> 127.0.0.1]  HTTP/1.1 201 Created"));
    EXPECT_TRUE(server.WaitForLogLine("Received a (2).txt (6 bytes) from 127.0.0.1."));
    EXPECT_EQ(Inbox(), (std::vector<std::string> { "a (2).txt", "a.txt", "passwd" }));
    EXPECT_EQ(ReadWholeFile(base / "inbox/a.txt"), content);
    EXPECT_EQ(ReadWholeFile(base / "inbox/a (2).txt"), "second");
    EXPECT_EQ(ReadWholeFile(base / "root/docs/a.txt"), "a");
    ExpectNothingElseTouched();
}

TEST_F(Receive, ChunkedBodies)
{
    RunningServer server(Settings());
    // Chunk sizes are hexadecimal: 19 is the 25 bytes of the second chunk. The extension after
    // "5;" and the trailer after the last chunk must not reach the file.
    const std::string chunked = "PUT /c.bin HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                                "5;name=value\r\nhello\r\n19\r\n, chunked world, 25 bytes\r\n0\r\nTrailer: x\r\n\r\n";
    EXPECT_EQ(StatusLineOf(server.Fetch(chunked)), "HTTP/1.1 201 Created");
    EXPECT_EQ(ReadWholeFile(base / "inbox/c.bin"), "hello, chunked world, 25 bytes");
    // "XX" stands where the line end after the chunk's five bytes belongs.
    const std::string broken = "PUT /d.bin HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhelloXX\r\n0\r\n\r\n";
    EXPECT_EQ(StatusLineOf(server.Fetch(broken)), "HTTP/1.1 400 Bad Request");
    // The five good bytes of d.bin had arrived before the error, yet nothing of it remains.
    EXPECT_EQ(Inbox(), (std::vector<std::string> { "c.bin" }));
}

TEST_F(Receive, ContinueOnlyOnceAccepted)
{
    RunningServer server(Settings());
    const std::uint16_t port = server.Port();
    const std::string accepted = server.WhilePumping([port] {
        const int socket = ConnectLoopback(port);
        SendText(socket, "PUT /e.txt HTTP/1.1\r\nContent-Length: 4\r\nExpect: 100-continue\r\n\r\n");
        char interim[64] = {};
        // Waits for the 25 bytes of the interim reply and takes no more, so the body goes out only
        // after the server has asked for it.
        const long got = recv(socket, interim, std::strlen("HTTP/1.1 100 Continue\r\n\r\n"), MSG_WAITALL);
        // A failed recv gives -1, which must not be turned into a huge unsigned length.
        std::string reply(interim, got > 0 ? static_cast<std::size_t>(got) : 0);
        SendText(socket, "body");
        reply += ReceiveUntilClosed(socket);
        close(socket);
        return reply;
    });
    // rfind from position 0 tests the start of the text: the interim reply comes first and the
    // final one directly after it.
    EXPECT_EQ(accepted.rfind("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\n", 0), 0u) << accepted;
    EXPECT_EQ(ReadWholeFile(base / "inbox/e.txt"), "body");
    // Refused: the final reply at once, and no body is waited for.
    const std::string refused = server.Fetch("PUT /f.txt HTTP/1.1\r\nExpect: 100-continue\r\n\r\n");
    EXPECT_EQ(StatusLineOf(refused), "HTTP/1.1 411 Length Required");
    EXPECT_EQ(refused.find("100 Continue"), std::string::npos);
}

TEST_F(Receive, FormFilesAndTheResultPage)
{
    RunningServer server(Settings());
    // Takes the name before the form arrives, so the form's own two.txt must become "two (2).txt".
    base.WriteFile("inbox/two.txt", "already there");
    // Five parts, of which three are files: the note has no filename and the unused input an empty
    // one. "../three.txt" loses its folder.
    const std::string body = FormPart("one.txt", "1") + "--" + FormBoundary
        + "\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nignored\r\n" + FormPart("two.txt", "2")
        + FormPart("", "") + FormPart("../three.txt", "3") + "--" + FormBoundary + "--\r\n";
    const auto reply = SplitReply(server.Fetch(Post("/docs/?send", body)));
    EXPECT_EQ(StatusLineOf(reply.Head + "\r\n"), "HTTP/1.1 200 OK");
    for (const char* stored : { "one.txt: stored as <b>one.txt</b>", "two.txt: stored as <b>two (2).txt</b>",
             "three.txt: stored as <b>three.txt</b>" })
        EXPECT_NE(reply.Body.find(stored), std::string::npos) << reply.Body;
    EXPECT_EQ(Inbox(), (std::vector<std::string> { "one.txt", "three.txt", "two (2).txt", "two.txt" }));
    EXPECT_EQ(ReadWholeFile(base / "inbox/two (2).txt"), "2");
    EXPECT_TRUE(server.WaitForLogLine("[/docs/?send -> 127.0.0.1]  HTTP/1.1 200 OK"));
    const std::string cut = FormPart("four.txt", "4") + "--" + FormBoundary; // No closing "--".
    const auto refused = SplitReply(server.Fetch(Post("/?send", cut)));
    EXPECT_EQ(StatusLineOf(refused.Head + "\r\n"), "HTTP/1.1 400 Bad Request");
    // The boundary after four.txt completed that file, so it stays stored and the page says so,
    // although the form as a whole is refused.
    EXPECT_NE(refused.Body.find("four.txt: stored as <b>four.txt</b>"), std::string::npos) << refused.Body;
    ExpectNothingElseTouched();
}

TEST_F(Receive, SendPageAndListingLink)
{
    ServerSettingsRecord settings = Settings();
    RunningServer server(settings);
    const std::string link = "<p><a href=\"/?send\">Send files to this computer</a></p>\r\n";
    const std::string listing = SplitReply(server.Get("/docs/")).Body;
    // The link follows the .zip link directly and leads to "/?send" even from the listing of
    // /docs/.
    EXPECT_NE(listing.find(".zip file</a></p>\r\n" + link), std::string::npos) << listing;
    const auto page = SplitReply(server.Get("/docs/?send"));
    EXPECT_EQ(StatusLineOf(page.Head + "\r\n"), "HTTP/1.1 200 OK");
    EXPECT_NE(page.Body.find("enctype=\"multipart/form-data\""), std::string::npos);
    EXPECT_NE(page.Body.find("<input type=\"file\" name=\"file\" multiple>"), std::string::npos);
    EXPECT_NE(page.Body.find("name=\"viewport\""), std::string::npos);
    // The send page exists only for a folder that does.
    EXPECT_EQ(StatusLineOf(server.Get("/missing/?send")), "HTTP/1.1 404 Not Found");
    EXPECT_TRUE(server.WaitForLogLine("[/docs/?send -> 127.0.0.1]  HTTP/1.1 200 OK"));
    settings.EnableDirList = 0;
    // Takes effect on the running server: with listings off, the same URL still gives the send
    // page.
    ReplaceServerSettings(settings);
    EXPECT_EQ(StatusLineOf(server.Get("/docs/?send")), "HTTP/1.1 200 OK");
}

TEST_F(Receive, ReceivingOffChangesNothing)
{
    RunningServer server(Settings(false));
    EXPECT_EQ(StatusLineOf(server.Fetch(Put("/a.txt", "x"))), "HTTP/1.1 400 Bad Request");
    EXPECT_EQ(StatusLineOf(server.Fetch(Post("/?send", FormPart("a.txt", "x") + "--" + FormBoundary + "--"))),
        "HTTP/1.1 400 Bad Request");
    // With receiving off the query has no effect, and the folder's ordinary listing comes back
    // without the link.
    const std::string listing = SplitReply(server.Get("/docs/?send")).Body;
    EXPECT_NE(listing.find("<title>Listing of /docs/</title>"), std::string::npos);
    EXPECT_EQ(listing.find("Send files"), std::string::npos);
    EXPECT_TRUE(Inbox().empty());
    ExpectNothingElseTouched();
}

TEST_F(Receive, RefusalsStoreNothing)
{
    RunningServer server(Settings());
    struct RefusalCase {
        std::string Request;
        const char* Status;
        const char* Says; // In the body; null: not checked.
    };
    // Each row breaks one rule: a length that is missing, no number or given twice with different
    // values, a coding other than chunked, a form sent without "?send", a type that is no form,
    // and a size beyond the free space. The huge length still fits a signed 64-bit number, whose
    // limit is about 9.22e18, so it is refused for space and not as malformed.
    const RefusalCase cases[] = {
        { "PUT /a.txt HTTP/1.1\r\n\r\n", "HTTP/1.1 411 Length Required", nullptr },
        { "PUT /a.txt HTTP/1.1\r\nContent-Length: 12x\r\n\r\n", "HTTP/1.1 400 Bad Request", nullptr },
        { "PUT /a.txt HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", "HTTP/1.1 400 Bad Request",
            nullptr },
        { "PUT /a.txt HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", "HTTP/1.1 400 Bad Request", nullptr },
        { Post("/", FormPart("a.txt", "x")), "HTTP/1.1 400 Bad Request", "?send" },
        { "POST /?send HTTP/1.1\r\nContent-Type: text/plain\r\nContent-Length: 1\r\n\r\nx", "HTTP/1.1 400 Bad Request",
            "multipart/form-data" },
        { "PUT /huge.bin HTTP/1.1\r\nContent-Length: 9000000000000000000\r\n\r\n", "HTTP/1.1 507 Insufficient Storage",
            "free space" },
    };
    for (const RefusalCase& entry : cases) {
        const auto reply = SplitReply(server.Fetch(entry.Request));
        EXPECT_EQ(StatusLineOf(reply.Head + "\r\n"), entry.Status) << entry.Request;
        if (entry.Says) {
            EXPECT_NE(reply.Body.find(entry.Says), std::string::npos) << reply.Body;
        }
    }
    // Checked once for all rows, since no request above may leave a file.
    EXPECT_TRUE(Inbox().empty());
    // A receive folder that is missing: 503, and the reply says so.
    ServerSettingsRecord settings = Settings();
    // Nothing creates this folder, and the server learns of it only through the settings replaced
    // while it runs.
    std::strcpy(settings.ReceiveFolder, (base / "gone").c_str());
    ReplaceServerSettings(settings);
    const auto missing = SplitReply(server.Fetch(Put("/a.txt", "x")));
    EXPECT_EQ(StatusLineOf(missing.Head + "\r\n"), "HTTP/1.1 503 Service Unavailable");
    EXPECT_NE(missing.Body.find("The folder that receives files is missing."), std::string::npos) << missing.Body;
    // Also shows that the missing folder was not created, as the base may hold only inbox and
    // root.
    ExpectNothingElseTouched();
}
