// Whether the shared folder can be shared, and telling the user when it cannot, so
// that a server that serves nothing but 404 does not look healthy.
#pragma once

#include <string>

enum class RootFolderState {
    Shareable, // It exists and is a folder (or a link to one).
    Missing, // Nothing is there.
    NotAFolder, // Something other than a folder is there.
    CannotOpen, // This user may not open it, or a folder on the way to it.
    NotSet, // The setting is empty: nothing is served.
};

// What localRoot (an absolute path, or empty) is now. Any thread; one look at the
// file system, which creates nothing.
RootFolderState CheckRootFolder(const char* localRoot);

// The log line that tells what to do about a root in this state: "The local root
// folder %s does not exist: create it and put in it the files to share, or choose
// another in Configure options." when it is missing, and lines of the same form when
// it is no folder, cannot be opened or is not set; empty when it can be shared.
std::string RootFolderLogLine(const char* localRoot, RootFolderState state);

// Logs that line for localRoot as it is now, if there is one. Creates nothing.
void LogIfRootIsMissing(const char* localRoot);
