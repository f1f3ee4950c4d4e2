// The generated HTML listing of a folder that has no default file.
#pragma once

// The content type of a listing: file names on Linux are UTF-8.
constexpr const char* ListingContentType = "text/html; charset=utf-8";

// Writes the listing of the folder that the request URL names under localRoot into a
// new temporary file and returns it open and positioned at its start; closing it
// removes it. Appends a '/' to the URL in place when it lacks one (the buffer has room
// for it). The URL is percent-decoded for the page; every name and text is
// HTML-escaped and every link percent-encoded. NoFile when no file could be made.
int BuildDirectoryListing(const char* localRoot, char* requestUrl);
