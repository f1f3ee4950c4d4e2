// Makes a folder the current directory for a test and goes back afterwards.
#include "tests/support/WorkingFolder.h"

#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace httpd::test {

WorkingFolder::WorkingFolder(const std::string& path)
{
    // A descriptor, not a path, so that going back works whatever happens to paths.
    previous_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    entered_ = previous_ >= 0 && chdir(path.c_str()) == 0;
}

WorkingFolder::~WorkingFolder()
{
    if (previous_ >= 0) {
        (void)fchdir(previous_);
        close(previous_);
    }
}

std::string WorkingFolder::Current()
{
    char path[PATH_MAX];
    return getcwd(path, sizeof path) ? std::string(path) : std::string();
}

}
