#include "server/listings/ListingPieces.h"

#include "server/text/HtmlText.h"
#include "server/text/ServerString.h"
#include "server/text/UrlCoding.h"

#include <charconv>
#include <cstring>

namespace {

constexpr std::size_t ShownCharacters = 40;

void Start(ListingPiece& piece)
{
    piece.Length = 0;
    piece.Text[0] = '\0';
}

void Append(ListingPiece& piece, const char* text)
{
    std::size_t length = std::strlen(text);
    if (piece.Length + length < piece.Capacity) {
        std::memcpy(piece.Text + piece.Length, text, length + 1);
        piece.Length += length;
    }
}

void AppendEscaped(ListingPiece& piece, const char* text, std::size_t maxCharacters = AllCharacters)
{
    (void)AppendHtmlEscaped(text, maxCharacters, piece.Text, piece.Capacity, &piece.Length);
}

// The key's letters need no encoding: the prefix goes as it is.
void AppendLink(ListingPiece& piece, const ListingLinks& links)
{
    Append(piece, links.Prefix);
    (void)PercentEncode(links.Url, piece.Text, piece.Capacity, &piece.Length);
}

}

void FormatListingHead(ListingPiece& piece, const char* url)
{
    Start(piece);
    Append(piece, "<html>\r\n<head>\r\n<meta name=\"generator\" content=\"");
    AppendEscaped(piece, ServerString);
    // Without it a phone lays the page out 980 px wide and shows its text too small
    // to read or tap.
    Append(
        piece, "\">\r\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n<title>Listing of ");
    AppendEscaped(piece, url);
    Append(piece, "</title>\r\n</head>\r\n");
}

void FormatListingTableHead(ListingPiece& piece, const ListingLinks& links, bool offersSend)
{
    Start(piece);
    Append(piece, "<body>\r\n<h1>Listing of ");
    AppendEscaped(piece, links.Url);
    Append(piece, "</h1>\r\n<p><a href=\"");
    AppendLink(piece, links);
    Append(piece, "?zip\">Download this folder as one .zip file</a></p>\r\n");
    if (offersSend) {
        Append(piece, "<p><a href=\"");
        Append(piece, links.Prefix);
        Append(piece, "/?send\">Send files to this computer</a></p>\r\n");
    }
    Append(piece,
        "<p><table border=\"0\" cellspacing=\"0\">\r\n"
        "<tr><td width=\"200\"><tt><b>File</b></tt></td><td align=\"right\"><tt><b>Size</b></tt></td>"
        "<td width=\"10\"></td><td><tt><b>Type</b></tt></td></tr>\r\n");
}

void FormatListingRow(ListingPiece& piece, const ListingLinks& links, const char* name, bool isFolder,
    std::uint64_t size, const char* typeText, bool white)
{
    Start(piece);
    Append(piece, white ? "<tr bgcolor=\"#FFFFFF\"><td><tt>" : "<tr bgcolor=\"#F8F8F8\"><td><tt>");
    Append(piece, isFolder ? "<b><a href=\"" : "<a href=\"");
    // The link is the folder's URL and the name, percent-encoded, so that names
    // with '#', '?', '%', spaces or non-ASCII letters all open the right entry.
    AppendLink(piece, links);
    (void)PercentEncode(name, piece.Text, piece.Capacity, &piece.Length);
    Append(piece, "\">");
    AppendEscaped(piece, name, ShownCharacters);
    Append(piece, isFolder ? "</a></b>" : "</a>");
    char sizeText[32];
    // Without printf's machinery: a listing formats one number a row.
    *std::to_chars(sizeText, sizeText + sizeof sizeText - 1, size).ptr = '\0';
    Append(piece, "</tt></td><td align=\"right\"><tt>");
    Append(piece, sizeText);
    Append(piece, "</tt></td><td></td><td><tt>");
    AppendEscaped(piece, typeText, ShownCharacters);
    Append(piece, "</tt></td></tr>\r\n");
}

void FormatListingFooter(ListingPiece& piece)
{
    Start(piece);
    Append(piece, "</table></p>\r\n<hr><i>Produced by ");
    AppendEscaped(piece, ServerString);
    Append(piece, "</i></body>\r\n</html>\r\n");
}
