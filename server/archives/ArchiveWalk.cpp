// MakeArchiveList. The entries of one folder are appended together, and the folders
// among them are walked afterwards in their order, with a stack of the folders
// being walked: each frame is a folder whose entries lie in the list already, so
// that the only memory that grows with the tree is the list, and the stack is the
// chain of folders from the top to the one being read, against which loops are
// told.
#include "server/archives/ArchiveWalk.h"

#include "platform/files/Files.h"
#include "server/archives/ArchiveList.h"
#include "server/replies/RequestMemory.h"

#include <vector>

namespace files = platform::files;

namespace {

struct WalkFrame {
    std::uint32_t Next; // The next of its entries to look at for a folder.
    std::uint32_t End; // Past its last entry.
    std::uint64_t Device; // The folder's own identity.
    std::uint64_t Inode;
};

bool IsBeingWalked(const std::vector<WalkFrame>& stack, const files::FileFacts& facts)
{
    for (const WalkFrame& frame : stack)
        if (frame.Device == facts.Device && frame.Inode == facts.Inode)
            return true;
    return false;
}

WalkOutcome Outcome(AppendOutcome appended)
{
    switch (appended) {
    case AppendOutcome::TooManyEntries:
        return WalkOutcome::TooManyEntries;
    case AppendOutcome::TooLarge:
        return WalkOutcome::TooLarge;
    case AppendOutcome::OverBudget:
        return WalkOutcome::OverBudget;
    case AppendOutcome::Appended:
    case AppendOutcome::PathTooLong:
        break;
    }
    return WalkOutcome::Made;
}

// Appends the entries of the folder at path below parent, and pushes its frame.
// Unreadable when it cannot be opened; a folder that turns out to be one being
// walked adds nothing.
WalkOutcome ReadFolder(ArchiveList& list, const char* path, std::uint32_t parent, std::vector<WalkFrame>& stack)
{
    files::FileFacts own {};
    const files::NameMemory memory = NameMemoryFor(*list.Memory);
    files::WalkedFolder* folder = files::OpenWalkedFolder(path, &own, &memory);
    if (!folder)
        return list.Memory->Refused ? WalkOutcome::OverBudget : WalkOutcome::Unreadable;
    if (IsBeingWalked(stack, own)) {
        files::CloseWalkedFolder(folder);
        return WalkOutcome::Made;
    }
    stack.push_back(WalkFrame { list.Count, list.Count, own.Device, own.Inode });
    if (parent == NoParent)
        list.FolderModifiedSeconds = own.ModifiedSeconds;
    WalkOutcome outcome = WalkOutcome::Made;
    files::WalkEntry entry {};
    while (outcome == WalkOutcome::Made && files::NextWalkEntry(folder, &entry)) {
        if (entry.IsFolder && IsBeingWalked(stack, entry.Facts))
            continue;
        outcome = Outcome(AppendArchiveEntry(list, parent, entry.Name, entry.NameLength, entry.IsFolder,
            entry.Facts.Size, entry.Facts.ModifiedSeconds, entry.Facts.ModifiedNanoseconds));
    }
    files::CloseWalkedFolder(folder);
    stack.back().End = list.Count;
    return outcome;
}

}

WalkOutcome MakeArchiveList(ArchiveList& list)
{
    std::vector<WalkFrame> stack;
    // The top folder must be there to be read.
    WalkOutcome outcome = ReadFolder(list, list.FolderPathLength ? list.FolderPath : "/", NoParent, stack);
    char path[ResolvedPathCapacity];
    while (outcome == WalkOutcome::Made && !stack.empty()) {
        WalkFrame& frame = stack.back();
        while (frame.Next < frame.End && !IsFolder(EntryAt(list, frame.Next)))
            ++frame.Next;
        if (frame.Next == frame.End) {
            stack.pop_back();
            continue;
        }
        const std::uint32_t folder = frame.Next++;
        WriteEntryFilePath(list, folder, path);
        outcome = ReadFolder(list, path, folder, stack);
        // Below the top, a folder that has gone since its entry was made stays empty.
        if (outcome == WalkOutcome::Unreadable)
            outcome = WalkOutcome::Made;
    }
    return outcome;
}
