// Files that arrive from clients: a hidden temporary file created exclusively in
// the receive folder, written, flushed to disk and given its name without ever
// replacing another; the folder's free space; and the removal of temporary files
// that a crash left behind. Paths use '/'.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::files {

// What every temporary file of ours begins with. No received name can take it:
// a received name never begins with a dot.
constexpr const char* ReceivingPrefix = ".lintrawen-receiving-";
// The prefix, 16 hexadecimal digits and the terminator.
constexpr std::size_t ReceivingNameCapacity = 48;

enum class FolderState {
    Writable,
    Missing, // Nothing there, or not a folder.
    NotWritable, // There, but this user may not create files in it.
};

// Whether files can be created in the folder at path, as this user.
FolderState CheckReceiveFolder(const char* path);

// The open folder for the calls below, or NoFile.
[[nodiscard]] int OpenReceiveFolder(const char* path);

struct TemporaryFile {
    int File; // Open for writing, or NoFile when none could be made.
    char Name[ReceivingNameCapacity]; // Its name in the folder.
    bool NoSpace; // When none could be made: the disk or the user's quota had no room for another file.
};

// Creates a new, empty temporary file of our pattern in the folder, exclusively
// (never one that exists), with the rights of any new file of the user's.
TemporaryFile CreateTemporaryFile(int folder);

enum class WriteOutcome { Written, NoSpace, Failed };

// Writes all bytes at the file's position.
WriteOutcome WriteAll(int file, const void* data, std::size_t length);

// Flushes the file's data to the disk (fdatasync).
WriteOutcome FlushToDisk(int file);

enum class RenameOutcome { Renamed, NameTaken, Failed };

// Gives the temporary entry its final name in the same folder, never replacing an
// entry of that name (renameat2 RENAME_NOREPLACE); a name that exists is NameTaken.
RenameOutcome RenameWithoutReplacing(int folder, const char* from, const char* to);

// Removes the entry from the folder; false when it could not be removed.
bool RemoveEntry(int folder, const char* name);

// Bytes an ordinary user may still use on the folder's file system (statvfs's
// f_bavail); UINT64_MAX when that cannot be told.
std::uint64_t FreeBytes(int folder);

// Removes every regular file of our temporary pattern in the folder at path; the
// count removed.
int RemoveLeftTemporaryFiles(const char* path);

}
