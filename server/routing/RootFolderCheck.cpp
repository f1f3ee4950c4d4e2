// CheckRootFolder and LogIfRootIsMissing.
#include "server/routing/RootFolderCheck.h"

#include "platform/files/Files.h"
#include "server/session/WindowNotices.h"

#include <string>

// Sorts a root path into a state by asking the file system, turns that state into advice for the
// user, and logs the advice unless it is empty.
RootFolderState CheckRootFolder(const char* localRoot)
{
    // Null is tested before the first character is read; both null and "" end here, without a file
    // system call.
    if (!localRoot || !*localRoot)
        return RootFolderState::NotSet;
    switch (platform::files::GetAttributes(localRoot)) {
    case platform::files::Attributes::Folder:
        // Being a folder is not enough: one that exists but cannot be listed counts as CannotOpen,
        // not Missing.
        return platform::files::CanListFolder(localRoot) ? RootFolderState::Shareable : RootFolderState::CannotOpen;
    case platform::files::Attributes::File:
        return RootFolderState::NotAFolder;
    case platform::files::Attributes::Barred:
        return RootFolderState::CannotOpen;
    case platform::files::Attributes::Missing:
        break;
    }
    // Reached through the Missing case's break.
    return RootFolderState::Missing;
}

// A null localRoot becomes "" before it is joined to the text, since appending a null pointer to a
// std::string is undefined.
std::string RootFolderLogLine(const char* localRoot, RootFolderState state)
{
    // The path may hold any byte; the log shows it safe.
    const std::string folder = std::string("The local root folder ") + (localRoot ? localRoot : "");
    switch (state) {
    case RootFolderState::Shareable:
        // LogIfRootIsMissing takes the empty text as nothing to log.
        return "";
    case RootFolderState::Missing:
        return folder
            + " does not exist: create it and put in it the files to share, or choose another in Configure options.";
    case RootFolderState::NotAFolder:
        return folder + " is not a folder: choose another in Configure options.";
    case RootFolderState::CannotOpen:
        return folder + " cannot be opened: check its permissions, or choose another in Configure options.";
    case RootFolderState::NotSet:
        break;
    }
    // NotSet ends here, with a text that leaves out the path because there is none to name.
    return "No local root folder is set, so nothing is shared: choose one in Configure options.";
}

void LogIfRootIsMissing(const char* localRoot)
{
    const std::string line = RootFolderLogLine(localRoot, CheckRootFolder(localRoot));
    if (!line.empty())
        LogLine(line.c_str());
}
