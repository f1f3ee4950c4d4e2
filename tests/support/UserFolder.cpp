// A temporary folder handed to another user: everything in it is given to that user
// after each change, and the user's reach of it is checked as that user.
#include "tests/support/UserFolder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace httpd::test {

UserFolder::UserFolder(const OtherUser& user, const std::string& label)
    : user_(user)
{
    // /tmp is open to every user; the temporary folder (TMPDIR) need not be.
    std::vector<std::string> parents { std::filesystem::temp_directory_path().lexically_normal().string() };
    if (parents.front() != "/tmp" && parents.front() != "/tmp/")
        parents.push_back("/tmp");
    for (const std::string& parent : parents) {
        folder_ = std::make_unique<TempFolder>(label, parent);
        if (lchown(folder_->Path().c_str(), user_.Uid, user_.Gid) != 0) {
            problem_ = "cannot hand " + folder_->Path() + " to uid " + std::to_string(user_.Uid) + ": "
                + std::strerror(errno);
            return;
        }
        problem_ = WhyCannotReach(user_, folder_->Path());
        if (problem_.empty())
            return;
    }
}

std::string UserFolder::CopyIn(const std::string& source, const std::string& name) const
{
    const std::string copy = *folder_ / name;
    std::filesystem::copy(source, copy, std::filesystem::copy_options::recursive);
    HandOver();
    return copy;
}

void UserFolder::WriteFile(const std::string& relativePath, const std::string& content) const
{
    folder_->WriteFile(relativePath, content);
    HandOver();
}

std::string UserFolder::MakeFolder(const std::string& relativePath, unsigned mode) const
{
    const std::string path = *folder_ / relativePath;
    std::filesystem::create_directories(path);
    chmod(path.c_str(), mode);
    HandOver();
    return path;
}

void UserFolder::HandOver() const
{
    // Without following links, so that nothing outside the folder changes hands.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_->Path()))
        (void)lchown(entry.path().c_str(), user_.Uid, user_.Gid);
}

}
