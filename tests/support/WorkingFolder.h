// Makes a folder the current directory for as long as the object lives, then goes
// back to the one before, even when that one's path has become unreachable.
#pragma once

#include <string>

namespace httpd::test {

class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& path);
    ~WorkingFolder();
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    bool Entered() const { return entered_; }
    // The current directory as getcwd gives it; empty when unknown.
    static std::string Current();

private:
    int previous_ = -1;
    bool entered_ = false;
};

}
