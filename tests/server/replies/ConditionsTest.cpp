// Validators and conditional requests: If-None-Match, If-Range and
// If-Modified-Since, and the reply each combination chooses.
#include "server/intake/ClassifyHeadLine.h"
#include "server/intake/Request.h"
#include "server/replies/ChooseFileReply.h"
#include "server/replies/FileValidators.h"
#include "server/replies/StatusLineTable.h"
#include "server/session/ConnectionRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

namespace {

// 1994-11-06 08:49:37 UTC, RFC 9110's own example.
constexpr std::int64_t ExampleTime = 784111777;

// A request as the intake takes it from these head lines.
Request RequestFrom(std::initializer_list<const char*> lines)
{
    // The record is zeroed and lives for this call only; what the tests go on to use is the
    // returned Request.
    ConnectionRecord record {};
    Request request {};
    // The request line goes first and the header lines follow in the order given, which matters to
    // the rows that repeat a header.
    ClassifyHeadLine(&record, "GET /f HTTP/1.1", LineLength::Whole, request);
    for (const char* line : lines)
        ClassifyHeadLine(&record, line, LineLength::Whole, request);
    return request;
}

}

// Each comparison changes a single input by the smallest step: the nanoseconds from 5 to 6, the
// second by one, the size by one byte. Equal inputs have to give an equal tag, or a client's
// stored tag would stop matching a file that did not change.
TEST(FileValidators, TagChangesWithTimeAndSize)
{
    FileValidators base = MakeFileValidators(ExampleTime, 5, 1000);
    // The date has whole seconds only, so the 5 ns show in the tag and not here.
    EXPECT_STREQ(base.LastModified, "Sun, 06 Nov 1994 08:49:37 GMT");
    // The quotes are part of the tag itself, so it can be put into a header or compared with one
    // as it stands.
    EXPECT_EQ(base.EntityTag[0], '"');
    EXPECT_EQ(base.EntityTag[std::strlen(base.EntityTag) - 1], '"');
    EXPECT_STRNE(base.EntityTag, MakeFileValidators(ExampleTime, 6, 1000).EntityTag);
    EXPECT_STRNE(base.EntityTag, MakeFileValidators(ExampleTime + 1, 5, 1000).EntityTag);
    EXPECT_STRNE(base.EntityTag, MakeFileValidators(ExampleTime, 5, 1001).EntityTag);
    EXPECT_STREQ(base.EntityTag, MakeFileValidators(ExampleTime, 5, 1000).EntityTag);
}

// If-None-Match is compared weakly, so a W/ prefix does not prevent a match. The tag has to agree
// over its full length: "abc-1" and "abc-100" both fail against "abc-10". An item without quotes
// ends the list, which is why the tag after junk is not found.
TEST(FileValidators, IfNoneMatchLists)
{
    const char* tag = "\"abc-10\"";
    const std::pair<const char*, bool> cases[] = {
        { "\"abc-10\"", true },
        { "*", true },
        { "W/\"abc-10\"", true },
        { "\"x\", \"abc-10\"", true },
        { "\"x\",\"y\" , W/\"abc-10\"", true },
        { "\"abc-1\"", false },
        { "\"abc-100\"", false },
        { "abc-10", false },
        { "\"x\", junk, \"abc-10\"", false },
        { "", false },
    };
    for (const auto& [value, matches] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(IfNoneMatchMatches(value, tag), matches);
    }
}

// A range may be joined to bytes the client already has, so this comparison is strict where
// If-None-Match is lenient. The weak form of the right tag fails, and so does the right moment
// written in the older weekday-and-dashes date format. A date one second later fails too: it has
// to be equal, not merely recent enough.
TEST(FileValidators, IfRangeIsExact)
{
    FileValidators validators = MakeFileValidators(ExampleTime, 0, 1000);
    EXPECT_TRUE(IfRangeMatches(validators.EntityTag, validators));
    EXPECT_TRUE(IfRangeMatches("Sun, 06 Nov 1994 08:49:37 GMT", validators));
    EXPECT_FALSE(IfRangeMatches((std::string("W/") + validators.EntityTag).c_str(), validators));
    EXPECT_FALSE(IfRangeMatches("Sunday, 06-Nov-94 08:49:37 GMT", validators));
    EXPECT_FALSE(IfRangeMatches("Sun, 06 Nov 1994 08:49:38 GMT", validators));
    EXPECT_FALSE(IfRangeMatches("\"other\"", validators));
    EXPECT_FALSE(IfRangeMatches("", validators));
}

TEST(ChooseFileReply, ConditionsAndRanges)
{
    const FileValidators validators = MakeFileValidators(ExampleTime, 0, 1000);
    const std::string tag = validators.EntityTag;
    // The rows below keep bare pointers into these two strings, so both have to be named locals
    // that outlive the loop.
    const std::string ifRangeTag = "If-Range: " + tag;
    // The lower-case name also checks that header names are matched in any case.
    const std::string ifNoneMatchTag = "if-none-match: " + tag;
    struct ChoiceCase {
        const char* Name;
        std::initializer_list<const char*> Lines;
        Status Expected;
        std::uint64_t First, Length;
    };
    // First and Length describe the part of a 1000-byte file to send: "bytes=-5" as the last Range
    // line gives 995 and 5. When the last Range line is a list, the whole file goes out instead of
    // falling back to the earlier 10-19. If-Range is settled before the range is fitted, so an old
    // tag with "bytes=5000-" gives 200 and not 416. A matching If-None-Match gives 304 even with a
    // range, and one that fails keeps If-Modified-Since from being consulted.
    const ChoiceCase cases[] = {
        { "no condition", {}, Status::Ok, 0, 1000 },
        { "range", { "Range: bytes=10-19" }, Status::PartialContent, 10, 10 },
        { "range any case, no blank", { "range:BYTES=10-19" }, Status::PartialContent, 10, 10 },
        { "last range line counts", { "Range: bytes=10-19", "Range: bytes=-5" }, Status::PartialContent, 995, 5 },
        { "malformed last range ignored", { "Range: bytes=10-19", "Range: bytes=1-2,4-5" }, Status::Ok, 0, 1000 },
        { "unsatisfiable", { "Range: bytes=1000-" }, Status::RangeNotSatisfiable, 0, 0 },
        { "If-Range tag matches", { "Range: bytes=10-19", ifRangeTag.c_str() }, Status::PartialContent, 10, 10 },
        { "If-Range date matches", { "Range: bytes=10-19", "If-Range: Sun, 06 Nov 1994 08:49:37 GMT" },
            Status::PartialContent, 10, 10 },
        { "If-Range old tag", { "Range: bytes=10-19", "If-Range: \"old\"" }, Status::Ok, 0, 1000 },
        { "If-Range old date", { "Range: bytes=10-19", "If-Range: Sun, 06 Nov 1994 08:49:36 GMT" }, Status::Ok, 0,
            1000 },
        { "If-Range old, range past the end", { "Range: bytes=5000-", "If-Range: \"old\"" }, Status::Ok, 0, 1000 },
        { "If-Range without Range", { ifRangeTag.c_str() }, Status::Ok, 0, 1000 },
        { "If-None-Match matches", { ifNoneMatchTag.c_str() }, Status::NotModified, 0, 0 },
        { "If-None-Match star", { "If-None-Match: *" }, Status::NotModified, 0, 0 },
        { "If-None-Match over two lines", { "If-None-Match: \"a\"", ifNoneMatchTag.c_str() }, Status::NotModified, 0,
            0 },
        { "If-None-Match other", { "If-None-Match: \"a\"" }, Status::Ok, 0, 1000 },
        { "If-None-Match before a range", { ifNoneMatchTag.c_str(), "Range: bytes=0-1" }, Status::NotModified, 0, 0 },
        { "If-Modified-Since same second", { "If-Modified-Since: Sun, 06 Nov 1994 08:49:37 GMT" }, Status::NotModified,
            0, 0 },
        { "If-Modified-Since later", { "If-Modified-Since: Mon, 07 Nov 1994 00:00:00 GMT" }, Status::NotModified, 0,
            0 },
        { "If-Modified-Since earlier", { "If-Modified-Since: Sun, 06 Nov 1994 08:49:36 GMT" }, Status::Ok, 0, 1000 },
        { "If-Modified-Since unreadable", { "If-Modified-Since: soon" }, Status::Ok, 0, 1000 },
        { "If-None-Match wins over If-Modified-Since",
            { "If-None-Match: \"a\"", "If-Modified-Since: Mon, 07 Nov 1994 00:00:00 GMT" }, Status::Ok, 0, 1000 },
    };
    for (const ChoiceCase& entry : cases) {
        SCOPED_TRACE(entry.Name);
        // Size and validators are the same for every row, so the head lines alone decide the plan.
        FileReplyPlan plan = ChooseFileReply(RequestFrom(entry.Lines), TargetKind::File, 1000, &validators);
        EXPECT_EQ(plan.ReplyStatus, entry.Expected);
        EXPECT_EQ(plan.First, entry.First);
        EXPECT_EQ(plan.Length, entry.Length);
    }
}

TEST(ChooseFileReply, ListingsAndTheNotFoundDocument)
{
    // A listing has no validators: a range applies, an If-Range never matches, and
    // no condition makes it 304.
    Request ranged = RequestFrom({ "Range: bytes=0-9", "If-None-Match: *" });
    // The star would match any file that has validators; with a null pointer it is passed over and
    // the range still gives 206.
    EXPECT_EQ(ChooseFileReply(ranged, TargetKind::Listing, 100, nullptr).ReplyStatus, Status::PartialContent);
    Request guarded = RequestFrom({ "Range: bytes=0-9", "If-Range: \"x\"" });
    EXPECT_EQ(ChooseFileReply(guarded, TargetKind::Listing, 100, nullptr).ReplyStatus, Status::Ok);
    // The 404 document goes whole under its own status, whatever the range.
    FileReplyPlan document = ChooseFileReply(ranged, TargetKind::NotFoundDocument, 100, nullptr);
    // The same request gave 206 for the listing just above, so it is the target kind that makes
    // the difference here.
    EXPECT_EQ(document.ReplyStatus, Status::NotFound);
    EXPECT_EQ(document.First, 0u);
    EXPECT_EQ(document.Length, 100u);
}

// A condition too long to be kept has to count as failed. The client then gets the full file,
// which costs bytes but is correct, while a mistaken 304 or 206 could leave it with a stale or
// mixed copy.
TEST(ChooseFileReply, OverlongConditionNeverMatches)
{
    const FileValidators validators = MakeFileValidators(ExampleTime, 0, 1000);
    const std::string longList = "If-None-Match: " + std::string(2000, 'x') + ", " + validators.EntityTag;
    EXPECT_EQ(ChooseFileReply(RequestFrom({ longList.c_str() }), TargetKind::File, 1000, &validators).ReplyStatus,
        Status::Ok);
    // The range alone would give 206; the overlong If-Range turns the reply into a whole 200.
    const std::string longIfRange = "If-Range: " + std::string(2000, 'x');
    EXPECT_EQ(
        ChooseFileReply(RequestFrom({ "Range: bytes=0-1", longIfRange.c_str() }), TargetKind::File, 1000, &validators)
            .ReplyStatus,
        Status::Ok);
}
