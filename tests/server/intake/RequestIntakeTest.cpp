// The head intake over a socket pair: what each head gives (URL, range start, or
// the 400 and 502 replies), the line reader's limits and its time-out.
#include "server/intake/RequestIntake.h"
#include "server/intake/ReadRequestLine.h"
#include "server/intake/Request.h"
#include "server/replies/SendIntakeFault.h"
#include "server/session/ConnectionRecord.h"
#include "server/text/ServerString.h"
#include "settings/ServerSettings.h"
#include "tests/support/LoopbackClient.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

enum class Outcome { Taken, Reply400, Reply414, Reply502 };

void SetSocketTimeout(std::uint16_t seconds)
{
    ServerSettingsRecord settings = ReadServerSettings();
    settings.SocketTimeout = seconds;
    ReplaceServerSettings(settings);
}

struct IntakeOutcome {
    bool Taken;
    Request TakenRequest;
    std::string RequestLine;
    std::string Reply; // What the client received.
};

// Feeds the head to the intake through a socket pair; the client side is closed
// for writing afterwards unless keepOpen is set.
IntakeOutcome RunIntake(
    const std::string& head, bool keepOpen = false, HeadReading reading = HeadReading::WholeWhenArrived)
{
    int pair[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    // Every head here fits the pair's buffer, so it is all there before the intake runs.
    httpd::test::SendText(pair[0], head);
    if (!keepOpen)
        shutdown(pair[0], SHUT_WR);
    auto* record = new ConnectionRecord();
    record->Socket = pair[1];
    IntakeOutcome outcome {};
    // As the connection thread does: a head not taken gets its error reply.
    const HeadOutcome taken = TakeRequest(record, outcome.TakenRequest, reading);
    outcome.Taken = taken == HeadOutcome::Taken;
    if (!outcome.Taken)
        SendIntakeFault(record, outcome.TakenRequest, taken);
    outcome.RequestLine = CopyRequestLine(record).data();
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

std::string ErrorReply(const std::string& status, bool withBody = true)
{
    const std::string page = "<html><body><h1>" + status + "</h1></body></html>";
    return status + "\r\nServer: " + ServerString + "\r\nContent-Length: " + std::to_string(page.size())
        + "\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n" + (withBody ? page : "");
}

struct HeadCase {
    const char* Name;
    std::string Head;
    Outcome Expected;
    RequestMethod Method;
    const char* RequestUrl; // Null: not checked.
    const char* RequestLine;
};

const std::string LongLine = "GET /" + std::string(295, 'x') + "\r\n";

const HeadCase HeadCases[] = {
    { "plain", "GET / HTTP/1.1\r\nHost: h\r\n\r\n", Outcome::Taken, RequestMethod::Get, "/", "GET / HTTP/1.1" },
    { "lower-case get", "get /a.txt HTTP/1.1\r\n\r\n", Outcome::Taken, RequestMethod::Get, "/a.txt",
        "get /a.txt HTTP/1.1" },
    { "HEAD", "HEAD /a.txt HTTP/1.1\r\n\r\n", Outcome::Taken, RequestMethod::Head, "/a.txt", "HEAD /a.txt HTTP/1.1" },
    { "lower-case head", "head /x?y HTTP/1.0\r\n\r\n", Outcome::Taken, RequestMethod::Head, "/x",
        "head /x?y HTTP/1.0" },
    { "tab after GET", "GET\t/a HTTP/1.1\r\n\r\n", Outcome::Reply400, RequestMethod::None, "", "" },
    { "POST", "POST / HTTP/1.1\r\n\r\n", Outcome::Reply400, RequestMethod::None, "", "" },
    { "HEADER is no method", "HEADER / HTTP/1.1\r\n\r\n", Outcome::Reply400, RequestMethod::None, "", "" },
    { "only an empty line", "\r\n", Outcome::Reply400, RequestMethod::None, "", "" },
    { "space cuts the url", "GET /a b.txt HTTP/1.1\r\n\r\n", Outcome::Taken, RequestMethod::Get, "/a",
        "GET /a b.txt HTTP/1.1" },
    { "query cuts the url", "GET /x?y=1 HTTP/1.1\r\n\r\n", Outcome::Taken, RequestMethod::Get, "/x",
        "GET /x?y=1 HTTP/1.1" },
    { "nothing decoded", "GET /%41.txt HTTP/1.1\r\n\r\n", Outcome::Taken, RequestMethod::Get, "/%41.txt",
        "GET /%41.txt HTTP/1.1" },
    { "GET and a space", "GET \r\n\r\n", Outcome::Taken, RequestMethod::Get, "", "GET " },
    { "later method line counts", "GET /first HTTP/1.1\r\nHEAD /second HTTP/1.1\r\n\r\n", Outcome::Taken,
        RequestMethod::Head, "/second", "HEAD /second HTTP/1.1" },
    { "300-character line is whole", LongLine + "\r\n", Outcome::Taken, RequestMethod::Get, nullptr, nullptr },
    { "bare line feeds", "GET /x HTTP/1.1\nHost: h\n\n", Outcome::Taken, RequestMethod::Get, "/x", "GET /x HTTP/1.1" },
    { "CR then junk", "GET /x\rjunk\n\n", Outcome::Taken, RequestMethod::Get, "/x", "GET /x" },
    { "line beginning with CR ends the head", "GET /a HTTP/1.1\r\n\rjunk\nGET /b\r\n\r\n", Outcome::Taken,
        RequestMethod::Get, "/a", "GET /a HTTP/1.1" },
    { "NUL ends the text", std::string("GET /a\0b HTTP/1.1\r\n\r\n", 21), Outcome::Taken, RequestMethod::Get, "/a",
        "GET /a" },
    { "peer closes mid-head", "GET /x HTTP/1.1\r\nHost:", Outcome::Reply502, RequestMethod::Get, "/x",
        "GET /x HTTP/1.1" },
    { "peer closes before any byte", "", Outcome::Reply502, RequestMethod::None, "", "" },
};

std::string StatusOf(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Reply400:
        return "HTTP/1.1 400 Bad Request";
    case Outcome::Reply414:
        return "HTTP/1.1 414 URI Too Long";
    case Outcome::Reply502:
        return "HTTP/1.1 502 Timed Out";
    case Outcome::Taken:
        break;
    }
    return "";
}

}

TEST(RequestIntake, HeadTable)
{
    SetSocketTimeout(15);
    // Each head is read whole and a line at a time, with the same results.
    for (const HeadReading reading : { HeadReading::WholeWhenArrived, HeadReading::ByLines })
        for (const HeadCase& head : HeadCases) {
            SCOPED_TRACE(std::string(head.Name) + (reading == HeadReading::ByLines ? ", by lines" : ", whole"));
            IntakeOutcome outcome = RunIntake(head.Head, false, reading);
            EXPECT_EQ(outcome.Taken, head.Expected == Outcome::Taken);
            EXPECT_EQ(outcome.TakenRequest.Method, head.Method);
            if (head.Expected != Outcome::Taken) {
                EXPECT_EQ(outcome.Reply, ErrorReply(StatusOf(head.Expected)));
            }
            if (head.RequestUrl) {
                EXPECT_STREQ(outcome.TakenRequest.RequestUrl, head.RequestUrl);
                EXPECT_EQ(outcome.RequestLine, head.RequestLine);
            }
        }
}

TEST(RequestIntake, RangeAndConditionLines)
{
    SetSocketTimeout(15);
    for (const HeadReading reading : { HeadReading::WholeWhenArrived, HeadReading::ByLines }) {
        IntakeOutcome outcome
            = RunIntake("Range: bytes=1-2\r\nGET /r HTTP/1.1\r\nIf-Range: \"t\"  \r\n"
                        "If-None-Match: \"a\"\r\nIf-None-Match: W/\"b\"\r\n"
                        "If-Modified-Since:Sun, 06 Nov 1994 08:49:37 GMT\r\nRANGE:\tbytes=-5 \r\n\r\n",
                false, reading);
        ASSERT_TRUE(outcome.Taken);
        const Request& request = outcome.TakenRequest;
        EXPECT_EQ(request.Range.Form, RangeForm::Suffix);
        EXPECT_EQ(request.Range.Last, 5u);
        EXPECT_TRUE(request.HasIfRange);
        EXPECT_STREQ(request.IfRange, "\"t\"");
        EXPECT_TRUE(request.HasIfNoneMatch);
        EXPECT_STREQ(request.IfNoneMatch, "\"a\",W/\"b\"");
        EXPECT_TRUE(request.HasIfModifiedSince);
        EXPECT_EQ(request.IfModifiedSince, 784111777);
    }
}

TEST(RequestIntake, HeadLineLimits)
{
    SetSocketTimeout(15);
    // A method line of exactly 8 KiB is whole; its URL is kept for mapping, and the
    // record keeps the line's start for the panel.
    const std::string longestUrl = "/" + std::string(8192 - 4 - 1, 'u');
    IntakeOutcome longest = RunIntake("GET " + longestUrl + "\r\n\r\n");
    ASSERT_TRUE(longest.Taken);
    EXPECT_EQ(longest.TakenRequest.RequestUrl, longestUrl);
    EXPECT_EQ(longest.RequestLine, ("GET " + longestUrl).substr(0, 255));

    // One byte more is too long for a GET or HEAD line: 414, never the file that
    // its first part names.
    IntakeOutcome tooLong = RunIntake("GET " + longestUrl + "v\r\n\r\n");
    EXPECT_FALSE(tooLong.Taken);
    EXPECT_EQ(tooLong.Reply, ErrorReply("HTTP/1.1 414 URI Too Long"));
    IntakeOutcome headTooLong = RunIntake("HEAD /" + std::string(9000, 'u') + " HTTP/1.1\r\n\r\n");
    EXPECT_EQ(headTooLong.Reply, ErrorReply("HTTP/1.1 414 URI Too Long", false));
    // A later line that fits replaces the long one.
    EXPECT_TRUE(RunIntake("GET /" + std::string(9000, 'u') + "\r\nGET /short\r\n\r\n").Taken);

    // Other long lines are cut and the next line is still read.
    IntakeOutcome longHeader
        = RunIntake("GET /r HTTP/1.1\r\nCookie: " + std::string(20000, 'c') + "\r\n" + "Range: bytes=3-\r\n\r\n");
    ASSERT_TRUE(longHeader.Taken);
    EXPECT_EQ(longHeader.TakenRequest.Range.Form, RangeForm::From);
    EXPECT_EQ(longHeader.TakenRequest.Range.First, 3u);
}

TEST(RequestIntake, LongRequestLineIsCutForThePanelAtACharacterStart)
{
    SetSocketTimeout(15);
    // 251 ASCII bytes, then three-byte letters: byte 255 falls inside one.
    const std::string line = "GET /" + std::string(247, 'a') + "\xE6\x97\xA5\xE6\x97\xA5 HTTP/1.1";
    IntakeOutcome outcome = RunIntake(line + "\r\n\r\n");
    ASSERT_TRUE(outcome.Taken);
    EXPECT_EQ(outcome.RequestLine, line.substr(0, 255));
    EXPECT_EQ(outcome.RequestLine.size(), 255u);
    const std::string cut = "GET /" + std::string(248, 'a') + "\xE6\x97\xA5 HTTP/1.1";
    EXPECT_EQ(RunIntake(cut + "\r\n\r\n").RequestLine, cut.substr(0, 253));
}

TEST(ReadRequestLine, LeavesWhatFollowsTheLineInTheSocket)
{
    SetSocketTimeout(15);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    httpd::test::SendText(pair[0], "abc\r\nrest");
    char line[8];
    HeadLimits limits = StartHeadLimits();
    ASSERT_EQ(ReadRequestLine(pair[1], line, sizeof line, limits), LineOutcome::Complete);
    EXPECT_STREQ(line, "abc");
    char following[5] = {};
    EXPECT_EQ(recv(pair[1], following, 4, MSG_DONTWAIT), 4);
    EXPECT_STREQ(following, "rest");
    // A line longer than the buffer is cut, and the terminator stays inside it.
    httpd::test::SendText(pair[0], "0123456789\n");
    std::memset(line, 'x', sizeof line);
    ASSERT_EQ(ReadRequestLine(pair[1], line, sizeof line, limits), LineOutcome::Complete);
    EXPECT_STREQ(line, "0123456");
    close(pair[0]);
    close(pair[1]);
}

TEST(RequestIntake, StalledHeadTimesOutAfterTheSocketTimeout)
{
    SetSocketTimeout(1);
    auto started = std::chrono::steady_clock::now();
    IntakeOutcome outcome = RunIntake("GET /x HTTP/1.1\r\n", true);
    auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_FALSE(outcome.Taken);
    EXPECT_EQ(outcome.Reply, ErrorReply("HTTP/1.1 502 Timed Out"));
    // A GET line was read, yet the stall gets the 502 reply.
    EXPECT_EQ(outcome.RequestLine, "GET /x HTTP/1.1");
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
