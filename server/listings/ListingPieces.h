// The pieces of a folder listing page: head, table head, one row per entry, footer.
// Each piece is formatted whole into a fixed buffer, escaped and encoded so that no
// name can add markup to the page and every link leads back to its entry.
#pragma once

#include <cstddef>
#include <cstdint>

// Holds the longest piece: the table head with a URL of 4,095 bytes (the longest
// path there is), every byte escaped as "&quot;" in the heading and percent-encoded
// in the archive's link; a row's link has that URL and a 255-byte name
// percent-encoded, which is shorter.
constexpr std::size_t ListingPieceCapacity = 48 * 1024;

// Where a piece is formatted: at least ListingPieceCapacity bytes, so that the
// writer can have pieces formatted right where they go out, without a copy.
struct ListingPiece {
    char* Text;
    std::size_t Capacity;
    std::size_t Length;
};

// The folder's URL as the page shows it and as its links begin.
struct ListingLinks {
    const char* Url; // The folder's decoded URL, ending with '/'.
    const char* Prefix; // What every link has before Url: "/KEY" under a private link, else "".
};

// url is the folder's decoded URL, ending with '/'.
void FormatListingHead(ListingPiece& piece, const char* url);
// The heading, the link to the folder as one archive, with offersSend the link to
// the send page, and the table's first row.
void FormatListingTableHead(ListingPiece& piece, const ListingLinks& links, bool offersSend);
// One entry: white for the first row and every second after it; folders in bold;
// the link text and the type text cut to 40 characters.
void FormatListingRow(ListingPiece& piece, const ListingLinks& links, const char* name, bool isFolder,
    std::uint64_t size, const char* typeText, bool white);
void FormatListingFooter(ListingPiece& piece);
