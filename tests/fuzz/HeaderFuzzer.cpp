// Fuzzes the head's header lines as the reply sees them: the first bytes choose a
// file's size and modification time, the rest are head lines (Range, If-Range,
// If-None-Match, If-Modified-Since and anything else). For every kind of target the
// chosen reply must lie within the file: a 206 names bytes that exist, a 200 the
// whole file; and its head must be complete, with a Content-Range that matches.
#include "server/intake/ClassifyHeadLine.h"
#include "server/intake/Request.h"
#include "server/replies/ChooseFileReply.h"
#include "server/replies/FileReplyHead.h"
#include "server/replies/FileValidators.h"
#include "server/replies/StatusLineTable.h"
#include "server/session/ConnectionRecord.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Aborts the process, which the fuzzer reports as a crash; unlike assert, it still works when
// NDEBUG is defined.
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Reads up to eight bytes, the first as the highest, and moves data and size past them so the next
// read carries on from there. Short input gives a smaller number, 01 02 giving 258, and empty
// input gives 0.
std::uint64_t TakeNumber(const std::uint8_t*& data, std::size_t& size)
{
    std::uint64_t value = 0;
    for (int i = 0; i < 8 && size > 0; ++i, ++data, --size)
        value = value << 8 | *data;
    return value;
}

void CheckPlan(const FileReplyPlan& plan, TargetKind kind, std::uint64_t size, const FileValidators* validators)
{
    switch (plan.ReplyStatus) {
    case Status::PartialContent:
        Check(kind != TargetKind::NotFoundDocument);
        // Compares with size - First because First + Length could wrap; First < size comes before
        // it, so the subtraction cannot. With size 10 and First 7, Length may be 1 to 3.
        Check(plan.Length > 0 && plan.First < size && plan.Length <= size - plan.First);
        break;
    case Status::Ok:
    case Status::NotFound:
        Check(plan.First == 0 && plan.Length == size);
        // Holds both ways: the not-found document must get a 404, and no other target may.
        Check((plan.ReplyStatus == Status::NotFound) == (kind == TargetKind::NotFoundDocument));
        break;
    case Status::NotModified:
        Check(validators != nullptr);
        break;
    case Status::RangeNotSatisfiable:
        Check(kind != TargetKind::NotFoundDocument);
        break;
    default:
        Check(false);
    }
    char head[FileReplyHeadCapacity];
    const std::size_t length = FormatFileReplyHead(head, plan, size, "text/plain; charset=utf-8", validators);
    Check(length < sizeof head && length >= 4 && std::memcmp(head + length - 4, "\r\n\r\n", 4) == 0);
    if (plan.ReplyStatus == Status::PartialContent) {
        char range[96];
        // The last position is inclusive, so First 0 and Length 5 of 10 give "bytes 0-4/10". The
        // line ends on both sides make the match cover a whole header line.
        std::snprintf(range, sizeof range, "\r\nContent-Range: bytes %llu-%llu/%llu\r\n",
            static_cast<unsigned long long>(plan.First), static_cast<unsigned long long>(plan.First + plan.Length - 1),
            static_cast<unsigned long long>(size));
        Check(std::strstr(head, range) != nullptr);
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Sizes up to 2^63 - 1, small ones often.
    std::uint64_t fileSize = TakeNumber(data, size);
    // The lowest bit picks the range: 7 is odd and gives 3, while 10000 is even and gives 5000 %
    // 4096 = 904.
    fileSize = (fileSize & 1) ? (fileSize >> 1) : (fileSize >> 1) % 4096;
    const std::int64_t modified = static_cast<std::int64_t>(TakeNumber(data, size) % 253402300800); // Before 10000.
    ConnectionRecord record {};
    Request request {};
    std::string lines(reinterpret_cast<const char*>(data), size);
    // With <=, empty input or a final newline still yields one last empty line; start then passes
    // the size and the loop ends.
    for (std::size_t start = 0; start <= lines.size();) {
        std::size_t end = lines.find('\n', start);
        if (end == std::string::npos)
            end = lines.size();
        std::string line = lines.substr(start, end - start).substr(0, HeadLineCapacity - 1);
        // Cuts the line at its first NUL, where a reader of the C string would stop anyway.
        line.resize(std::strlen(line.c_str()));
        ClassifyHeadLine(&record, line.c_str(), LineLength::Whole, request);
        start = end + 1;
    }
    const FileValidators validators
        = MakeFileValidators(modified, static_cast<std::uint32_t>(fileSize % 1000000000), fileSize);
    Check(validators.EntityTag[0] == '"' && std::strlen(validators.LastModified) == HttpDateCapacity - 1);
    CheckPlan(
        ChooseFileReply(request, TargetKind::File, fileSize, &validators), TargetKind::File, fileSize, &validators);
    // Listings and the not-found document have no validators, so a 304 for either fails in
    // CheckPlan.
    CheckPlan(ChooseFileReply(request, TargetKind::Listing, fileSize, nullptr), TargetKind::Listing, fileSize, nullptr);
    CheckPlan(ChooseFileReply(request, TargetKind::NotFoundDocument, fileSize, nullptr), TargetKind::NotFoundDocument,
        fileSize, nullptr);
    return 0;
}
