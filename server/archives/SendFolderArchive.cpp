// SendFolderArchive: the list, the refusals, the layout and validators, the name,
// and the reply through SendContent. The list and the source live on the heap, so
// that a connection thread's stack stays small.
#include "server/archives/SendFolderArchive.h"

#include "server/archives/ArchiveLayout.h"
#include "server/archives/ArchiveList.h"
#include "server/archives/ArchiveSource.h"
#include "server/archives/ArchiveValidators.h"
#include "server/archives/ArchiveWalk.h"
#include "server/archives/ContentDisposition.h"
#include "server/intake/Request.h"
#include "server/replies/RequestMemory.h"
#include "server/replies/SendErrorReply.h"
#include "server/replies/StatusLineTable.h"
#include "server/replies/TransferFile.h"
#include "server/session/ConnectionRecord.h"
#include "server/session/HiddenLink.h"
#include "server/session/WindowNotices.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The folder's own name: the last segment of its path.
void FolderName(const char* folderPath, const char** name, std::size_t* length)
{
    std::size_t end = std::strlen(folderPath);
    while (end > 0 && folderPath[end - 1] == '/')
        --end;
    std::size_t start = end;
    while (start > 0 && folderPath[start - 1] != '/')
        --start;
    *name = folderPath + start;
    *length = end - start;
}

// 1000000 as "1,000,000".
std::string WithSeparators(std::uint64_t number)
{
    std::string digits = std::to_string(number);
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

// Refuses a folder over the archive's limits: they are no passing state, so it is
// 403, as for what this server will not serve, with the reason in the log.
void RefuseOverLimits(ConnectionRecord* record, const Request& request, const char* loggedUrl, WalkOutcome outcome)
{
    const std::uint64_t listLimit = ArchiveListLimit();
    const std::string reason = outcome == WalkOutcome::TooManyEntries
        ? "hold more than " + WithSeparators(ArchiveEntryLimit()) + " entries"
        : "need a list of more than "
            + (listLimit >= (1u << 20) ? WithSeparators(listLimit >> 20) + " MiB"
                                       : WithSeparators(listLimit >> 10) + " KiB");
    const std::string line = "The archive " + WithLinkHidden(loggedUrl) + " would " + reason
        + ", more than an archive may; it is refused.";
    LogLine(line.c_str());
    SendErrorReply(record, loggedUrl, Status::Forbidden, ReplyBodyFor(request));
}

}

void SendFolderArchive(ConnectionRecord* record, const Request& request, const char* folderPath, const char* loggedUrl)
{
    RequestMemory memory;
    auto list = std::make_unique<ArchiveList>();
    const WalkOutcome outcome
        = StartArchiveList(*list, folderPath, memory) ? MakeArchiveList(*list) : WalkOutcome::Unreadable;
    switch (outcome) {
    case WalkOutcome::Unreadable:
        return SendErrorReply(record, loggedUrl, Status::Forbidden, ReplyBodyFor(request));
    case WalkOutcome::TooManyEntries:
    case WalkOutcome::TooLarge:
        return RefuseOverLimits(record, request, loggedUrl, outcome);
    case WalkOutcome::OverBudget:
        list.reset(); // Freed before the reply; the memory's count goes back at the end.
        return RefuseForMemory(record, loggedUrl, ReplyBodyFor(request));
    case WalkOutcome::Made:
        break;
    }
    const ArchiveLayout layout = LayOutArchive(*list);
    const FileValidators validators = MakeArchiveValidators(*list, layout);
    const char* name = nullptr;
    std::size_t nameLength = 0;
    FolderName(folderPath, &name, &nameLength);
    char disposition[ContentDispositionCapacity];
    FormatContentDisposition(name, nameLength, ".zip", disposition);
    auto source = std::make_unique<ArchiveSource>();
    BodySource body = ArchiveBody(*source, *list, layout, record->Socket.load(std::memory_order_relaxed));
    const ContentDescription content { TargetKind::Archive, layout.Length, "application/zip", &validators, disposition,
        loggedUrl, HeadSending::AtOnce };
    SendContent(record, request, content, body);
}
