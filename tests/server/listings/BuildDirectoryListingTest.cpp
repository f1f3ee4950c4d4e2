// Folder listings through the running server: the exact page for a small folder
// with awkward names, the root without its parent row, and concurrent listings
// that leave nothing behind.
#include "platform/registry/Registry.h"
#include "server/text/ServerString.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WorkingFolder.h"
#include "tests/support/system/RunningServer.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <thread>

using httpd::test::RunningServer;
using httpd::test::SplitReply;
using httpd::test::TempFolder;

namespace {

// The display name the file-type view gives for an extension, which depends on
// the machine's MIME database and language.
std::string TypeTextOf(const char* extension)
{
    namespace registry = platform::registry;
    // Zeroed buffers read as empty text if a query writes nothing into them.
    char className[128] = {}, typeText[128] = {};
    // The lookup takes two steps: the extension's key gives a class name, and that class's key
    // gives the text to show. A key that does not open at either step gives an empty text.
    registry::Key* key = registry::OpenKey(registry::Hive::ClassesRoot, extension);
    if (!key)
        return "";
    registry::QueryValue(key, nullptr, className, sizeof className);
    // Closed before the variable is used again for the class's key, since the first handle would
    // otherwise be lost.
    registry::CloseKey(key);
    key = registry::OpenKey(registry::Hive::ClassesRoot, className);
    if (!key)
        return "";
    registry::QueryValue(key, nullptr, typeText, sizeof typeText);
    registry::CloseKey(key);
    return typeText;
}

// Builds one expected table row. Nothing is escaped or shortened here, so the caller passes href
// already percent-encoded and text already HTML-escaped and cut; folder only adds the bold tags,
// and the type text is given separately.
std::string Row(bool white, bool folder, const std::string& href, const std::string& text, const std::string& size,
    const std::string& type)
{
    return std::string("<tr bgcolor=\"") + (white ? "#FFFFFF" : "#F8F8F8") + "\"><td><tt>" + (folder ? "<b>" : "")
        + "<a href=\"" + href + "\">" + text + "</a>" + (folder ? "</b>" : "") + "</tt></td><td align=\"right\"><tt>"
        + size + "</tt></td><td></td><td><tt>" + type + "</tt></td></tr>\r\n";
}

int CountListingFiles(const std::string& folder)
{
    int count = 0;
    DIR* directory = opendir(folder.c_str());
    // Searching backwards from position 0 can only match at the start, so the comparison adds 1
    // for a name that begins with "lst" and 0 for any other.
    while (dirent* entry = readdir(directory))
        count += std::string(entry->d_name).rfind("lst", 0) == 0;
    closedir(directory);
    return count;
}

}

TEST(BuildDirectoryListing, ExactPage)
{
    TempFolder root("listing");
    // 50 characters in all: the row shows the first 40, so the extension is not visible, while the
    // link keeps the full name.
    const std::string longName = std::string(46, 'n') + ".txt";
    // Holds characters that the link and the visible text treat differently. The link
    // percent-encodes them, as in %26 and %23, while the text turns &, <, > and the quotes into
    // entities and leaves # and % as they are.
    const std::string awkward = "x&y<z>\"q\"#h%p s.txt";
    root.MakeFolder("list/sub");
    root.WriteFile("list/readme", "12345");
    root.WriteFile("list/notes.txt", "abc");
    root.WriteFile("list/" + longName, "long");
    root.WriteFile("list/" + awkward, "awkward");
    root.WriteFile("list/.hidden", "h");
    // A two-byte UTF-8 letter. The link encodes each byte, and as the first byte lies above ASCII
    // the name sorts last.
    root.WriteFile("list/\xC3\xA9.txt", "e");
    RunningServer server(httpd::test::TestSettings(root.Path()));

    // Asked for without the closing slash, yet the title and the links are expected to carry
    // /list/.
    auto reply = SplitReply(server.Get("/list"));
    // The type column is cut to 40 characters, like the name, so the machine's own text is cut the
    // same way before comparing.
    const std::string txt = TypeTextOf(".txt").substr(0, 40);
    // The rows follow byte order with folders among the files, so "sub" stands between "readme"
    // and the name beginning with x. The colours alternate from white at the parent row, which
    // makes each row's colour depend on its position: adding a file shifts all rows after it.
    std::string expected = std::string("<html>\r\n<head>\r\n<meta name=\"generator\" content=\"") + ServerString
        + "\">\r\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n"
          "<title>Listing of /list/</title>\r\n</head>\r\n"
          "<body>\r\n<h1>Listing of /list/</h1>\r\n"
          "<p><a href=\"/list/?zip\">Download this folder as one .zip file</a></p>\r\n"
          "<p><table border=\"0\" cellspacing=\"0\">\r\n"
          "<tr><td width=\"200\"><tt><b>File</b></tt></td><td align=\"right\"><tt><b>Size</b></tt></td>"
          "<td width=\"10\"></td><td><tt><b>Type</b></tt></td></tr>\r\n"
        + Row(true, true, "/list/..", "..", "0", "Folder")
        + Row(false, false, "/list/.hidden", ".hidden", "1", TypeTextOf(".hidden").substr(0, 40))
        + Row(true, false, "/list/" + longName, std::string(40, 'n'), "4", txt)
        + Row(false, false, "/list/notes.txt", "notes.txt", "3", txt)
        + Row(true, false, "/list/readme", "readme", "5", "") + Row(false, true, "/list/sub", "sub", "0", "Folder")
        + Row(true, false, "/list/x%26y%3Cz%3E%22q%22%23h%25p%20s.txt", "x&amp;y&lt;z&gt;&quot;q&quot;#h%p s.txt", "7",
            txt)
        + Row(false, false, "/list/%C3%A9.txt", "\xC3\xA9.txt", "1", txt) + "</table></p>\r\n<hr><i>Produced by "
        + ServerString + "</i></body>\r\n</html>\r\n";
    EXPECT_EQ(reply.Body, expected);
    // The length counts bytes, so the two-byte letter counts twice where it is shown.
    EXPECT_NE(reply.Head.find("\r\nContent-Length: " + std::to_string(expected.size()) + "\r\n"), std::string::npos);
    // An empty type text would match on both sides above and prove nothing about the type column.
    EXPECT_FALSE(txt.empty());
}

// The request sends & as it is and the other characters encoded. The title shows the decoded name
// with entities, and the links are encoded anew, so & comes back as %26.
TEST(BuildDirectoryListing, UrlIsDecodedForThePageAndEscaped)
{
    TempFolder root("listing");
    root.WriteFile("a <b>&c/file.txt", "x");
    RunningServer server(httpd::test::TestSettings(root.Path()));
    std::string body = SplitReply(server.Get("/a%20%3Cb%3E&c/")).Body;
    EXPECT_NE(body.find("<title>Listing of /a &lt;b&gt;&amp;c/</title>"), std::string::npos);
    EXPECT_NE(body.find("<a href=\"/a%20%3Cb%3E%26c/file.txt\">file.txt</a>"), std::string::npos);
    // The archive's link names the folder as the rows' links do.
    EXPECT_NE(body.find("</h1>\r\n<p><a href=\"/a%20%3Cb%3E%26c/?zip\">Download this folder as one .zip file</a></p>"
                        "\r\n<p><table"),
        std::string::npos);
    // The search includes "&c" because the page has bold tags of its own.
    EXPECT_EQ(body.find("<b>&c"), std::string::npos);
}

TEST(BuildDirectoryListing, EmptyFolderHasOnlyTheParentRow)
{
    TempFolder root("listing");
    root.MakeFolder("empty");
    RunningServer server(httpd::test::TestSettings(root.Path()));
    std::string body = SplitReply(server.Get("/empty/")).Body;
    EXPECT_NE(body.find(Row(true, true, "/empty/..", "..", "0", "Folder")), std::string::npos);
    // The second row would be the first grey one, so the absence of that colour shows that no row
    // follows the parent's.
    EXPECT_EQ(body.find("#F8F8F8"), std::string::npos);
}

TEST(BuildDirectoryListing, TheRootHasNoParentRow)
{
    TempFolder root("listing");
    root.WriteFile("a.txt", "a");
    root.MakeFolder("sub");
    // With and without a trailing separator on the root, whatever the URL says.
    for (const std::string& localRoot : { root.Path(), root.Path() + "/" }) {
        SCOPED_TRACE(localRoot);
        RunningServer server(httpd::test::TestSettings(localRoot));
        // Three ways to reach the root; the last one climbs back to it from a folder below.
        for (const char* url : { "/", "", "/sub/.." }) {
            SCOPED_TRACE(url);
            std::string whole = server.Get(url);
            std::string body = SplitReply(whole).Body;
            EXPECT_EQ(body.find(">..</a>"), std::string::npos) << whole << localRoot;
            // The first listed row is a.txt, and still white.
            const std::size_t firstRow = body.find("<tr bgcolor=");
            ASSERT_NE(firstRow, std::string::npos);
            // Takes the row from its opening tag up to its closing one, so that the checks below
            // cannot match text from a later row.
            const std::string row = body.substr(firstRow, body.find("</tr>", firstRow) - firstRow);
            EXPECT_EQ(row.find("<tr bgcolor=\"#FFFFFF\">"), 0u) << row;
            EXPECT_NE(row.find("a.txt\">a.txt</a>"), std::string::npos) << row;
        }
        // A folder below the root keeps its parent row under both spellings of the root.
        EXPECT_NE(SplitReply(server.Get("/sub/")).Body.find(Row(true, true, "/sub/..", "..", "0", "Folder")),
            std::string::npos);
    }
}

// Eight clients ask for the same folder at once. Each must get a whole page, and no file whose
// name begins with "lst" may remain in the working folder.
TEST(BuildDirectoryListing, ConcurrentListingsLeaveNoFileBehind)
{
    TempFolder root("listing");
    for (int i = 0; i < 50; ++i)
        root.WriteFile("many/file" + std::to_string(i) + ".txt", std::string(i, 'x'));
    // A working folder of its own: other test programs list folders in the shared
    // one meanwhile, and their listing files exist there for a moment.
    TempFolder working("listing-work");
    // Entered before the server starts, so that its listing files land here, where the count at
    // the end looks. Locals are destroyed in reverse order, so the server goes first, then this
    // object, then the folder itself.
    httpd::test::WorkingFolder entered(working.Path());
    ASSERT_TRUE(entered.Entered());
    RunningServer server(httpd::test::TestSettings(root.Path()));
    std::uint16_t port = server.Port();
    auto bodies = server.WhilePumping([port] {
        // All eight strings exist before the first thread starts and the vector does not grow
        // afterwards, so the references stay valid and each thread writes only its own string.
        std::vector<std::string> replies(8);
        std::vector<std::thread> clients;
        for (auto& reply : replies)
            clients.emplace_back(
                [&reply, port] { reply = httpd::test::Exchange(port, "GET /many/ HTTP/1.1\r\n\r\n"); });
        // The threads must be joined before the replies are returned, since they write into them.
        for (auto& client : clients)
            client.join();
        return replies;
    });
    // One of the file names and the closing tag together show that the page has its rows and was
    // not cut short.
    for (const std::string& reply : bodies) {
        EXPECT_NE(reply.find("file49.txt"), std::string::npos);
        EXPECT_NE(reply.find("</html>\r\n"), std::string::npos);
    }
    // A connection still at work could still have its listing file, so the count waits until no
    // client is left.
    EXPECT_TRUE(server.WaitUntilNoClients());
    EXPECT_EQ(CountListingFiles("."), 0);
}
