// What a path names: nothing, a folder (or a link to one), or another entry; and
// whether a folder may be listed.
#include "platform/files/Files.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::files {

Attributes GetAttributes(const char* path)
{
    // stat(), not lstat(): a link to a folder is a folder, as the server serves it.
    struct stat status { };
    if (!path || stat(path, &status) != 0)
        return !path || errno == ENOENT || errno == ENOTDIR ? Attributes::Missing : Attributes::Barred;
    return S_ISDIR(status.st_mode) ? Attributes::Folder : Attributes::File;
}

bool CanListFolder(const char* path)
{
    return access(path, R_OK | X_OK) == 0;
}

}
