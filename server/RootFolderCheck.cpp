#include "server/RootFolderCheck.h"

#include "platform/files/Files.h"
#include "server/WindowNotices.h"

#include <string>

void LogIfRootIsMissing(const char* localRoot)
{
    if (platform::files::GetAttributes(localRoot) == platform::files::Attributes::Folder)
        return;
    // The path may hold any byte; the log shows it safe.
    const std::string line = std::string("The local root folder ") + localRoot
        + " does not exist: create it and put in it the files to share, or choose another in Configure options.";
    LogLine(line.c_str());
}
