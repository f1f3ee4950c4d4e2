// The streaming form reader: a browser's form of three files, a field and an
// unused input, fed whole, split at every place and a byte at a time; names from
// filename* and quoted filenames; and bodies that are no form.
#include "server/uploads/MultipartReader.h"
#include "server/uploads/FormHeaders.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Feeds form bodies to the streaming reader and compares the files it reports with those put in.
// The reader calls back at the start, content and end of a file, and the three callbacks share one
// Seen through the context pointer: the first adds a file, the others work on the last one, so a
// start must come before them. Feed drives the reader over a body in pieces, and
// ExpectBrowserFiles holds the one result that any way of splitting must give.
struct SeenFile {
    std::string Name;
    std::string Content;
    bool Ended = false;
};

struct Seen {
    std::vector<SeenFile> Files;
};

bool Started(void* context, const char* name, std::size_t length)
{
    static_cast<Seen*>(context)->Files.push_back({ std::string(name, length), "", false });
    return true;
}

// One file's content may come in many calls, down to a byte each, so it is appended. The explicit
// length keeps NUL bytes.
bool Content(void* context, const char* data, std::size_t length)
{
    static_cast<Seen*>(context)->Files.back().Content.append(data, length);
    return true;
}

bool Ended(void* context)
{
    static_cast<Seen*>(context)->Files.back().Ended = true;
    return true;
}

const std::string Boundary = "----WebKitFormBoundaryx7Qz";

// The last "\r\n" belongs to the boundary line that follows, not to the content. The caller adds
// the closing boundary.
std::string Part(const std::string& disposition, const std::string& content)
{
    return "--" + Boundary + "\r\nContent-Disposition: form-data; " + disposition
        + "\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n";
}

// Three files whose content holds what a boundary begins with, a text field, and
// an unused file input.
std::string BrowserForm()
{
    // The first file ends in "\r\n-", which the reader must give back as content when the real
    // "\r\n--" follows. The second is built with a length because a plain literal would end at its
    // NUL. The boundary line in the epilogue must start no new part.
    return "preamble to ignore\r\n" + Part("name=\"a\"; filename=\"one.txt\"", "first\r\n--not the boundary\r\n-")
        + Part("name=\"note\"", "a field's text") + Part("name=\"a\"; filename=\"two.bin\"", std::string("\r\0\r\n", 4))
        + Part("name=\"a\"; filename=\"\"", "") + Part("name=\"a\"; filename=\"three\"", "") + "--" + Boundary
        + "--\r\nepilogue " + "--" + Boundary + "\r\n";
}

struct FedForm {
    MultipartEnd End;
    Seen Result;
};

// Feeds the body in pieces cut at the given places.
FedForm Feed(const std::string& body, const std::vector<std::size_t>& cuts)
{
    auto reader = std::make_unique<MultipartReader>();
    StartMultipart(*reader, Boundary.c_str());
    FedForm fed { MultipartEnd::More, {} };
    // Holds a pointer to fed.Result, so fed has to stay where it is until the last feed.
    const MultipartEvents events { Started, Content, Ended, &fed.Result };
    std::size_t from = 0;
    std::vector<std::size_t> places = cuts;
    // The end of the body is the last place, so no cuts means one feed. Cuts must ascend, as to -
    // from is unsigned; a cut at 0 or at the end gives an empty piece.
    places.push_back(body.size());
    for (std::size_t to : places) {
        fed.End = FeedMultipart(*reader, body.data() + from, to - from, events);
        // A reader that has given up is not fed again. Done is no reason to leave, since the
        // epilogue still follows.
        if (fed.End == MultipartEnd::Malformed || fed.End == MultipartEnd::Stopped)
            return fed;
        from = to;
    }
    // A body can run out while the reader still wants more; that counts as malformed too.
    if (!MultipartComplete(*reader))
        fed.End = MultipartEnd::Malformed;
    return fed;
}

// A failed ASSERT leaves only this function, so the caller goes on with its next cut. The size is
// asserted before the files are indexed.
void ExpectBrowserFiles(const FedForm& fed, const std::string& where)
{
    ASSERT_EQ(fed.End, MultipartEnd::Done) << where;
    ASSERT_EQ(fed.Result.Files.size(), 3u) << where;
    EXPECT_EQ(fed.Result.Files[0].Name, "one.txt");
    EXPECT_EQ(fed.Result.Files[0].Content, "first\r\n--not the boundary\r\n-") << where;
    EXPECT_EQ(fed.Result.Files[1].Name, "two.bin");
    EXPECT_EQ(fed.Result.Files[1].Content, std::string("\r\0\r\n", 4)) << where;
    EXPECT_EQ(fed.Result.Files[2].Name, "three"); // Named but empty: still a file.
    EXPECT_EQ(fed.Result.Files[2].Content, "");
    for (const SeenFile& file : fed.Result.Files)
        EXPECT_TRUE(file.Ended) << where;
}

}

TEST(MultipartReader, FormWholeSplitAnywhereAndByteByByte)
{
    const std::string body = BrowserForm();
    ExpectBrowserFiles(Feed(body, {}), "whole");
    for (std::size_t cut = 0; cut <= body.size(); ++cut)
        ExpectBrowserFiles(Feed(body, { cut }), "cut at " + std::to_string(cut));
    std::vector<std::size_t> everyByte;
    // Starts at 1 and stops before the size, which Feed adds itself, so each piece is exactly one
    // byte.
    for (std::size_t cut = 1; cut < body.size(); ++cut)
        everyByte.push_back(cut);
    ExpectBrowserFiles(Feed(body, everyByte), "byte by byte");
}

TEST(MultipartReader, FileNames)
{
    struct NameCase {
        const char* Disposition;
        std::string Name;
    };
    // A filename* in UTF-8 wins over filename in either order and is fully percent-decoded, its
    // language tag dropped. In a charset such as ISO-8859-1 it is passed over and filename is
    // used. A semicolon inside quotes ends no parameter.
    const NameCase cases[] = {
        { "name=\"f\"; filename=\"a%22b%0D%0Ac.txt\"", "a\"b\r\nc.txt" },
        { "name=\"f\"; filename=\"100%25 a\\\\b.txt\"", "100%25 a\\\\b.txt" }, // Only %22 %0D %0A; '\' is no escape.
        { "name=\"f\"; filename=\"x.txt\"; filename*=UTF-8''%E5%86%99%E7%9C%9F.jpg", "\xE5\x86\x99\xE7\x9C\x9F.jpg" },
        { "name=\"f\"; filename*=utf-8'ja'%E5%86%99.jpg; filename=\"x.txt\"", "\xE5\x86\x99.jpg" },
        { "name=\"f\"; filename*=ISO-8859-1''caf%E9.txt; filename=\"cafe.txt\"", "cafe.txt" },
        { "name=\"f\";filename=plain.txt", "plain.txt" },
        { "name=\"a;b\"; filename=\"semi;colon.txt\"", "semi;colon.txt" },
    };
    for (const NameCase& entry : cases) {
        const std::string body = Part(entry.Disposition, "x") + "--" + Boundary + "--";
        const FedForm fed = Feed(body, {});
        ASSERT_EQ(fed.End, MultipartEnd::Done) << entry.Disposition;
        ASSERT_EQ(fed.Result.Files.size(), 1u) << entry.Disposition;
        EXPECT_EQ(fed.Result.Files[0].Name, entry.Name) << entry.Disposition;
    }
}

TEST(MultipartReader, BodiesThatAreNoForm)
{
    // The 8 characters of "X-Long: " come on top of a full PartLineCapacity, so the line cannot
    // fit.
    const std::string longLine = "X-Long: " + std::string(PartLineCapacity, 'x');
    const std::string bodies[] = {
        "no boundary at all", Part("name=\"a\"; filename=\"a\"", "cut off before the end"),
        "--" + Boundary + "\r\n" + longLine + "\r\n\r\nx\r\n--" + Boundary + "--", "--" + Boundary + "-x\r\n\r\n",
        "--" + Boundary + "junk\r\n\r\n",
        "--" + Boundary + " --", // The closing "--" comes right after the boundary.
    };
    for (const std::string& body : bodies)
        EXPECT_EQ(Feed(body, {}).End, MultipartEnd::Malformed) << body.substr(0, 60);
}

TEST(MultipartReader, Boundaries)
{
    char boundary[BoundaryCapacity];
    EXPECT_TRUE(ReadFormBoundary("multipart/form-data; boundary=abc", boundary, sizeof boundary));
    EXPECT_STREQ(boundary, "abc");
    EXPECT_TRUE(ReadFormBoundary("Multipart/Form-Data;charset=utf-8; boundary=\"a b:c\"", boundary, sizeof boundary));
    EXPECT_STREQ(boundary, "a b:c");
    EXPECT_FALSE(ReadFormBoundary("multipart/mixed; boundary=abc", boundary, sizeof boundary));
    EXPECT_FALSE(ReadFormBoundary("multipart/form-data", boundary, sizeof boundary));
    EXPECT_FALSE(ReadFormBoundary("multipart/form-data; boundary=", boundary, sizeof boundary));
    EXPECT_FALSE(ReadFormBoundary("multipart/form-data; boundary=a\rb", boundary, sizeof boundary));
    // 71 characters are refused and 70, below, accepted: the buffer must hold 70 and a terminator.
    EXPECT_FALSE(
        ReadFormBoundary(("multipart/form-data; boundary=" + std::string(71, 'b')).c_str(), boundary, sizeof boundary));
    EXPECT_TRUE(
        ReadFormBoundary(("multipart/form-data; boundary=" + std::string(70, 'b')).c_str(), boundary, sizeof boundary));
}
