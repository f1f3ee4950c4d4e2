// CheckRootFolder and LogIfRootIsMissing.
#include "server/RootFolderCheck.h"

#include "platform/files/Files.h"
#include "server/WindowNotices.h"

#include <string>

// A null or empty path is answered before the file system is asked. An existing folder is
// Shareable only if it can also be listed; otherwise it counts as CannotOpen, the same as a barred
// path.
RootFolderState CheckRootFolder(const char* localRoot)
{
    if (!localRoot || !*localRoot)
        return RootFolderState::NotSet;
    switch (platform::files::GetAttributes(localRoot)) {
    case platform::files::Attributes::Folder:
        return platform::files::CanListFolder(localRoot) ? RootFolderState::Shareable : RootFolderState::CannotOpen;
    case platform::files::Attributes::File:
        return RootFolderState::NotAFolder;
    case platform::files::Attributes::Barred:
        return RootFolderState::CannotOpen;
    case platform::files::Attributes::Missing:
        break;
    }
    return RootFolderState::Missing;
}

void LogIfRootIsMissing(const char* localRoot)
{
    // Only CannotOpen has a message of its own, because there the cure is permissions. NotAFolder
    // and NotSet share the text for Missing: a root that names a plain file is logged as a folder
    // that does not exist.
    const RootFolderState state = CheckRootFolder(localRoot);
    if (state == RootFolderState::Shareable)
        return;
    // The path may hold any byte; the log shows it safe.
    const std::string line = std::string("The local root folder ") + localRoot
        + (state == RootFolderState::CannotOpen
                ? " cannot be opened: check its permissions, or choose another in Configure options."
                : " does not exist: create it and put in it the files to share, or choose another in Configure "
                  "options.");
    LogLine(line.c_str());
}
