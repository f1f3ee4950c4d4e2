// Folder searches: ".", "..", then the names in folded order, with folders, links and
// hidden entries described as the listing needs them.
#include "platform/files/Files.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace files = platform::files;
using httpd::test::TempFolder;

namespace {

// What one row of the expected listing holds. The rows are compared with the search result by
// index, so their order is part of the expectation.
struct ExpectedEntry {
    const char* Name;
    bool IsFolder;
    std::uint64_t Size;
};

// Collects a whole search into a vector. A path that cannot be searched gives an empty vector,
// which no searchable folder does, since "." and ".." come first in each listing.
std::vector<files::FolderEntry> SearchAll(const std::string& path)
{
    std::vector<files::FolderEntry> entries;
    files::FolderEntry entry {};
    files::FolderSearch* search = files::FindFirstEntry(path.c_str(), &entry);
    if (!search)
        return entries;
    // FindFirstEntry has already filled the first entry, so the loop stores before it asks for the
    // next one. The bound of 100 ends the test even if the search never reports its end.
    do
        entries.push_back(entry);
    while (entries.size() < 100 && files::FindNextEntry(search, &entry));
    files::FindClose(search);
    return entries;
}

}

TEST(FolderSearch, YieldsDotsThenNamesInFoldedOrder)
{
    TempFolder folder("search");
    // Sizes differ so that each entry's own size is checked.
    folder.WriteFile("b", "12");
    folder.WriteFile("A", "1");
    folder.WriteFile("a", "123");
    folder.WriteFile("_x", "1234");
    folder.WriteFile("Z", "12345");
    folder.WriteFile("[", "123456");
    // A two-byte UTF-8 name. Both bytes lie above the ASCII range, so it has to come last, which
    // fails if bytes are compared as signed chars.
    folder.WriteFile("\xc3\xa9", "1234567");
    folder.WriteFile(".hidden", "12345678");
    folder.WriteFile("sub/inner", "not listed");
    ASSERT_EQ(symlink("sub", (folder / "link").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (folder / "dangling").c_str()), 0);

    // The order shows folding to upper case: "Z" (0x5A) comes before "[" (0x5B) and "_" (0x5F),
    // whereas a folded "z" (0x7A) would come after both. "A" and "a" fold alike, and the plain
    // byte order puts "A" first.
    const ExpectedEntry expected[] = {
        { ".", true, 0 },
        { "..", true, 0 },
        { ".hidden", false, 8 },
        { "A", false, 1 },
        { "a", false, 3 },
        { "b", false, 2 },
        { "dangling", false, 7 }, // Described by the link itself: "nowhere".
        { "link", true, 0 },
        { "sub", true, 0 },
        { "Z", false, 5 },
        { "[", false, 6 },
        { "_x", false, 4 },
        { "\xc3\xa9", false, 7 },
    };
    std::vector<files::FolderEntry> entries = SearchAll(folder.Path());
    // This has to stop the test on a mismatch, because the loop below uses the same index for both
    // arrays.
    ASSERT_EQ(entries.size(), std::size(expected));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(expected[i].Name);
        EXPECT_STREQ(entries[i].Name, expected[i].Name);
        EXPECT_EQ(entries[i].IsFolder, expected[i].IsFolder);
        EXPECT_EQ(entries[i].Size, expected[i].Size);
    }
}

// Names equal when folded keep one order whatever order readdir gives; "_" folds
// after the letters, so "abc" comes before "AB_".
TEST(FolderSearch, FoldedTiesGoInByteOrder)
{
    TempFolder folder("ties");
    for (const char* name : { "ab", "AB", "Ab", "aB", "abc", "AB_" })
        folder.WriteFile(name, "");
    std::vector<std::string> names;
    for (const files::FolderEntry& entry : SearchAll(folder.Path()))
        names.emplace_back(entry.Name);
    // The first four names all fold to "AB", so their own bytes decide: 0x41 before 0x61, first in
    // the first letter, then in the second. "abc" folds to "ABC", and "C" (0x43) is less than "_"
    // (0x5F).
    EXPECT_EQ(names, (std::vector<std::string> { ".", "..", "AB", "Ab", "aB", "ab", "abc", "AB_" }));
}

TEST(FolderSearch, WhatIsNoFolderCannotBeSearched)
{
    TempFolder folder("nosearch");
    folder.WriteFile("file", "x");
    for (const std::string& path : { folder / "file", folder / "missing", std::string() }) {
        SCOPED_TRACE(path);
        files::FolderEntry entry {};
        files::FolderSearch* search = files::FindFirstEntry(path.c_str(), &entry);
        EXPECT_EQ(search, nullptr);
        // With the expected result this passes null, so the test also relies on FindClose
        // accepting it.
        files::FindClose(search);
    }
}
