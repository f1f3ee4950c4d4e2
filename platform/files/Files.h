// Paths, file attributes, reading files into sockets, the temporary listing file,
// and folder searches. Paths use '/'; sizes and offsets are 64-bit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::files {

constexpr int NoFile = -1;

// Makes path absolute, lexically: resolved against the current directory, "."
// segments and repeated separators dropped, ".." removing the segment before it
// (never above "/"), a trailing '/' kept, symbolic links not resolved. The result
// goes to out (which may be path itself). False, with out untouched, when path is
// empty or the result does not fit capacity bytes with its terminator.
[[nodiscard]] bool MakeAbsolutePath(const char* path, char* out, std::size_t capacity);

enum class Attributes {
    Missing, // Nothing there.
    Folder, // A folder, or a link to one.
    File, // Any other entry.
    Barred, // The path cannot be examined: a folder on the way bars this user, or it failed.
};

Attributes GetAttributes(const char* path);

// Whether this user may list the folder at path and open what is in it (its read
// and search rights).
bool CanListFolder(const char* path);

struct FileFacts {
    std::uint64_t Size;
    std::int64_t ModifiedSeconds; // Since 1970, UTC.
    std::uint32_t ModifiedNanoseconds;
    // Which file it is, and when its content or its entry last changed in any way
    // (a time no program can set back): together with the size and modification
    // time, what tells one version of a file from another.
    std::uint64_t Device;
    std::uint64_t Inode;
    std::int64_t ChangedSeconds;
    std::uint32_t ChangedNanoseconds;
};

enum class OpenedKind {
    File, // A regular file, or a link to one: open.
    Folder, // A folder, or a link to one.
    Missing, // Nothing there, or the path cannot be searched.
    Unreadable, // There, but this process may not read it, or it is no file.
};

struct OpenedPath {
    OpenedKind Kind;
    int File; // The open file when Kind is File, else NoFile.
    FileFacts Facts; // The file's when Kind is File.
};

// Opens the path for reading when it names a regular file, with one open and one
// look at what it names, and the sequential-scan hint for a file of more than one
// block; says what else it names otherwise. Never waits (a FIFO is no file).
[[nodiscard]] OpenedPath OpenPath(const char* path);

// The file that OpenPath opens, or NoFile.
[[nodiscard]] int OpenForReading(const char* path);

std::uint64_t FileSize(int file);

// The size and modification time of an open file, from one look; all zero when they
// cannot be read.
FileFacts GetFileFacts(int file);

// Reads up to length bytes from offset without moving the file's position. The
// count read: 0 at the end of the file or on a failed read.
std::size_t ReadAt(int file, std::uint64_t offset, void* buffer, std::size_t length);

// Moves the position of the next read or send; false on failure.
bool SetPosition(int file, std::uint64_t offset);

struct BlockOutcome {
    std::size_t Bytes; // Bytes sent; 0 at the end of the file or on a failed read.
    bool SendFailed; // The connection failed: the transfer is interrupted.
    bool WouldWait; // A socket without waits took no more for now: Bytes may be fewer.
};

// Sends the next block of at most maxBytes from the file's position to the socket,
// whole, with sendfile() where the kernel allows and read and send otherwise; the
// position moves on by what was sent. On a socket that does not wait, or once its
// send time-out runs out, it returns as soon as the socket takes no more, with what
// went so far, so that the caller can look at the connection's progress while the
// client is slow.
BlockOutcome SendFileBlock(int file, int socket, std::size_t maxBytes);

void CloseFile(int file);

// A new, empty temporary file in the current directory whose name begins with
// "lst", already removed from the folder so that nothing is left when it is closed.
// Open for reading and writing. NoFile when it cannot be created.
[[nodiscard]] int CreateListingFile();

// Appends bytes at the file's position; false when not all were written.
bool WriteFile(int file, const void* data, std::size_t length);

// Memory that a folder's names may take, asked for before they grow: Take may
// refuse, which ends the search as one of a folder that cannot be searched, and
// Release gives back what was taken once the names are freed. Both get Context.
struct NameMemory {
    bool (*Take)(void* context, std::size_t bytes);
    void (*Release)(void* context, std::size_t bytes);
    void* Context;
};

// Folder search. Yields ".", then "..", then the folder's other entries sorted by
// name (letters a-z folded to upper case, then byte order). Hidden entries are
// listed like any other.
// A Linux file name has at most 255 bytes (NAME_MAX), and its terminator.
constexpr std::size_t FolderEntryNameCapacity = 256;

struct FolderEntry {
    bool IsFolder; // A folder or a link to one; its Size is then 0.
    std::uint64_t Size;
    char Name[FolderEntryNameCapacity];
};

struct FolderSearch;

// Starts a search of the folder and yields its first entry; null when the folder
// cannot be searched. The names take memory (about their length and 5 bytes each)
// from memory when it is given.
[[nodiscard]] FolderSearch* FindFirstEntry(
    const char* folderPath, FolderEntry* entry, const NameMemory* memory = nullptr);
// The next entry; false when there is none left.
bool FindNextEntry(FolderSearch* search, FolderEntry* entry);
void FindClose(FolderSearch* search);

// Folder walk: the entries of one folder in the order of a search, each a regular
// file or a folder (links followed) that this process may open for reading, as the
// system's own check of the rights says; nothing is opened. ".", "..", entries
// that may not be opened, and sockets, FIFOs and devices are passed over.
struct WalkEntry {
    bool IsFolder;
    FileFacts Facts; // A folder's Size is 0.
    const char* Name; // Valid until the next entry.
    std::size_t NameLength;
};

struct WalkedFolder;

// Opens the folder at path and reads its names, taking their memory from memory
// when given; facts gets the folder's own. Null when it cannot be opened or
// searched, or the memory was refused.
[[nodiscard]] WalkedFolder* OpenWalkedFolder(const char* path, FileFacts* facts, const NameMemory* memory = nullptr);
// The next entry; false when there is none left.
bool NextWalkEntry(WalkedFolder* folder, WalkEntry* entry);
// Closes the folder and gives its names' memory back.
void CloseWalkedFolder(WalkedFolder* folder);

}
