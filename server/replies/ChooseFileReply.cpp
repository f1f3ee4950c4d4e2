#include "server/replies/ChooseFileReply.h"

#include "server/intake/Request.h"
#include "server/replies/ByteRange.h"
#include "server/replies/FileValidators.h"
#include "server/replies/StatusLineTable.h"

namespace {

// If-None-Match, and only without it If-Modified-Since, to the second.
bool ClientCopyIsCurrent(const Request& request, const FileValidators& validators)
{
    if (request.HasIfNoneMatch)
        return IfNoneMatchMatches(request.IfNoneMatch, validators.EntityTag);
    return request.HasIfModifiedSince && validators.ModifiedSeconds <= request.IfModifiedSince;
}

// An If-Range that does not match asks for the whole file: the client's part
// belongs to another version. An archive's date says less than its tag: a file
// replaced by an older one, or a change within the newest second, leaves it as it
// was, so only the tag lets a range of an archive apply.
bool RangeApplies(const Request& request, TargetKind kind, const FileValidators* validators)
{
    if (request.Range.Form == RangeForm::None)
        return false;
    if (!request.HasIfRange)
        return true;
    if (!validators)
        return false;
    return kind == TargetKind::Archive ? IfRangeMatchesTag(request.IfRange, *validators)
                                       : IfRangeMatches(request.IfRange, *validators);
}

}

FileReplyPlan ChooseFileReply(
    const Request& request, TargetKind kind, std::uint64_t size, const FileValidators* validators)
{
    if (kind == TargetKind::NotFoundDocument)
        return { Status::NotFound, 0, size };
    if (validators && ClientCopyIsCurrent(request, *validators))
        return { Status::NotModified, 0, 0 };
    if (!RangeApplies(request, kind, validators))
        return { Status::Ok, 0, size };
    const ByteSpan span = FitRangeToSize(request.Range, size);
    switch (span.Fit) {
    case RangeFit::Partial:
        return { Status::PartialContent, span.First, span.Last - span.First + 1 };
    case RangeFit::Unsatisfiable:
        return { Status::RangeNotSatisfiable, 0, 0 };
    case RangeFit::Whole:
        break;
    }
    return { Status::Ok, 0, size };
}
