/*
 * Collects a shell command's output through a popen pipe until end of file; pclose then waits for
 * the command.
 */
#include "tests/support/CommandOutput.h"

#include <cstdio>
#include <memory>

namespace httpd::test {

std::string CommandOutput(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> reader(popen(command.c_str(), "r"), pclose);
    std::string text;
    char block[256];
    while (reader && std::fgets(block, sizeof block, reader.get()))
        text += block;
    return text;
}

}
