// BuildDirectoryListing: the head, the table head, one row per entry of the folder
// search (the first entry left out) and the footer, each written to the listing
// file as soon as it is formatted, so a folder of any size takes fixed memory.
#include "server/BuildDirectoryListing.h"

#include "platform/files/Files.h"
#include "platform/registry/Registry.h"
#include "server/HtmlText.h"
#include "server/MapUrlToPath.h"
#include "server/Request.h"
#include "server/ServerString.h"
#include "server/UrlCoding.h"

#include <cstdio>
#include <cstring>

namespace files = platform::files;
namespace registry = platform::registry;

namespace {

// Holds the longest piece: a row whose link is a 252-byte URL and a 255-byte name,
// every byte percent-encoded, and two 40-character texts of 4-byte characters,
// every byte escaped.
constexpr std::size_t PieceCapacity = 4096;
constexpr std::size_t TypeTextCapacity = 128;
constexpr std::size_t ShownCharacters = 40;

struct Piece {
    char Text[PieceCapacity];
    std::size_t Length = 0;

    void Append(const char* text)
    {
        std::size_t length = std::strlen(text);
        if (Length + length < sizeof Text) {
            std::memcpy(Text + Length, text, length + 1);
            Length += length;
        }
    }
    void AppendEscaped(const char* text, std::size_t maxCharacters = AllCharacters)
    {
        (void)AppendHtmlEscaped(text, maxCharacters, Text, sizeof Text, &Length);
    }
};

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

void WriteHead(int file, const char* url)
{
    Piece piece;
    piece.Append("<html>\r\n<head>\r\n<meta name=\"generator\" content=\"");
    piece.AppendEscaped(ServerString);
    piece.Append("\">\r\n<title>Listing of ");
    piece.AppendEscaped(url);
    piece.Append("</title>\r\n</head>\r\n");
    (void)files::WriteFile(file, piece.Text, piece.Length);
}

void WriteTableHead(int file, const char* url)
{
    Piece piece;
    piece.Append("<body>\r\n<h1>Listing of ");
    piece.AppendEscaped(url);
    piece.Append("</h1>\r\n<p><table border=\"0\" cellspacing=\"0\">\r\n"
                 "<tr><td width=\"200\"><tt><b>File</b></tt></td><td align=\"right\"><tt><b>Size</b></tt></td>"
                 "<td width=\"10\"></td><td><tt><b>Type</b></tt></td></tr>\r\n");
    (void)files::WriteFile(file, piece.Text, piece.Length);
}

void WriteRow(int file, const char* url, const files::FolderEntry& entry, bool white)
{
    char typeText[TypeTextCapacity];
    FindTypeText(entry, typeText);
    Piece piece;
    piece.Append(white ? "<tr bgcolor=\"#FFFFFF\"><td><tt>" : "<tr bgcolor=\"#F8F8F8\"><td><tt>");
    piece.Append(entry.IsFolder ? "<b><a href=\"" : "<a href=\"");
    // The link is the folder's URL and the name, percent-encoded, so that names
    // with '#', '?', '%', spaces or non-ASCII letters all open the right entry.
    (void)PercentEncode(url, piece.Text, sizeof piece.Text, &piece.Length);
    (void)PercentEncode(entry.Name, piece.Text, sizeof piece.Text, &piece.Length);
    piece.Append("\">");
    piece.AppendEscaped(entry.Name, ShownCharacters);
    piece.Append(entry.IsFolder ? "</a></b>" : "</a>");
    char size[32];
    std::snprintf(size, sizeof size, "%llu", static_cast<unsigned long long>(entry.Size));
    piece.Append("</tt></td><td align=\"right\"><tt>");
    piece.Append(size);
    piece.Append("</tt></td><td></td><td><tt>");
    piece.AppendEscaped(typeText, ShownCharacters);
    piece.Append("</tt></td></tr>\r\n");
    (void)files::WriteFile(file, piece.Text, piece.Length);
}

void WriteRows(int file, const char* folderPath, const char* url)
{
    files::FolderEntry entry;
    files::FolderSearch* search = files::FindFirstEntry(folderPath, &entry);
    // A folder that cannot be searched gives a page without rows.
    if (!search)
        return;
    // The search's first entry is left out: in an ordinary folder it is ".".
    bool white = false;
    while (files::FindNextEntry(search, &entry)) {
        white = !white;
        WriteRow(file, url, entry, white);
    }
    files::FindClose(search);
}

void WriteFooter(int file)
{
    Piece piece;
    piece.Append("</table></p>\r\n<hr><i>Produced by ");
    piece.AppendEscaped(ServerString);
    piece.Append("</i></body>\r\n</html>\r\n");
    (void)files::WriteFile(file, piece.Text, piece.Length);
}

}

int BuildDirectoryListing(const char* localRoot, char* requestUrl)
{
    std::size_t urlLength = std::strlen(requestUrl);
    if (urlLength == 0 || requestUrl[urlLength - 1] != '/') {
        requestUrl[urlLength] = '/';
        requestUrl[urlLength + 1] = '\0';
    }
    char url[RequestUrlCapacity];
    char folderPath[ResolvedPathCapacity];
    // The caller has already refused a URL whose decoded form holds a NUL byte.
    if (!PercentDecode(requestUrl, url, sizeof url) || !MapUrlToPath(localRoot, url, folderPath))
        return files::NoFile;

    int file = files::CreateListingFile();
    if (file == files::NoFile)
        return files::NoFile;
    WriteHead(file, url);
    WriteTableHead(file, url);
    WriteRows(file, folderPath, url);
    WriteFooter(file);
    if (!files::SetPosition(file, 0)) {
        files::CloseFile(file);
        return files::NoFile;
    }
    return file;
}
