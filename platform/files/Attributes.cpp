// What a path names: nothing, a folder (or a link to one), or another entry.
#include "platform/files/Files.h"

#include <sys/stat.h>

namespace platform::files {

Attributes GetAttributes(const char* path)
{
    // stat(), not lstat(): a link to a folder is a folder, as the server serves it.
    struct stat status { };
    if (!path || stat(path, &status) != 0)
        return Attributes::Missing;
    return S_ISDIR(status.st_mode) ? Attributes::Folder : Attributes::File;
}

}
