// A temporary folder that is removed with everything in it when it goes away.
#pragma once

#include <cstdint>
#include <string>

namespace httpd::test {

class TempFolder {
public:
    // Made in parent, or in the temporary folder (TMPDIR, else /tmp) when it is empty.
    explicit TempFolder(const std::string& label = "tmp", const std::string& parent = "");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    // Path of a name inside the folder.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Writes a file (and its missing folders) below the folder.
    void WriteFile(const std::string& relativePath, const std::string& content) const;
    void MakeFolder(const std::string& relativePath) const;
    // Writes a file of size zero bytes that takes no disk (sparse), for replies larger
    // than any socket buffer.
    void WriteSparseFile(const std::string& relativePath, std::uint64_t size) const;

private:
    std::string path_;
};

std::string ReadWholeFile(const std::string& path);

}
