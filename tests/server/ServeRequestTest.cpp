// Resolution through the running server: what each URL gets against a fixture
// root, with a secret beside the root and a sibling whose name begins with the
// root's, and the replies' log lines.
#include "server/ServerString.h"
#include "settings/ServerSettings.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/TempFolder.h"
#include "tests/support/system/RunningServer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

using httpd::test::RunningServer;
using httpd::test::SplitReply;
using httpd::test::TempFolder;

namespace {

// Builds a fresh folder tree for each test. The server is started in the test body, after the
// files exist and the settings have been adjusted, and as a local it is gone before the fixture's
// members are.
class ServeRequest : public testing::Test {
protected:
    void SetUp() override
    {
        // The three files that must not be served all begin with SECRET, so one search of a reply
        // finds a leak of any of them.
        base.WriteFile("secret.txt", "SECRET");
        // The path of www2 begins with the path of www, so a root check by plain prefix, without
        // the separator, would let it through.
        base.WriteFile("www2/secret.txt", "SECRET2");
        // Differs from www/a.txt only in case, to catch a root check that ignores case. This needs
        // a file system that tells the two folders apart.
        base.WriteFile("WWW/a.txt", "SECRET3");
        base.WriteFile("www/index.html", "<p>root index</p>");
        // The range test relies on this size of exactly 1000 bytes.
        base.WriteFile("www/a.txt", std::string(1000, 'a'));
        base.WriteFile("www/docs/index.html", "docs index");
        base.WriteFile("www/list/one.txt", "1");
        base.WriteFile("www/my file.txt", "spaced");
        base.WriteFile("www/r\xC3\xA9sum\xC3\xA9.pdf", "%PDF");
        // The file inside makes index.html a folder, so the default file is found but cannot be
        // sent as one.
        base.WriteFile("www/odd/index.html/inner.txt", "a default file that is a folder");
        base.WriteFile("missing.html", "<h1>gone</h1>");
        root = base / "www";
    }

    // Returns a new record on each call, so a test can change its copy before starting a server
    // with it.
    ServerSettingsRecord Settings()
    {
        return httpd::test::TestSettings(root);
    }

    TempFolder base { "serve" };
    std::string root;
};

// Without a line end, find gives npos and the whole text is returned, so a malformed reply shows
// up in full in the failure message.
std::string StatusLineOf(const std::string& reply)
{
    return reply.substr(0, reply.find("\r\n"));
}

}

TEST_F(ServeRequest, UrlTable)
{
    RunningServer server(Settings());
    struct UrlCase {
        const char* Url;
        const char* Status;
        const char* Body; // Null: not checked.
    };
    // Escapes are decoded before the path is checked, so %2e%2e is refused just like "..", and a
    // backslash separates folders as '/' does. In /a/../../secret.txt the first ".." only returns
    // to the root and the second leaves it. The plain a.txt is refused for its missing '/',
    // although www/a.txt exists.
    const UrlCase cases[] = {
        { "/", "HTTP/1.1 200 OK", "<p>root index</p>" },
        { "", "HTTP/1.1 200 OK", "<p>root index</p>" },
        { "/docs", "HTTP/1.1 200 OK", "docs index" },
        { "/docs/", "HTTP/1.1 200 OK", "docs index" },
        { "/a.txt", "HTTP/1.1 200 OK", nullptr },
        { "/my%20file.txt", "HTTP/1.1 200 OK", "spaced" },
        { "/r%C3%A9sum%C3%A9.pdf", "HTTP/1.1 200 OK", "%PDF" },
        { "/list%2Fone.txt", "HTTP/1.1 200 OK", "1" },
        { "/../secret.txt", "HTTP/1.1 403 Forbidden", nullptr },
        { "/..\\secret.txt", "HTTP/1.1 403 Forbidden", nullptr },
        { "/a/../../secret.txt", "HTTP/1.1 403 Forbidden", nullptr },
        { "/%2e%2e/secret.txt", "HTTP/1.1 403 Forbidden", nullptr },
        { "/%2E%2E%5Csecret.txt", "HTTP/1.1 403 Forbidden", nullptr },
        { "/../www2/secret.txt", "HTTP/1.1 403 Forbidden", nullptr },
        { "/../WWW/a.txt", "HTTP/1.1 403 Forbidden", nullptr },
        { "a.txt", "HTTP/1.1 403 Forbidden", nullptr },
        { "/..", "HTTP/1.1 403 Forbidden", nullptr },
        { "/missing.txt", "HTTP/1.1 404 Not Found", nullptr },
        { "/a%00.txt", "HTTP/1.1 400 Bad Request", nullptr },
        { "/odd/", "HTTP/1.1 500 Internal Server Error", nullptr },
    };
    for (const UrlCase& entry : cases) {
        SCOPED_TRACE(entry.Url);
        std::string reply = server.Get(entry.Url);
        EXPECT_EQ(StatusLineOf(reply), entry.Status);
        // Checked for every row, so an error reply may not carry the file's text either.
        EXPECT_EQ(reply.find("SECRET"), std::string::npos);
        if (entry.Body) {
            EXPECT_EQ(SplitReply(reply).Body, entry.Body);
        }
    }
}

TEST_F(ServeRequest, ErrorRepliesAreLoggedWithTheUrlAsReceived)
{
    RunningServer server(Settings());
    server.Get("/../secret.txt");
    server.Get("/no%20such.txt");
    server.Get("/a%00.txt");
    EXPECT_TRUE(server.WaitForLogLine("[/../secret.txt -> 127.0.0.1]  HTTP/1.1 403 Forbidden"));
    // The escape %20 is expected as it was sent, not as a space.
    EXPECT_TRUE(server.WaitForLogLine("[/no%20such.txt -> 127.0.0.1]  HTTP/1.1 404 Not Found"));
    EXPECT_TRUE(server.WaitForLogLine("[/a%00.txt -> 127.0.0.1]  HTTP/1.1 400 Bad Request"));
    // Without a GET line there is no URL to name.
    server.Fetch("POST / HTTP/1.1\r\n\r\n");
    // The '[' directly before the address tells this line from the 400 logged above for /a%00.txt.
    EXPECT_TRUE(server.WaitForLogLine("[127.0.0.1]  HTTP/1.1 400 Bad Request"));
}

TEST_F(ServeRequest, ErrorReplyBytes)
{
    RunningServer server(Settings());
    EXPECT_EQ(server.Get("/missing.txt"), std::string("HTTP/1.1 404 Not Found\r\nServer: ") + ServerString
            + "\r\n\r\n<html><body><h1>HTTP/1.1 404 Not Found</h1></body></html>");
}

TEST_F(ServeRequest, FolderWithoutDefaultFile)
{
    ServerSettingsRecord settings = Settings();
    settings.EnableDirList = 0;
    {
        // The inner scope ends this server before the next one starts with the changed settings.
        RunningServer server(settings);
        EXPECT_EQ(StatusLineOf(server.Get("/list/")), "HTTP/1.1 403 Forbidden");
    }
    settings.EnableDirList = 7; // Any non-zero value turns listings on.
    RunningServer server(settings);
    // Asked for without the final '/', unlike above; the title and the log line must still show
    // /list/.
    std::string reply = server.Get("/list");
    EXPECT_EQ(StatusLineOf(reply), "HTTP/1.1 200 OK");
    EXPECT_NE(reply.find("Content-Type: text/html; charset=utf-8\r\n"), std::string::npos);
    EXPECT_NE(reply.find("<title>Listing of /list/</title>"), std::string::npos);
    // The log shows the URL with the '/' that the listing appended.
    EXPECT_TRUE(server.WaitForLogLine("[/list/ -> 127.0.0.1]  HTTP/1.1 200 OK"));
}

TEST_F(ServeRequest, NotFoundDocument)
{
    ServerSettingsRecord settings = Settings();
    // This file lies outside the root. It is named by the settings and not by a URL, so the root
    // check does not keep it from being sent.
    std::strcpy(settings.Error404Document, (base / "missing.html").c_str());
    RunningServer server(settings);
    auto reply = SplitReply(server.Get("/nothing"));
    EXPECT_EQ(StatusLineOf(reply.Head), "HTTP/1.1 404 Not Found");
    EXPECT_NE(reply.Head.find("Content-Type: text/html\r\n"), std::string::npos);
    EXPECT_EQ(reply.Body, "<h1>gone</h1>");
    // With a range start the document is sent from there, still as 404.
    auto ranged = SplitReply(server.Fetch("GET /nothing HTTP/1.1\r\nRange: bytes=4-\r\n\r\n"));
    EXPECT_EQ(StatusLineOf(ranged.Head), "HTTP/1.1 404 Not Found");
    // "<h1>" takes offsets 0 to 3, so a start of 4 begins at the g.
    EXPECT_EQ(ranged.Body, "gone</h1>");
    EXPECT_TRUE(server.WaitForLogLine("[/nothing -> 127.0.0.1]  HTTP/1.1 404 Not Found"));
}

TEST_F(ServeRequest, RangeStartBeyondTheEnd)
{
    RunningServer server(Settings());
    // The file's last byte is at offset 999. A start of 1001 is the lowest one refused, since 1000
    // is still accepted below.
    EXPECT_EQ(StatusLineOf(server.Fetch("GET /a.txt HTTP/1.1\r\nRange: bytes=1001-\r\n\r\n")),
        "HTTP/1.1 416 Range Not Satisfiable");
    EXPECT_TRUE(server.WaitForLogLine("[/a.txt -> 127.0.0.1]  HTTP/1.1 416 Range Not Satisfiable"));
    // A start equal to the size is an empty partial reply.
    auto atEnd = SplitReply(server.Fetch("GET /a.txt HTTP/1.1\r\nRange: bytes=1000-\r\n\r\n"));
    EXPECT_EQ(StatusLineOf(atEnd.Head), "HTTP/1.1 206 Partial Content");
    EXPECT_NE(atEnd.Head.find("Content-Length: 0\r\n"), std::string::npos);
    EXPECT_EQ(atEnd.Body, "");
}

TEST_F(ServeRequest, EmptyRootServesNothing)
{
    ServerSettingsRecord settings = Settings();
    settings.LocalRoot[0] = '\0';
    RunningServer server(settings);
    // The URL is the file's own absolute path: put after an empty root it would name the real
    // file, so an empty root has to refuse everything.
    EXPECT_EQ(StatusLineOf(server.Get(base / "secret.txt")), "HTTP/1.1 403 Forbidden");
    EXPECT_EQ(StatusLineOf(server.Get("/")), "HTTP/1.1 403 Forbidden");
}

TEST_F(ServeRequest, ListingThatCannotBeWrittenGets500)
{
    RunningServer server(Settings());
    char previous[4096];
    // Kept so that the directory can be restored, because later tests run in the same process.
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    {
        // A current directory that no longer exists takes no listing file.
        TempFolder gone("gone");
        // chdir acts on the whole process, which is how the change reaches the server that is
        // already running.
        ASSERT_EQ(chdir(gone.Path().c_str()), 0);
        // Linux lets a process remove its own current directory; creating a file there by relative
        // name then fails, so the request has to come before the chdir back.
        ASSERT_EQ(rmdir(gone.Path().c_str()), 0);
        EXPECT_EQ(StatusLineOf(server.Get("/list/")), "HTTP/1.1 500 Internal Server Error");
        ASSERT_EQ(chdir(previous), 0);
    }
    EXPECT_TRUE(server.WaitForLogLine("[/list/ -> 127.0.0.1]  HTTP/1.1 500 Internal Server Error"));
}
