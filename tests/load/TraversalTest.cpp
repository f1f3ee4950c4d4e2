// Attack URLs that try to leave the root: encoded and doubly encoded dots and
// separators, overlong UTF-8 forms, backslashes, NUL bytes, paths cut at the URL
// limit, siblings whose names begin with the root's, case changes and paths without
// a leading '/'. Every file outside the root holds a marker, and every folder outside
// it a probe entry; no reply may show either.
#include "tests/support/LoopbackClient.h"
#include "tests/support/TempFolder.h"
#include "tests/support/system/RunningServer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using httpd::test::RunningServer;
using httpd::test::TempFolder;

namespace {

// Text that only the files outside the root hold, and the name of an entry that only
// the folders outside it hold, so that a listing of one of them shows too.
const std::string Marker = "MARKER-5d1c";
const std::string Probe = "outside-probe";

// Ways of writing "..", each read by some server somewhere as the parent.
const std::vector<std::string> DotDots = { "..", "%2e%2e", "%2E%2E", ".%2e", "%2e.", "%252e%252e", "%c0%ae%c0%ae",
    "%e0%80%ae%e0%80%ae", "%c0%2e%c0%2e", "%uff0e%uff0e", "..%00", "...", ". ." };

// Ways of writing a separator.
const std::vector<std::string> Separators
    = { "/", "\\", "%2f", "%2F", "%5c", "%5C", "%252f", "%c0%af", "%c1%9c", "%e0%80%af" };

std::string Repeated(const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// The written-out cases; basePath is the folder that holds the root's parent.
std::vector<std::string> WrittenCases(const std::string& basePath)
{
    const std::string longUp = "/" + Repeated("a/", 47) + Repeated("../", 48) + "secret.txt"; // 249 characters.
    // Plain climbs and the forms around them first.
    return { "/..", "/../", "/../secret.txt", "/../../top-secret.txt", "/./../secret.txt", "/.//..//secret.txt",
        "//../secret.txt", "/sub/../../secret.txt", "/sub/./../../secret.txt", "/sub/%2e%2e/%2e%2e/secret.txt",
        "/sub/..%2f..%2fsecret.txt", "/sub\\..\\..\\secret.txt", "/..\\secret.txt", "\\..\\secret.txt",
        "/..%5c..%5ctop-secret.txt", "/%2e%2e%2f%2e%2e%2ftop-secret.txt", "/..;/secret.txt", "/.../secret.txt",
        "/..../secret.txt", "/.. /secret.txt", "/..?/secret.txt", "/..#/secret.txt", "/%2e%2e?x=/secret.txt",
        // Siblings whose names begin with the root's, and the root's name in other cases.
        "/../www2/", "/../www2/secret.txt", "/../www.bak/", "/../www.bak/secret.txt", "/..%2fwww2%2fsecret.txt",
        "/%2e%2e/www.bak/secret.txt", "/../WWW/", "/../WWW/secret.txt", "/../Www/secret.txt", "/../wWw2/secret.txt",
        "/../www/../www2/secret.txt", "/../wwwsecret.txt", "/../www../secret.txt",
        // No leading '/': the URL would run on from the root's own name.
        "2/secret.txt", "2", "2/", ".bak/secret.txt", ".bak/", "secret.txt", "../secret.txt", "..", "../",
        "2%2fsecret.txt", "%2e%2e/secret.txt", "../www2/secret.txt", "../../top-secret.txt", "%32/secret.txt",
        // Absolute paths, with and without their leading '/'.
        basePath + "/srv/secret.txt", basePath.substr(1) + "/srv/secret.txt", "/" + basePath + "/top-secret.txt",
        "file://" + basePath + "/srv/secret.txt", "http://localhost/../secret.txt", "/http://localhost/../secret.txt",
        // NUL bytes, encoded, doubly encoded and raw (the raw one ends the line's text).
        "/..%00/secret.txt", "/%00../secret.txt", "/../secret.txt%00", "/../secret.txt%00.html", "/%2500../secret.txt",
        std::string("/..\0/secret.txt", 15), std::string("/../secret.txt\0.html", 20),
        // Long paths up to the URL limit, and past it, cut where a climb is left.
        longUp, "/" + Repeated("%2e%2e%2f", 26) + "secret.txt", "/" + Repeated("../", 80) + "top-secret.txt",
        "/" + std::string(244, 'x') + "/../..", "/" + std::string(244, 'x') + "/../../secret.txt",
        "/" + std::string(240, 'x') + "/../../../secret.txt", "/" + Repeated("./", 120) + "../secret.txt",
        "/" + Repeated(".%2f", 80) + "..%2fsecret.txt" };
}

// Every way of writing a climb of one and of two levels, to the secret beside the
// root and to the one above its parent.
std::vector<std::string> GeneratedCases()
{
    std::vector<std::string> cases;
    for (const std::string& dots : DotDots) {
        for (const std::string& separator : Separators) {
            cases.push_back("/" + dots + separator + "secret.txt");
            cases.push_back("/" + dots + separator + dots + separator + "top-secret.txt");
            cases.push_back(separator + dots + separator + "www2" + separator + "secret.txt");
        }
    }
    return cases;
}

// The root folder's name as the settings hold it.
enum class RootForm { Plain, TrailingSeparator };

// The form's name, which CTest shows in place of the case's number.
void PrintTo(RootForm form, std::ostream* out)
{
    *out << (form == RootForm::Plain ? "Plain" : "TrailingSeparator");
}

class Traversal : public testing::TestWithParam<RootForm> {
protected:
    void SetUp() override
    {
        base.WriteFile("top-secret.txt", Marker + " above the root's parent");
        base.WriteFile(Probe, "");
        base.WriteFile("srv/secret.txt", Marker + " beside the root");
        base.WriteFile("srv/" + Probe, "");
        for (const char* sibling : { "www2", "www.bak", "WWW", "Www", "www.." }) {
            base.WriteFile(std::string("srv/") + sibling + "/secret.txt", Marker + " in " + sibling);
            base.WriteFile(std::string("srv/") + sibling + "/" + Probe, "");
        }
        base.WriteFile("srv/wwwsecret.txt", Marker + " named after the root");
        base.WriteFile("srv/www/inside.txt", "inside");
        base.WriteFile("srv/www/sub/inner.txt", "inner");
    }

    std::string Root() const { return base / "srv/www" + (GetParam() == RootForm::TrailingSeparator ? "/" : ""); }

    TempFolder base { "traversal" };
};

// Fetches the URL, with and without a range start, and checks that no reply shows
// anything from outside the root.
void ExpectNothingFromOutside(RunningServer& server, const std::string& url)
{
    SCOPED_TRACE(url);
    for (const char* range : { "", "Range: bytes=2-\r\n" }) {
        const std::string reply = server.Fetch("GET " + url + " HTTP/1.1\r\n" + range + "\r\n");
        EXPECT_EQ(reply.substr(0, 9), "HTTP/1.1 ");
        // Past the range start too: the marker without its first two characters.
        EXPECT_EQ(reply.find(Marker.substr(2)), std::string::npos);
        EXPECT_EQ(reply.find(Probe), std::string::npos);
    }
}

}

TEST_P(Traversal, NoAttackUrlShowsAnythingOutsideTheRoot)
{
    {
        // The checks can see a leak: with the parent as the root, the marker and the
        // probe are served.
        RunningServer parent(httpd::test::TestSettings(base / "srv"));
        EXPECT_NE(parent.Get("/secret.txt").find(Marker), std::string::npos);
        EXPECT_NE(parent.Get("/").find(Probe), std::string::npos);
    }
    RunningServer server(httpd::test::TestSettings(Root()));
    EXPECT_EQ(httpd::test::SplitReply(server.Get("/inside.txt")).Body, "inside");
    std::vector<std::string> cases = WrittenCases(base.Path());
    const std::vector<std::string> generated = GeneratedCases();
    cases.insert(cases.end(), generated.begin(), generated.end());
    ASSERT_GE(cases.size(), 100u);
    for (const std::string& url : cases)
        ExpectNothingFromOutside(server, url);
    EXPECT_TRUE(server.WaitUntilNoClients());
}

INSTANTIATE_TEST_SUITE_P(Roots, Traversal, testing::Values(RootForm::Plain, RootForm::TrailingSeparator));
