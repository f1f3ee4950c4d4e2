// Making the list of a folder's archive: a walk of everything below the folder.
#pragma once

struct ArchiveList;

enum class WalkOutcome {
    Made,
    Unreadable, // The folder itself cannot be opened or searched.
    TooManyEntries, // More than MaxArchiveEntries below it.
    TooLarge, // Its list would take more than MaxArchiveListBytes.
    OverBudget, // The request's memory was refused.
};

// Fills the started list with every regular file and folder below its folder that
// can be opened, in the listing's order, folder by folder: a folder's own entries,
// then the content of each of its folders in that order. Links are followed, but a
// folder that is already being walked (a loop) is left out, and so are entries
// whose paths would not fit a path of the system. The folder's own names and each
// folder's names while they are read take memory from the list's request.
WalkOutcome MakeArchiveList(ArchiveList& list);
