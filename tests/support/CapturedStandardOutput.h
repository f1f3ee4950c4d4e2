// Standard output sent to a file while a test needs it, so that what the program
// wrote there can be read back line by line.
#pragma once

#include "tests/support/TempFolder.h"

#include <string>
#include <vector>

namespace httpd::test {

class CapturedStandardOutput {
public:
    CapturedStandardOutput();
    ~CapturedStandardOutput() { Restore(); }
    CapturedStandardOutput(const CapturedStandardOutput&) = delete;
    CapturedStandardOutput& operator=(const CapturedStandardOutput&) = delete;

    // Puts the earlier standard output back; later calls do nothing.
    void Restore();
    // Every line written so far, without its line end.
    std::vector<std::string> Lines() const;

private:
    TempFolder folder_ { "stdout" };
    std::string path_ = folder_ / "stdout.txt";
    int saved_ = -1;
};

}
