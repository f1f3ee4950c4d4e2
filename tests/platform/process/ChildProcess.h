// Forked children for the process tests, with their standard output caught.
#pragma once

#include <functional>
#include <string>

namespace httpd::test {

// Runs body in a forked child with standard output on a pipe. Gives the wait status
// (or -1 when the child did not end within a minute and was killed) and what the
// child wrote to output.
int RunInChild(const std::function<void()>& body, std::string& output);

}
