// The generated HTML listing of a folder that has no default file.
#pragma once

// The content type of a listing: file names on Linux are UTF-8.
constexpr const char* ListingContentType = "text/html; charset=utf-8";

// Whether the listed folder is the local root folder itself, whose ".." leads
// outside the root and is therefore not listed.
enum class ListedFolder { Root, BelowRoot };

struct RequestMemory;

// Writes the listing of the folder at folderPath, whose decoded URL (ending with
// '/') is url, into a new temporary file and returns it open and positioned at its
// start; closing it removes it. Every name and text is HTML-escaped and every link
// percent-encoded, and starts with linkPrefix: "/KEY" under a private link, which
// the page's text does not show. The folder's names take their memory from memory while they are
// read. NoFile when no file could be made, or the memory was refused (memory is
// then marked Refused). With SendOffer::Shown, the page links to the send page.
enum class SendOffer { Hidden, Shown };
int BuildDirectoryListing(const char* folderPath, const char* url, ListedFolder folder, SendOffer offer,
    RequestMemory& memory, const char* linkPrefix = "");
