// The head intake over a socket pair: what each head gives (URL, range start, or
// the 400 and 502 replies), the line reader's limits and its time-out.
#include "server/ConnectionRecord.h"
#include "server/ReadRequestLine.h"
#include "server/Request.h"
#include "server/RequestIntake.h"
#include "server/ServerString.h"
#include "settings/ServerSettings.h"
#include "tests/support/LoopbackClient.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Both are negative so that they can share the Outcome column with range starts: even bytes=-5
// wraps to 4294967291, so no row expects a negative offset.
constexpr std::int64_t Reply400 = -400;
constexpr std::int64_t Reply502 = -502;

// The settings outlive a test and nothing here puts the old value back, so each test that reads
// from a socket sets its own timeout first.
void SetSocketTimeout(std::uint16_t seconds)
{
    ServerSettingsRecord settings = ReadServerSettings();
    settings.SocketTimeout = seconds;
    ReplaceServerSettings(settings);
}

// Holds copies, so it stays valid after RunIntake has deleted the record. Reply stays empty for a
// head that was taken.
struct IntakeOutcome {
    bool Taken;
    std::string RequestUrl;
    std::int64_t RangeStart;
    std::string RequestLine;
    std::string Reply; // What the client received.
};

// Feeds the head to the intake through a socket pair; the client side is closed
// for writing afterwards unless keepOpen is set.
IntakeOutcome RunIntake(const std::string& head, bool keepOpen = false)
{
    int pair[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    // One thread writes the whole head before reading any of it, so the head has to fit in the
    // socket's buffer.
    httpd::test::SendText(pair[0], head);
    // Only the sending half is shut: the intake meets the end of the stream after the last byte,
    // while the reply can still come back on the same socket.
    if (!keepOpen)
        shutdown(pair[0], SHUT_WR);
    auto* record = new ConnectionRecord();
    record->Socket = pair[1];
    Request request {};
    // 0 is a real range start, so the absence of a range needs its own value.
    request.RangeStart = NoRange;
    IntakeOutcome outcome;
    outcome.Taken = TakeRequest(record, request);
    outcome.RequestUrl = request.RequestUrl;
    outcome.RangeStart = request.RangeStart;
    outcome.RequestLine = CopyRequestLine(record).data();
    // A taken head leaves its socket open, so it is closed here. After a refusal the record must
    // already be finished, and pair[1] is not closed here: the reply is read until the stream
    // ends, for up to 5 s.
    if (outcome.Taken) {
        close(pair[1]);
    } else {
        EXPECT_TRUE(IsConnectionFinished(record));
        outcome.Reply = httpd::test::ReceiveUntilClosed(pair[0], std::chrono::seconds(5));
    }
    close(pair[0]);
    delete record;
    return outcome;
}

// Callers compare whole replies, so a header besides Server would fail them.
std::string ErrorReply(const std::string& status)
{
    return status + "\r\nServer: " + ServerString + "\r\n\r\n<html><body><h1>" + status + "</h1></body></html>";
}

struct HeadCase {
    const char* Name;
    std::string Head;
    std::int64_t Outcome; // Reply400, Reply502, or the range start (NoRange for none).
    // Null skips the checks of both the URL and the request line.
    const char* RequestUrl;
    const char* RequestLine;
};

// "GET /" and 295 more characters make 300 before the line end. It must stand above HeadCases,
// whose initializer uses it.
const std::string LongLine = "GET /" + std::string(295, 'x') + "\r\n";

// A Range line counts only with a space after the colon, and one without a number gives 0. When
// GET or Range lines repeat, the last one wins. The NUL row passes its length, 21, because a
// string built from the bare literal would stop at the NUL.
const HeadCase HeadCases[] = {
    { "plain", "GET / HTTP/1.1\r\nHost: h\r\n\r\n", NoRange, "/", "GET / HTTP/1.1" },
    { "lower-case get", "get /a.txt HTTP/1.1\r\n\r\n", NoRange, "/a.txt", "get /a.txt HTTP/1.1" },
    { "tab after GET", "GET\t/a HTTP/1.1\r\n\r\n", Reply400, "", "" },
    { "HEAD method", "HEAD / HTTP/1.1\r\n\r\n", Reply400, "", "" },
    { "only an empty line", "\r\n", Reply400, "", "" },
    { "space cuts the url", "GET /a b.txt HTTP/1.1\r\n\r\n", NoRange, "/a", "GET /a b.txt HTTP/1.1" },
    { "query cuts the url", "GET /x?y=1 HTTP/1.1\r\n\r\n", NoRange, "/x", "GET /x?y=1 HTTP/1.1" },
    { "nothing decoded", "GET /%41.txt HTTP/1.1\r\n\r\n", NoRange, "/%41.txt", "GET /%41.txt HTTP/1.1" },
    { "GET and a space", "GET \r\n\r\n", NoRange, "", "GET " },
    { "GET and two spaces", "GET  HTTP/1.1\r\n\r\n", NoRange, "", "GET  HTTP/1.1" },
    { "later GET line counts", "GET /first HTTP/1.1\r\nGET /second HTTP/1.1\r\n\r\n", NoRange, "/second",
        "GET /second HTTP/1.1" },
    { "range with end", "GET /r HTTP/1.1\r\nRange: bytes=500-999\r\n\r\n", 500, "/r", "GET /r HTTP/1.1" },
    { "range any case", "GET /r HTTP/1.1\r\nrange: BYTES=7-\r\n\r\n", 7, "/r", "GET /r HTTP/1.1" },
    { "range without space", "GET /r HTTP/1.1\r\nRange:bytes=7-\r\n\r\n", NoRange, "/r", "GET /r HTTP/1.1" },
    { "range not a number", "GET /r HTTP/1.1\r\nRange: bytes=x\r\n\r\n", 0, "/r", "GET /r HTTP/1.1" },
    { "range 4294967295", "GET /r HTTP/1.1\r\nRange: bytes=4294967295-\r\n\r\n", NoRange, "/r", "GET /r HTTP/1.1" },
    { "range above 32 bits", "GET /r HTTP/1.1\r\nRange: bytes=99999999999-\r\n\r\n", NoRange, "/r", "GET /r HTTP/1.1" },
    { "range 4294967294", "GET /r HTTP/1.1\r\nRange: bytes=4294967294-\r\n\r\n", 4294967294, "/r", "GET /r HTTP/1.1" },
    { "range negative", "GET /r HTTP/1.1\r\nRange: bytes=-5\r\n\r\n", 4294967291, "/r", "GET /r HTTP/1.1" },
    { "range minus one", "GET /r HTTP/1.1\r\nRange: bytes=-1\r\n\r\n", NoRange, "/r", "GET /r HTTP/1.1" },
    { "range blanks and plus", "GET /r HTTP/1.1\r\nRange: bytes= \t+12-\r\n\r\n", 12, "/r", "GET /r HTTP/1.1" },
    { "range before GET, later replaces", "Range: bytes=1-\r\nGET /r HTTP/1.1\r\nRange: bytes=2-\r\n\r\n", 2, "/r",
        "GET /r HTTP/1.1" },
    { "300-character line", LongLine + "\r\n", NoRange, nullptr, nullptr },
    { "bare line feeds", "GET /x HTTP/1.1\nHost: h\n\n", NoRange, "/x", "GET /x HTTP/1.1" },
    { "CR then junk", "GET /x\rjunk\n\n", NoRange, "/x", "GET /x" },
    { "line beginning with CR ends the head", "GET /a HTTP/1.1\r\n\rjunk\nGET /b\r\n\r\n", NoRange, "/a",
        "GET /a HTTP/1.1" },
    { "NUL ends the text", std::string("GET /a\0b HTTP/1.1\r\n\r\n", 21), NoRange, "/a", "GET /a" },
    { "peer closes mid-head", "GET /x HTTP/1.1\r\nHost:", Reply502, "/x", "GET /x HTTP/1.1" },
    { "peer closes before any byte", "", Reply502, "", "" },
};

}

TEST(RequestIntake, HeadTable)
{
    SetSocketTimeout(15);
    for (const HeadCase& head : HeadCases) {
        SCOPED_TRACE(head.Name);
        IntakeOutcome outcome = RunIntake(head.Head);
        if (head.Outcome == Reply400 || head.Outcome == Reply502) {
            EXPECT_FALSE(outcome.Taken);
            EXPECT_EQ(outcome.Reply,
                ErrorReply(head.Outcome == Reply400 ? "HTTP/1.1 400 Bad Request" : "HTTP/1.1 502 Timed Out"));
        } else {
            EXPECT_TRUE(outcome.Taken);
            EXPECT_EQ(outcome.RangeStart, head.Outcome);
        }
        // Refused heads are checked too: a peer that closes mid-head gets the 502 reply, yet the
        // URL /x from its GET line is kept.
        if (head.RequestUrl) {
            EXPECT_EQ(outcome.RequestUrl, head.RequestUrl);
            EXPECT_EQ(outcome.RequestLine, head.RequestLine);
        }
    }
}

TEST(RequestIntake, LongLineKeepsItsFirst255Characters)
{
    SetSocketTimeout(15);
    IntakeOutcome outcome = RunIntake(LongLine + "Range: bytes=3-\r\n\r\n");
    ASSERT_TRUE(outcome.Taken);
    // The 255 characters kept are "GET /" and 250 of the x's. The URL starts at index 4, after
    // "GET ", which leaves 255 - 4 = 251.
    EXPECT_EQ(outcome.RequestLine, LongLine.substr(0, 255));
    EXPECT_EQ(outcome.RequestUrl, LongLine.substr(4, 251));
    // The rest of the long line was dropped, and the next line still read.
    EXPECT_EQ(outcome.RangeStart, 3);
}

TEST(ReadRequestLine, LeavesWhatFollowsTheLineInTheSocket)
{
    SetSocketTimeout(15);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    httpd::test::SendText(pair[0], "abc\r\nrest");
    char line[8];
    ASSERT_TRUE(ReadRequestLine(pair[1], line, sizeof line));
    EXPECT_STREQ(line, "abc");
    char following[5] = {};
    // MSG_DONTWAIT makes this fail rather than hang if the reader took more than its own line.
    EXPECT_EQ(recv(pair[1], following, 4, MSG_DONTWAIT), 4);
    EXPECT_STREQ(following, "rest");
    // A line longer than the buffer is cut, and the terminator stays inside it.
    httpd::test::SendText(pair[0], "0123456789\n");
    // Overwrites the old text and its terminator, so a NUL found afterwards was written by the
    // second call. Of the 8 bytes, 7 hold text and the last holds the NUL.
    std::memset(line, 'x', sizeof line);
    ASSERT_TRUE(ReadRequestLine(pair[1], line, sizeof line));
    EXPECT_STREQ(line, "0123456");
    close(pair[0]);
    close(pair[1]);
}

TEST(RequestIntake, StalledHeadTimesOutAfterTheSocketTimeout)
{
    SetSocketTimeout(1);
    auto started = std::chrono::steady_clock::now();
    // The client stays open and silent, so only the time-out can end this head.
    IntakeOutcome outcome = RunIntake("GET /x HTTP/1.1\r\n", true);
    auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_FALSE(outcome.Taken);
    EXPECT_EQ(outcome.Reply, ErrorReply("HTTP/1.1 502 Timed Out"));
    // A GET line was read, yet the stall gets the 502 reply.
    EXPECT_EQ(outcome.RequestLine, "GET /x HTTP/1.1");
    // A little under the full second, to allow for timer rounding. It shows that the intake waited
    // instead of giving up at once.
    EXPECT_GE(waited, std::chrono::milliseconds(900));
}

TEST(RequestIntake, ZeroTimeoutIsAPoll)
{
    SetSocketTimeout(0);
    // The whole head is already there, so every poll finds its byte.
    EXPECT_TRUE(RunIntake("GET /x HTTP/1.1\r\n\r\n", true).Taken);
    // Nothing after the GET line: the first poll that finds no byte ends the head.
    IntakeOutcome stalled = RunIntake("GET /x HTTP/1.1\r\n", true);
    EXPECT_FALSE(stalled.Taken);
    EXPECT_EQ(stalled.Reply, ErrorReply("HTTP/1.1 502 Timed Out"));
}

TEST(ParseRangeStart, NumberForms)
{
    // Negative numbers wrap at 32 bits: -2 becomes 4294967296 - 2 = 4294967294, the largest real
    // start. From 4294967295 upwards the answer is NoRange, even for 30 digits, which no 64-bit
    // integer holds. A sign must touch its digits, so "- 5" reads as 0.
    const std::pair<const char*, std::int64_t> cases[] = {
        { "0-", 0 },
        { "", 0 },
        { "  42", 42 },
        { "+7", 7 },
        { "-0", 0 },
        { "-2", 4294967294 },
        { "00012x", 12 },
        { "4294967294", 4294967294 },
        { "4294967295", NoRange },
        { "4294967296", NoRange },
        { "123456789012345678901234567890", NoRange },
        { "- 5", 0 },
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ParseRangeStart(text), expected);
    }
}
