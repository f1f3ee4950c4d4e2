// Running a command of the system, as the tests run the programs that read what
// ours shows (zbarimg, xclip).
#pragma once

#include <string>

namespace httpd::test {

// Runs the command with sh -c and returns what it wrote to standard output; empty
// when it could not be started.
std::string CommandOutput(const std::string& command);

}
