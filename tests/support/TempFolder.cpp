/*
 * Creates a uniquely named folder for a test, fills it on request and deletes it in the
 * destructor. The writing methods take paths relative to that folder and make missing parents
 * first, so tests need no set order of calls.
 */
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace httpd::test {

TempFolder::TempFolder(const std::string& label, const std::string& parent)
{
    const std::filesystem::path folder
        = parent.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(parent);
    std::string pattern = (folder / ("httpd-test-" + label + "-XXXXXX")).string();
    // mkdtemp replaces the X's in place, so pattern holds the real name only after this call.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder()
{
    // The error_code overload reports failure without a filesystem_error, which must not leave a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void TempFolder::WriteFile(const std::string& relativePath, const std::string& content) const
{
    std::filesystem::path full = std::filesystem::path(path_) / relativePath;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out << content;
}

void TempFolder::MakeFolder(const std::string& relativePath) const
{
    std::filesystem::create_directories(std::filesystem::path(path_) / relativePath);
}

void TempFolder::WriteSparseFile(const std::string& relativePath, std::uint64_t size) const
{
    std::filesystem::path full = std::filesystem::path(path_) / relativePath;
    std::filesystem::create_directories(full.parent_path());
    // resize_file needs an existing file, so an empty one is made first; growing it then leaves a
    // hole that reads as zeros.
    std::ofstream(full, std::ios::binary | std::ios::trunc).close();
    std::filesystem::resize_file(full, size);
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    // An empty file, or one that cannot be opened, inserts nothing, and the result is an empty
    // string.
    content << in.rdbuf();
    return content.str();
}

}
