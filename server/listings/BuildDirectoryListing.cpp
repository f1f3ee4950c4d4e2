// BuildDirectoryListing: the head, the table head, one row per entry of the folder
// search (the first entry left out) and the footer, each formatted whole in a
// buffer of fixed size that goes to the listing file whenever it is full, so a
// folder of any size takes fixed memory and a large one takes one write per 64 KiB,
// not per row.
#include "server/listings/BuildDirectoryListing.h"

#include "platform/files/Files.h"
#include "server/listings/ListingPieces.h"
#include "server/listings/ListingTypeText.h"
#include "server/replies/RequestMemory.h"

#include <cstring>
#include <memory>

namespace files = platform::files;

namespace {

// Pieces on their way to the listing file, each formatted right where it goes out,
// in a buffer that is written out whenever less than a piece's room is left.
struct ListingWriter {
    int File;
    char Pending[64 * 1024 + ListingPieceCapacity];
    std::size_t Length = 0;

    void Flush()
    {
        // A failed write is not noticed: the page is then shorter, and the reply
        // sends what the file holds.
        (void)files::WriteFile(File, Pending, Length);
        Length = 0;
    }

    // Room for the next piece.
    ListingPiece Next()
    {
        if (sizeof Pending - Length < ListingPieceCapacity)
            Flush();
        return ListingPiece { Pending + Length, sizeof Pending - Length, 0 };
    }

    // Takes the piece that Next gave, once it is formatted.
    void Keep(const ListingPiece& piece) { Length += piece.Length; }
};

void WriteRows(ListingWriter& writer, const char* folderPath, const ListingLinks& links, ListedFolder folder,
    RequestMemory& memory)
{
    files::FolderEntry entry;
    const files::NameMemory names = NameMemoryFor(memory);
    files::FolderSearch* search = files::FindFirstEntry(folderPath, &entry, &names);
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
        FindTypeText(entry.Name, entry.IsFolder, typeText);
        ListingPiece row = writer.Next();
        FormatListingRow(row, links, entry.Name, entry.IsFolder, entry.Size, typeText, white);
        writer.Keep(row);
    }
    files::FindClose(search);
}

}

int BuildDirectoryListing(const char* folderPath, const char* url, ListedFolder folder, SendOffer offer,
    RequestMemory& memory, const char* linkPrefix)
{
    const ListingLinks links { url, linkPrefix };
    int file = files::CreateListingFile();
    if (file == files::NoFile)
        return files::NoFile;
    // On the heap: a connection thread's stack stays small.
    std::unique_ptr<ListingWriter> writer(new ListingWriter);
    writer->File = file;
    ListingPiece piece = writer->Next();
    FormatListingHead(piece, url);
    writer->Keep(piece);
    piece = writer->Next();
    FormatListingTableHead(piece, links, offer == SendOffer::Shown);
    writer->Keep(piece);
    WriteRows(*writer, folderPath, links, folder, memory);
    // A page without the rows that the budget refused would be no truthful listing.
    if (memory.Refused) {
        files::CloseFile(file);
        return files::NoFile;
    }
    piece = writer->Next();
    FormatListingFooter(piece);
    writer->Keep(piece);
    writer->Flush();
    if (!files::SetPosition(file, 0)) {
        files::CloseFile(file);
        return files::NoFile;
    }
    return file;
}
