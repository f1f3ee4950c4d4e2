/*
 * Redirects descriptor 1 itself rather than the stdout stream, so raw writes and the output of
 * child processes are captured too.
 */
#include "tests/support/CapturedStandardOutput.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace httpd::test {

CapturedStandardOutput::CapturedStandardOutput()
{
    // Text still buffered belongs to the earlier output, so it must leave before descriptor 1
    // changes.
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    int file = open(path_.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
    dup2(file, STDOUT_FILENO);
    close(file);
}

void CapturedStandardOutput::Restore()
{
    if (saved_ < 0)
        return;
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    saved_ = -1;
}

std::vector<std::string> CapturedStandardOutput::Lines() const
{
    std::ifstream file(path_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

}
