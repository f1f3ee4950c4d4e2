// A private link's key as it may stand in a URL: each letter as itself in either
// case or percent-encoded, and texts with the key written "<link>" instead.
#pragma once

#include <cstddef>
#include <string>

// What a shown text has in the key's place.
constexpr const char* HiddenLinkKey = "<link>";

// Reads one letter of a URL at text: a byte, or the byte that "%XX" encodes; gives
// it in lower case and the count of bytes it took (0 at the text's end).
char ReadKeyLetter(const char* text, std::size_t* taken);

// The count of bytes at text that spell key (each letter as ReadKeyLetter reads
// it); 0 when they do not, or key is empty. key is lower case. Every letter of
// key is read and compared, so that the time taken does not tell how much of a
// guess was right.
std::size_t KeySpelledAt(const char* text, const char* key);

// The text with every place that spells key replaced by HiddenLinkKey; the text as
// it is for an empty key.
std::string HideLinkKey(const char* text, const char* key);
