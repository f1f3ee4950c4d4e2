// A temporary folder that another user owns and can reach, with copies of what that
// user must run or read, so that a test never hands it a path inside the checkout,
// whose folders may be closed to it.
#pragma once

#include "tests/support/OtherUser.h"
#include "tests/support/TempFolder.h"

#include <memory>
#include <string>

namespace httpd::test {

class UserFolder {
public:
    // Makes the folder in the temporary folder, or in /tmp when the user cannot reach
    // that one; Problem() says why when neither works.
    UserFolder(const OtherUser& user, const std::string& label);

    // Why the folder is not ready for the user, or empty when it is.
    const std::string& Problem() const { return problem_; }
    const std::string& Path() const { return folder_->Path(); }
    std::string operator/(const std::string& name) const { return *folder_ / name; }

    // Copies a file or a folder with everything in it (keeping their modes) to name
    // inside, handed to the user; returns the copy's path.
    std::string CopyIn(const std::string& source, const std::string& name) const;
    // Writes a file, and makes its missing folders, handed to the user.
    void WriteFile(const std::string& relativePath, const std::string& content) const;
    // Makes a folder with the given mode, handed to the user; returns its path.
    std::string MakeFolder(const std::string& relativePath, unsigned mode) const;

private:
    void HandOver() const;

    OtherUser user_;
    std::unique_ptr<TempFolder> folder_;
    std::string problem_;
};

}
