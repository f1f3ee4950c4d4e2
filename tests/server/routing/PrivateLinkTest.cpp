// The private link through the running server: without the key every URL gets the
// same 404 bytes and nothing of the folder; with it (in either case, percent-encoded
// or not) files, ranges, HEAD, 304, listings whose links carry the key, and
// archives; the log, standard output and the client list never show the key; and
// an address that keeps guessing is refused while the link's holders are served.
#include "platform/ui/Controls.h"
#include "resources/ResourceIds.h"
#include "server/routing/LinkGuesses.h"
#include "settings/ServerSettings.h"
#include "tests/support/CapturedStandardOutput.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/TempFolder.h"
#include "tests/support/system/RunningServer.h"
#include "tests/support/ui/EventPump.h"
#include "tests/support/ui/UserInput.h"
#include "tests/support/ui/WindowQueries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using httpd::test::HeaderOf;
using httpd::test::RunningServer;
using httpd::test::SplitReply;
using httpd::test::StatusLineOf;
using httpd::test::TempFolder;
namespace gui = httpd::test::gui;

namespace {

// Has to stay in lower case: ShowsKey lowers the text it searches but not the key.
constexpr const char* Key = "k7m3p9qz2a";
const std::string Photo = "PHOTOBYTES-0123456789";

std::string Lower(std::string text)
{
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The text with every %XX decoded, as a reader of the log might decode it.
std::string Decoded(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '%' needs two hex digits after it; one too near the end, as in "%6", or before other
        // letters is copied as it stands.
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1]))
            && std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            // Skips the two digits, and the loop's own step skips the '%'. Decoded output is not
            // looked at again, so "%256b" gives "%6b" and not "k".
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Whether the key stands in the text in any case, plain or percent-encoded.
bool ShowsKey(const std::string& text)
{
    // Decoding has to come before lowering: "%4B" becomes 'K' and then 'k'. The other way round
    // the 'K' would appear after the lowering and be missed.
    return Lower(Decoded(text)).find(Key) != std::string::npos;
}

// The served root is the www folder, and secret.txt lies beside it, so a URL that climbs out of
// the root would find something to give away. Each file has its own recognisable text, which lets
// a test tell which one leaked.
class PrivateLink : public testing::Test {
protected:
    void SetUp() override
    {
        base.WriteFile("www/photos/a.txt", Photo);
        base.WriteFile("www/photos/trip/b.txt", "bbb");
        base.WriteFile("www/notes.txt", "NOTESBYTES");
        base.WriteFile("secret.txt", "SECRETBYTES");
        root = base / "www";
        // The limits belong to the whole process and not to a server, so they are set before each
        // test and again after it; otherwise a test's lower limit would carry over into the next.
        SetGuessLimits(MissesAllowed, GuessRefusal);
    }
    void TearDown() override { SetGuessLimits(MissesAllowed, GuessRefusal); }

    ServerSettingsRecord Settings()
    {
        ServerSettingsRecord settings = httpd::test::TestSettings(root);
        settings.PrivateLink = 1;
        std::strcpy(settings.LinkKey, Key);
        return settings;
    }

    // A GET of the URL from the source address, with more head lines when given.
    std::string GetFrom(RunningServer& server, const char* source, const std::string& url, const std::string& more = "")
    {
        const std::uint16_t port = server.Port();
        const std::string request = "GET " + url + " HTTP/1.1\r\nHost: localhost\r\n" + more + "\r\n";
        // The lambda takes copies, so the request text and port do not depend on this function's
        // locals. Each source used is a loopback address, which lets one machine act as several
        // clients.
        return server.WhilePumping([=] { return httpd::test::ExchangeFrom(source, port, request); });
    }

    TempFolder base { "private" };
    std::string root;
};

}

// The replies are compared byte for byte with that for a plain missing URL, since any difference,
// even in a header, would tell a guesser that a folder, a file or part of the key exists.
TEST_F(PrivateLink, WithoutTheKeyEveryUrlGetsTheSameNotFoundBytesAndNothingOfTheFolder)
{
    // More misses than the guessing limit allows: here they are all to get the 404.
    SetGuessLimits(1000, GuessRefusal);
    RunningServer server(Settings());
    const std::string plain404 = server.Get("/no-such-thing");
    ASSERT_EQ(StatusLineOf(plain404), "HTTP/1.1 404 Not Found");
    const std::string key = Key;
    // Near misses of the key: the last letter changed, and the last letter left out. Neither may
    // be answered differently from a wild guess.
    const std::string oneLetterChanged = "/k7m3p9qz2b/", cutByOne = "/k7m3p9qz2/";
    // The key counts only as the complete first part of the path. Here it is longer, preceded by a
    // letter, in a later part, in the query, followed by an encoded null or behind a double slash,
    // and none of these opens the folder.
    const std::string urls[] = { "/", "/photos/", "/photos/?zip", "/?send", "/photos/a.txt", "/notes.txt",
        oneLetterChanged, oneLetterChanged + "photos/a.txt", cutByOne, cutByOne + "photos/a.txt",
        "/" + key + "x/photos/a.txt", "/x" + key + "/photos/a.txt", "/photos/" + key + "/", "/photos/" + key + "/a.txt",
        "/?" + key, "/photos/a.txt?" + key, "/" + key + "%00/", "/" + key + "%00", "//" + key + "/photos/a.txt",
        "/../secret.txt", "", "/a%00.txt", "/%2e%2e/" };
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        const std::string reply = server.Get(url);
        EXPECT_EQ(reply, plain404);
        // The reply already equals plain404, so this checks that the common 404 text itself names
        // nothing from the folder.
        for (const char* shared : { "PHOTOBYTES", "NOTESBYTES", "SECRETBYTES", "a.txt", "notes", "trip", "Listing" })
            EXPECT_EQ(reply.find(shared), std::string::npos) << shared;
    }
    const std::string head = server.Fetch("HEAD /photos/ HTTP/1.1\r\n\r\n");
    // The head of the GET reply, then the blank line that SplitReply takes off, and no body.
    EXPECT_EQ(head, SplitReply(plain404).Head + "\r\n\r\n");
    // Below the key, the root's own rules hold: nothing leads outside it.
    EXPECT_EQ(StatusLineOf(server.Get("/" + key + "/../secret.txt")), "HTTP/1.1 403 Forbidden");
}

TEST_F(PrivateLink, WithTheKeyInAnyCaseOrEncodingEverythingWorksAsAtTheRoot)
{
    RunningServer server(Settings());
    const std::string key = Key;
    // The third prefix decodes to "k7m3P9qz2a": %6B is 'k', %39 is '9' and %61 is 'a'. It mixes
    // encoding with upper case, so the key has to be compared after decoding and without regard to
    // case.
    for (const std::string& prefix : { "/" + key, std::string("/K7M3P9QZ2A"), std::string("/%6B7m3P%39qz2%61") }) {
        SCOPED_TRACE(prefix);
        const httpd::test::Reply whole = SplitReply(server.Get(prefix + "/photos/a.txt"));
        EXPECT_EQ(StatusLineOf(whole.Head), "HTTP/1.1 200 OK");
        EXPECT_EQ(whole.Body, Photo);
        const std::string range = server.Fetch("GET " + prefix + "/photos/a.txt HTTP/1.1\r\nRange: bytes=2-6\r\n\r\n");
        EXPECT_EQ(StatusLineOf(range), "HTTP/1.1 206 Partial Content");
        // Bytes 2 to 6 inclusive are five bytes, "OTOBY".
        EXPECT_EQ(SplitReply(range).Body, Photo.substr(2, 5));
        const std::string head = server.Fetch("HEAD " + prefix + "/photos/a.txt HTTP/1.1\r\n\r\n");
        EXPECT_EQ(StatusLineOf(head), "HTTP/1.1 200 OK");
        EXPECT_EQ(SplitReply(head).Body, "");
        // The tag is taken from the live reply because this fixture does not fix the file's time.
        const std::string tag = HeaderOf(whole.Head, "ETag");
        ASSERT_FALSE(tag.empty());
        const std::string again
            = server.Fetch("GET " + prefix + "/photos/a.txt HTTP/1.1\r\nIf-None-Match: " + tag + "\r\n\r\n");
        EXPECT_EQ(StatusLineOf(again), "HTTP/1.1 304 Not Modified");
        const httpd::test::Reply archive = SplitReply(server.Get(prefix + "/photos/?zip"));
        EXPECT_EQ(StatusLineOf(archive.Head), "HTTP/1.1 200 OK");
        EXPECT_NE(archive.Body.find("trip/b.txt"), std::string::npos);
        // The text can be found as it is only while the archive stores its files uncompressed.
        EXPECT_NE(archive.Body.find(Photo), std::string::npos);
    }
    // The key alone is its folder without the '/': the browser is sent there.
    for (const std::string& bare : { "/" + key, std::string("/K7M3P9QZ2A") }) {
        const std::string reply = server.Get(bare);
        EXPECT_EQ(StatusLineOf(reply), "HTTP/1.1 301 Moved Permanently");
        // The address has the key as it is set, in lower case, even when the browser asked in
        // upper case.
        EXPECT_EQ(HeaderOf(SplitReply(reply).Head, "Location"), "/" + key + "/");
    }
}

TEST_F(PrivateLink, EveryLinkOfAListingCarriesTheKeyAndTheHeadingDoesNot)
{
    RunningServer server(Settings());
    for (const std::string folder : { "/", "/photos/", "/photos/trip/" }) {
        SCOPED_TRACE(folder);
        // Asked for in upper case, so that a link copied from the request instead of built from
        // the set key would fail the comparisons below.
        const httpd::test::Reply listing = SplitReply(server.Get("/K7M3P9QZ2A" + folder));
        ASSERT_EQ(StatusLineOf(listing.Head), "HTTP/1.1 200 OK");
        // Keeps a browser from passing on this page's address, and the key in it, when a link is
        // followed.
        EXPECT_EQ(HeaderOf(listing.Head, "Referrer-Policy"), "no-referrer");
        EXPECT_NE(listing.Body.find("<h1>Listing of " + folder + "</h1>"), std::string::npos);
        std::vector<std::string> hrefs;
        for (std::size_t at = listing.Body.find("href=\""); at != std::string::npos;
             at = listing.Body.find("href=\"", at + 1)) {
            // The 6 skips href=" and the link ends at the next quote. The search then goes on from
            // one character past the last find, so the loop ends after the last link.
            const std::size_t start = at + 6;
            hrefs.push_back(listing.Body.substr(start, listing.Body.find('"', start) - start));
        }
        // The archive link and at least one entry; without this a listing with no links would pass
        // the loop below unchecked.
        ASSERT_GE(hrefs.size(), 2u);
        EXPECT_EQ(hrefs[0], "/" + std::string(Key) + folder + "?zip");
        for (const std::string& href : hrefs) {
            // rfind from position 0 can match only at the start, so this asks whether the link
            // begins with the key and the folder.
            EXPECT_EQ(href.rfind("/" + std::string(Key) + folder, 0), 0u) << href;
            // Each link opens: a file, a folder, or ".." back up, all under the key.
            const std::string status = StatusLineOf(server.Get(href));
            EXPECT_EQ(status, "HTTP/1.1 200 OK") << href;
        }
    }
}

// Receiving sits behind the key too: a PUT or a form without it gets the plain 404
// and stores nothing; with it (in either case) the files land, and the listing's
// send line carries the key.
TEST_F(PrivateLink, ReceivingTakesFilesOnlyUnderTheKey)
{
    // The receive folder lies outside the served root, so what arrives there does not turn up in
    // the listings.
    base.MakeFolder("inbox");
    ServerSettingsRecord settings = Settings();
    settings.EnableReceive = 1;
    std::strcpy(settings.ReceiveFolder, (base / "inbox").c_str());
    RunningServer server(settings);
    const std::string boundary = "x7boundary";
    const auto put = [](const std::string& url) { return "PUT " + url + " HTTP/1.1\r\nContent-Length: 4\r\n\r\nbody"; };
    const auto form = [&](const std::string& url) {
        // Each boundary in the body has two dashes before it and the last one two more behind it.
        // The Content-Length is taken from the finished body, so changing the text here needs no
        // recount.
        const std::string body = "--" + boundary
            + "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"f.txt\"\r\n\r\n" + "form\r\n--" + boundary
            + "--\r\n";
        return "POST " + url + " HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=" + boundary
            + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    const std::string notFound = server.Fetch("GET / HTTP/1.1\r\n\r\n");
    ASSERT_EQ(StatusLineOf(notFound), "HTTP/1.1 404 Not Found");
    // The third request has the right key but in the second part of the path, where it does not
    // count. Both ways of sending are tried, as each could be let through by itself.
    for (const std::string& request : { put("/a.txt"), put("/k7m3p9qz2b/a.txt"), put("/photos/k7m3p9qz2a/a.txt"),
             form("/?send"), form("/k7m3p9qz2/?send") }) {
        SCOPED_TRACE(request.substr(0, request.find('\r')));
        // The whole reply has to match, so a refused upload does not even reveal that receiving is
        // switched on.
        EXPECT_EQ(server.Fetch(request), notFound);
    }
    // The replies alone would not show a file that was stored before the refusal.
    EXPECT_TRUE(std::filesystem::is_empty(base / "inbox"));

    const std::string key = Key;
    std::string upperKey = key;
    std::transform(upperKey.begin(), upperKey.end(), upperKey.begin(), [](unsigned char c) { return std::toupper(c); });
    EXPECT_EQ(StatusLineOf(server.Fetch(put("/" + key + "/a.txt"))), "HTTP/1.1 201 Created");
    EXPECT_EQ(StatusLineOf(server.Fetch(put("/" + upperKey + "/b.txt"))), "HTTP/1.1 201 Created");
    EXPECT_EQ(StatusLineOf(server.Fetch(form("/" + key + "/?send"))), "HTTP/1.1 200 OK");
    // A file named like the key is stored so, and the log still never shows the key.
    EXPECT_EQ(StatusLineOf(server.Fetch(put("/" + key + "/" + upperKey + ".txt"))), "HTTP/1.1 201 Created");
    for (const std::string& name :
        { std::string("a.txt"), std::string("b.txt"), std::string("f.txt"), upperKey + ".txt" })
        EXPECT_TRUE(std::filesystem::exists(base / ("inbox/" + name))) << name;
    // The key is masked in the file name too, though the file on disk keeps its full name, as the
    // loop above checks.
    EXPECT_TRUE(server.WaitForLogLine("Received <link>.txt (4 bytes) from 127.0.0.1."));
    for (const std::string& line : server.LogLines())
        EXPECT_FALSE(ShowsKey(line)) << line;
    const std::string listing = SplitReply(server.Get("/" + key + "/")).Body;
    EXPECT_NE(listing.find("<a href=\"/" + key + "/?send\">Send files to this computer</a>"), std::string::npos);
}

TEST_F(PrivateLink, LogStandardOutputAndClientListNeverShowTheKey)
{
    // Starts before the server, so that what it prints while starting is captured as well.
    httpd::test::CapturedStandardOutput output;
    RunningServer server(Settings());
    const std::string key = Key;
    // The key appears plain, in upper case, partly encoded ("%6b%37" is "k7"), in later parts of
    // the path, twice in one URL and after 600 other letters. Masking only the first part of the
    // path would let several of these through.
    const std::string urls[] = { "/" + key + "/photos/a.txt", "/K7M3P9QZ2A/photos/", "/%6b%37M3P9QZ2A/photos/?zip",
        "/" + key, "/photos/" + key + "/x", "/x/" + std::string("%4B7M3P9QZ2A"), "/" + key + "/missing-" + key,
        "/" + key + "/" + std::string(600, 'n') + key };
    for (const std::string& url : urls)
        (void)server.Get(url);
    // A request line held open, so that the client list shows it alone.
    ASSERT_TRUE(server.WaitUntilNoClients());
    const int held = httpd::test::ConnectLoopback(server.Port());
    ASSERT_GE(held, 0);
    // One line without the blank line that ends a head, so the server keeps waiting and the client
    // stays in the list.
    ASSERT_TRUE(httpd::test::SendText(held, "GET /K7m3p9qz2A/photos/a.txt?" + key + " HTTP/1.1\r\n"));
    ASSERT_TRUE(gui::PumpUntil(
        [&] { return platform::ui::ListGetCount(server.Window(), IdClientList) > 0; }, std::chrono::seconds(5)));
    gui::SelectListEntry(server.Window(), IdClientList, 0);
    ASSERT_TRUE(gui::PumpUntil(
        [&] { return !gui::ControlText(server.Window(), IdRequestLine).empty(); }, std::chrono::seconds(5)));
    // The query is masked like the path, and the rest of the line stays readable.
    EXPECT_EQ(gui::ControlText(server.Window(), IdRequestLine), "GET /<link>/photos/a.txt?<link> HTTP/1.1");
    close(held);
    ASSERT_TRUE(server.WaitUntilNoClients());
    ASSERT_TRUE(server.WaitForLogLine("[/<link>/photos/a.txt -> 127.0.0.1]  HTTP/1.1 200 OK"));
    EXPECT_TRUE(server.WaitForLogLine("[/<link>/photos/?zip -> 127.0.0.1]  HTTP/1.1 200 OK"));
    for (const std::string& line : server.LogLines())
        EXPECT_FALSE(ShowsKey(line)) << line;
    output.Restore();
    std::size_t requestLines = 0;
    for (const std::string& line : output.Lines()) {
        EXPECT_FALSE(ShowsKey(line)) << line;
        // The comparison adds 1 for each line that holds the mask.
        requestLines += line.find("<link>") != std::string::npos;
    }
    // Shows that the requests were really printed; with no output at all the check for the key
    // would pass without meaning anything.
    EXPECT_GE(requestLines, std::size(urls));
}

// The refusal applies to one address and only to its requests without the key. The order matters:
// the request with the key from the refused address comes after the refused ones, since using the
// key ends a refusal and would spoil the counts before it.
TEST_F(PrivateLink, TwentyMissesFromAnAddressThenItIsRefusedWithoutTheKeyAndServedWithIt)
{
    RunningServer server(Settings());
    const std::string withKey = "/" + std::string(Key) + "/notes.txt";
    for (int i = 1; i <= 20; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(
            StatusLineOf(GetFrom(server, "127.0.0.2", "/guess-" + std::to_string(i) + "/")), "HTTP/1.1 404 Not Found");
        // Another address with the key is served throughout.
        EXPECT_EQ(StatusLineOf(GetFrom(server, "127.0.0.3", withKey)), "HTTP/1.1 200 OK");
    }
    // Twenty misses are allowed, so number 21 is the first refused. Three more show that the
    // refusal lasts and is not a single reply.
    for (int i = 21; i <= 24; ++i) {
        SCOPED_TRACE(i);
        const httpd::test::Reply refused
            = SplitReply(GetFrom(server, "127.0.0.2", "/guess-" + std::to_string(i) + "/"));
        EXPECT_EQ(StatusLineOf(refused.Head), "HTTP/1.1 503 Service Unavailable");
        EXPECT_EQ(HeaderOf(refused.Head, "Retry-After"), "60");
        // The refusal must not repeat the URL that was asked for.
        EXPECT_EQ(refused.Body.find("guess"), std::string::npos);
    }
    // What a browser asks for by itself still gets the 404; the key is still served.
    EXPECT_EQ(StatusLineOf(GetFrom(server, "127.0.0.2", "/favicon.ico")), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(StatusLineOf(GetFrom(server, "127.0.0.2", withKey)), "HTTP/1.1 200 OK");
    // Single misses from two other addresses still get the 404, so the count is kept by address
    // and not for the server as a whole.
    EXPECT_EQ(StatusLineOf(GetFrom(server, "127.0.0.3", "/a-miss/")), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(StatusLineOf(GetFrom(server, "127.0.0.4", "/a-miss/")), "HTTP/1.1 404 Not Found");
    // The lines are read once and without waiting, so the connections have to be finished first.
    ASSERT_TRUE(server.WaitUntilNoClients());
    const std::string said = "Requests without the link from 127.0.0.2 are refused for a minute.";
    const std::vector<std::string> lines = server.LogLines();
    // Four requests were refused but the line stands once: it marks the start of a refusal, so a
    // persistent guesser cannot fill the log.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), said), 1);
}

TEST_F(PrivateLink, RefusalEndsAfterItsTimeAndCountsAgainFromNothing)
{
    // A refusal of 1.5 s in place of a minute, so that the test sees it end.
    SetGuessLimits(3, 1500);
    RunningServer server(Settings());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(StatusLineOf(GetFrom(server, "127.0.0.2", "/miss/")), "HTTP/1.1 404 Not Found");
    const std::string refused = GetFrom(server, "127.0.0.2", "/miss/");
    EXPECT_EQ(StatusLineOf(refused), "HTTP/1.1 503 Service Unavailable");
    // The 1.5 s are rounded up to whole seconds; 1 would invite the client back while it is still
    // refused.
    EXPECT_EQ(HeaderOf(SplitReply(refused).Head, "Retry-After"), "2");
    // 1.6 s, just past the refusal of 1.5 s.
    usleep(1600 * 1000);
    // Three full misses are allowed again. If the earlier ones still counted, the first of these
    // would already be refused.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(StatusLineOf(GetFrom(server, "127.0.0.2", "/miss/")), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(StatusLineOf(GetFrom(server, "127.0.0.2", "/miss/")), "HTTP/1.1 503 Service Unavailable");
}

TEST_F(PrivateLink, TheLinksHoldersAndBrowsersOwnRequestsAreNeverCounted)
{
    // With a limit of 3, a fourth counted miss brings a 503, so a few requests are enough to show
    // what is counted.
    SetGuessLimits(3, GuessRefusal);
    RunningServer server(Settings());
    const std::string withKey = "/" + std::string(Key) + "/";
    // An address that sent the key, and then mistypes or follows stale links.
    EXPECT_EQ(StatusLineOf(GetFrom(server, "127.0.0.5", withKey)), "HTTP/1.1 200 OK");
    // Ten misses are well over the limit, and they pass only because the address used the key just
    // before.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(StatusLineOf(GetFrom(server, "127.0.0.5", "/stale/")), "HTTP/1.1 404 Not Found");
    // An address whose browser asks for its icons again and again.
    for (const char* icon : { "/favicon.ico", "/apple-touch-icon.png", "/apple-touch-icon-precomposed.png",
             "/apple-touch-icon-120x120.png", "/favicon.ico", "/apple-touch-icon.png" })
        EXPECT_EQ(StatusLineOf(GetFrom(server, "127.0.0.6", icon)), "HTTP/1.1 404 Not Found") << icon;
    // Six icon requests came before this one. Had they been counted, the refusal would have begun
    // at the fourth.
    EXPECT_EQ(StatusLineOf(GetFrom(server, "127.0.0.6", "/first-miss/")), "HTTP/1.1 404 Not Found");
    // Look-alikes of the icons are guesses like any other.
    for (const char* lookAlike : { "/favicon.ico/", "/apple-touch-icon/x.png" })
        EXPECT_EQ(StatusLineOf(GetFrom(server, "127.0.0.7", lookAlike)), "HTTP/1.1 404 Not Found");
    // The two look-alikes and this one make the three allowed misses, so the next is refused. If
    // the look-alikes had been taken for icons, that next request would be only the second miss
    // and get a 404.
    EXPECT_EQ(StatusLineOf(GetFrom(server, "127.0.0.7", "/third/")), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(StatusLineOf(GetFrom(server, "127.0.0.7", "/fourth/")), "HTTP/1.1 503 Service Unavailable");
}
