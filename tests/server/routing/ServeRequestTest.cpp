// Resolution through the running server: what each URL gets against a fixture
// root, with a secret beside the root and a sibling whose name begins with the
// root's, and the replies' log lines.
#include "server/text/ServerString.h"
#include "settings/ServerSettings.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/TempFolder.h"
#include "tests/support/system/RunningServer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <unistd.h>

using httpd::test::RunningServer;
using httpd::test::SplitReply;
using httpd::test::StatusLineOf;
using httpd::test::TempFolder;

namespace {

// Every test gets a fresh folder tree from SetUp and starts its own server on it. Settings()
// points the server at the www folder inside base, so whatever lies directly in base is outside
// the shared root. A test that needs other settings changes the returned record before it starts
// the server.
class ServeRequest : public testing::Test {
protected:
    void SetUp() override
    {
        // The three files outside the root all hold text that begins with SECRET, so one search of
        // a reply finds a leak from any of them.
        base.WriteFile("secret.txt", "SECRET");
        base.WriteFile("www2/secret.txt", "SECRET2");
        // This folder differs from the root in case only, and its a.txt has a namesake inside the
        // root: a root comparison that ignored case would let /../WWW/a.txt through.
        base.WriteFile("WWW/a.txt", "SECRET3");
        base.WriteFile("www/index.html", "<p>root index</p>");
        base.WriteFile("www/a.txt", std::string(1000, 'a'));
        base.WriteFile("www/docs/index.html", "docs index");
        base.WriteFile("www/list/one.txt", "1");
        base.WriteFile("www/my file.txt", "spaced");
        base.WriteFile("www/r\xC3\xA9sum\xC3\xA9.pdf", "%PDF");
        // Creating inner.txt makes index.html a folder. The default name then exists but cannot be
        // sent as a file, which is the 500 that /odd/ expects.
        base.WriteFile("www/odd/index.html/inner.txt", "a default file that is a folder");
        base.WriteFile("missing.html", "<h1>gone</h1>");
        root = base / "www";
    }

    ServerSettingsRecord Settings() { return httpd::test::TestSettings(root); }

    TempFolder base { "serve" };
    std::string root;
};

}

TEST_F(ServeRequest, UrlTable)
{
    RunningServer server(Settings());
    struct UrlCase {
        const char* Url;
        const char* Status;
        const char* Body; // Null: not checked.
    };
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
        // The search covers the head as well as the body, and it runs for each row, including
        // those whose body is not compared.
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
    // The log keeps the escapes: %20 and %00 appear as the client sent them, not as the bytes they
    // stand for.
    EXPECT_TRUE(server.WaitForLogLine("[/../secret.txt -> 127.0.0.1]  HTTP/1.1 403 Forbidden"));
    EXPECT_TRUE(server.WaitForLogLine("[/no%20such.txt -> 127.0.0.1]  HTTP/1.1 404 Not Found"));
    EXPECT_TRUE(server.WaitForLogLine("[/a%00.txt -> 127.0.0.1]  HTTP/1.1 400 Bad Request"));
    // Without a GET line there is no URL to name.
    server.Fetch("POST / HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(server.WaitForLogLine("[127.0.0.1]  HTTP/1.1 400 Bad Request"));
}

TEST_F(ServeRequest, ErrorReplyBytes)
{
    RunningServer server(Settings());
    // The length is that of the body below: 16 bytes of opening tags, 22 of status line and 19 of
    // closing tags make 57. HEAD must announce the same 57 although no body follows.
    const std::string head = std::string("HTTP/1.1 404 Not Found\r\nServer: ") + ServerString
        + "\r\nContent-Length: 57\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n";
    EXPECT_EQ(server.Get("/missing.txt"), head + "<html><body><h1>HTTP/1.1 404 Not Found</h1></body></html>");
    // HEAD gets the same head and no body.
    EXPECT_EQ(server.Fetch("HEAD /missing.txt HTTP/1.1\r\n\r\n"), head);
    EXPECT_TRUE(server.WaitForLogLine("[/missing.txt -> 127.0.0.1]  HTTP/1.1 404 Not Found"));
}

TEST_F(ServeRequest, FolderWithoutDefaultFile)
{
    ServerSettingsRecord settings = Settings();
    settings.EnableDirList = 0;
    {
        // The inner block ends this server before the next one starts with the changed settings.
        RunningServer server(settings);
        EXPECT_EQ(StatusLineOf(server.Get("/list/")), "HTTP/1.1 403 Forbidden");
    }
    settings.EnableDirList = 7; // Any non-zero value turns listings on.
    RunningServer server(settings);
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
    // The document lies beside the root, not in it: this setting is a path in the file system and
    // is not resolved like a URL.
    std::strcpy(settings.Error404Document, (base / "missing.html").c_str());
    RunningServer server(settings);
    auto reply = SplitReply(server.Get("/nothing"));
    EXPECT_EQ(StatusLineOf(reply.Head), "HTTP/1.1 404 Not Found");
    EXPECT_NE(reply.Head.find("Content-Type: text/html\r\n"), std::string::npos);
    EXPECT_EQ(reply.Body, "<h1>gone</h1>");
    // The document is sent whole with its 404, whatever the range; it has no
    // validators of its own.
    auto ranged = SplitReply(server.Fetch("GET /nothing HTTP/1.1\r\nRange: bytes=4-\r\n\r\n"));
    // Had the range been applied, the reply would be a 206 with "gone</h1>", the bytes from offset
    // 4 on.
    EXPECT_EQ(StatusLineOf(ranged.Head), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(ranged.Body, "<h1>gone</h1>");
    EXPECT_EQ(ranged.Head.find("ETag"), std::string::npos);
    EXPECT_EQ(ranged.Head.find("Accept-Ranges"), std::string::npos);
    EXPECT_TRUE(server.WaitForLogLine("[/nothing -> 127.0.0.1]  HTTP/1.1 404 Not Found"));
}

TEST_F(ServeRequest, ListingsTakeRangesAndHead)
{
    RunningServer server(Settings());
    auto whole = SplitReply(server.Get("/list/"));
    auto ranged = SplitReply(server.Fetch("GET /list/ HTTP/1.1\r\nRange: bytes=6-13\r\n\r\n"));
    EXPECT_EQ(StatusLineOf(ranged.Head), "HTTP/1.1 206 Partial Content");
    // Both ends of a byte range are inclusive, so 6-13 is 13 - 6 + 1 = 8 bytes. The comparison
    // needs both requests to produce the same listing, so nothing may change the folder in
    // between.
    EXPECT_EQ(ranged.Body, whole.Body.substr(6, 8));
    EXPECT_NE(whole.Head.find("Accept-Ranges: bytes\r\n"), std::string::npos);
    // A listing has no validators: it changes with the folder.
    EXPECT_EQ(whole.Head.find("ETag"), std::string::npos);
    EXPECT_EQ(whole.Head.find("Last-Modified"), std::string::npos);
    auto head = SplitReply(server.Fetch("HEAD /list/ HTTP/1.1\r\n\r\n"));
    EXPECT_EQ(head.Head, whole.Head);
    EXPECT_EQ(head.Body, "");
}

TEST_F(ServeRequest, LongPathsUpToTheSystemLimit)
{
    // Three folders of 80 three-byte letters each: 1,923 bytes of path below the
    // root, 5,748 bytes of URL once encoded.
    std::string letters;
    for (int i = 0; i < 80; ++i)
        letters += "\xE6\x97\xA5";
    // Each folder name is 80 * 3 = 240 bytes and the file name 244, below the 255 bytes that
    // common file systems allow for one name. More letters per name would make the file impossible
    // to create.
    const std::string relative = letters + "/" + letters + "/" + letters + "/" + letters + ".txt";
    base.WriteFile("www/" + relative, "deep");
    std::string encoded;
    // The byte must be unsigned: as a negative char, 0xE6 would print as FFFFFFE6 and overrun the
    // escape, and isalnum is not defined for negative values other than EOF.
    for (unsigned char c : relative) {
        // Room for '%', two hex digits and the terminator, as in %E6.
        char escape[4];
        std::snprintf(escape, sizeof escape, "%%%02X", c);
        encoded += c == '/' || c == '.' || std::isalnum(c) ? std::string(1, static_cast<char>(c)) : escape;
    }
    RunningServer server(Settings());
    EXPECT_EQ(SplitReply(server.Get("/" + encoded)).Body, "deep");
    // A path longer than the system takes: 414, logged with a shortened URL.
    const std::string tooLong = "/" + std::string(4100, 'x');
    EXPECT_EQ(StatusLineOf(server.Get(tooLong)), "HTTP/1.1 414 URI Too Long");
    // The 512 characters kept in the log include the leading '/', so 511 of the x's are left
    // before the dots.
    EXPECT_TRUE(server.WaitForLogLine("[" + tooLong.substr(0, 512) + "... -> 127.0.0.1]  HTTP/1.1 414 URI Too Long"));
    // A request line longer than a head line may be.
    EXPECT_EQ(StatusLineOf(server.Get("/" + std::string(9000, 'y'))), "HTTP/1.1 414 URI Too Long");
}

TEST_F(ServeRequest, EmptyRootServesNothing)
{
    ServerSettingsRecord settings = Settings();
    settings.LocalRoot[0] = '\0';
    RunningServer server(settings);
    // The URL is itself the absolute path of an existing file. Put behind an empty root it would
    // name that very file, so an unset root has to be refused before any path is built from it.
    EXPECT_EQ(StatusLineOf(server.Get(base / "secret.txt")), "HTTP/1.1 403 Forbidden");
    EXPECT_EQ(StatusLineOf(server.Get("/")), "HTTP/1.1 403 Forbidden");
}

TEST_F(ServeRequest, ListingThatCannotBeWrittenGets500)
{
    RunningServer server(Settings());
    char previous[4096];
    // The current directory belongs to the whole process, which the server shares with the test.
    // It is saved here because both the removal of the folder and later tests depend on getting
    // back.
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    {
        // A current directory that no longer exists takes no listing file.
        TempFolder gone("gone");
        ASSERT_EQ(chdir(gone.Path().c_str()), 0);
        ASSERT_EQ(rmdir(gone.Path().c_str()), 0);
        // EXPECT rather than ASSERT: a wrong status must not leave the test before the current
        // directory is restored.
        EXPECT_EQ(StatusLineOf(server.Get("/list/")), "HTTP/1.1 500 Internal Server Error");
        ASSERT_EQ(chdir(previous), 0);
    }
    EXPECT_TRUE(server.WaitForLogLine("[/list/ -> 127.0.0.1]  HTTP/1.1 500 Internal Server Error"));
}
