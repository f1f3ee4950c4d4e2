// BuildDirectoryListing: the head, the table head, one row per entry of the folder
// search (the first entry left out) and the footer, each formatted whole and passed
// on to the listing file at once through a buffer of fixed size, so a folder of any
// size takes fixed memory and a large one takes one write per 64 KiB, not per row.
#include "server/BuildDirectoryListing.h"

#include "platform/files/Files.h"
#include "platform/registry/Registry.h"
#include "server/ListingPieces.h"

#include <cstring>
#include <memory>

namespace files = platform::files;
namespace registry = platform::registry;

namespace {

constexpr std::size_t TypeTextCapacity = 128;

// Reads a key's default value as text; false when the key or the value is missing
// or the value does not fit with its terminator.
bool ReadDefaultText(const char* keyName, char (&text)[TypeTextCapacity])
{
    registry::Key* key = registry::OpenKey(registry::Hive::ClassesRoot, keyName);
    if (!key)
        return false;
    std::memset(text, 0, sizeof text);
    bool read = registry::QueryValue(key, nullptr, text, sizeof text) == registry::QueryResult::Copied
        && text[sizeof text - 1] == '\0';
    (void)registry::CloseKey(key);
    if (!read)
        text[0] = '\0';
    return read;
}

// The Type column: "Folder", or the display name of the file type that the name's
// extension names through its class, or empty.
void FindTypeText(const files::FolderEntry& entry, char (&typeText)[TypeTextCapacity])
{
    typeText[0] = '\0';
    if (entry.IsFolder) {
        std::strcpy(typeText, "Folder");
        return;
    }
    const char* extension = std::strrchr(entry.Name, '.');
    char className[TypeTextCapacity];
    if (!extension || !ReadDefaultText(extension, className))
        return;
    (void)ReadDefaultText(className, typeText);
}

// Pieces on their way to the listing file.
struct ListingWriter {
    int File;
    ListingPiece Piece; // The piece being formatted.
    char Pending[64 * 1024];
    std::size_t Length = 0;

    void Flush()
    {
        // A failed write is not noticed: the page is then shorter, and the reply
        // sends what the file holds.
        (void)files::WriteFile(File, Pending, Length);
        Length = 0;
    }

    // Passes the formatted piece on.
    void Write()
    {
        if (Length + Piece.Length > sizeof Pending)
            Flush();
        std::memcpy(Pending + Length, Piece.Text, Piece.Length);
        Length += Piece.Length;
    }
};

void WriteRows(ListingWriter& writer, const char* folderPath, const char* url, ListedFolder folder)
{
    files::FolderEntry entry;
    files::FolderSearch* search = files::FindFirstEntry(folderPath, &entry);
    // A folder that cannot be searched gives a page without rows.
    if (!search)
        return;
    // The search's first entry is left out: in an ordinary folder it is ".".
    bool white = false;
    char typeText[TypeTextCapacity];
    while (files::FindNextEntry(search, &entry)) {
        if (folder == ListedFolder::Root && std::strcmp(entry.Name, "..") == 0)
            continue;
        white = !white;
        FindTypeText(entry, typeText);
        FormatListingRow(writer.Piece, url, entry.Name, entry.IsFolder, entry.Size, typeText, white);
        writer.Write();
    }
    files::FindClose(search);
}

}

int BuildDirectoryListing(const char* folderPath, const char* url, ListedFolder folder)
{
    int file = files::CreateListingFile();
    if (file == files::NoFile)
        return files::NoFile;
    // On the heap: a connection thread's stack stays small.
    std::unique_ptr<ListingWriter> writer(new ListingWriter);
    writer->File = file;
    FormatListingHead(writer->Piece, url);
    writer->Write();
    FormatListingTableHead(writer->Piece, url);
    writer->Write();
    WriteRows(*writer, folderPath, url, folder);
    FormatListingFooter(writer->Piece);
    writer->Write();
    writer->Flush();
    if (!files::SetPosition(file, 0)) {
        files::CloseFile(file);
        return files::NoFile;
    }
    return file;
}
