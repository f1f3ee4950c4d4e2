// The name a received file is stored under: whatever the client names, one plain
// entry of the receive folder that is visible, valid UTF-8 and at most 255 bytes,
// and its numbered forms for a name that is taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// A Linux file name: at most 255 bytes, and the terminator.
constexpr std::size_t StoredNameCapacity = 256;

// The name for what the client called raw: only the part after its last '/' or
// '\'; each byte of a C0 control, DEL or invalid UTF-8 made '_'; a leading '.'
// made '_'; empty, "." or ".." made "received-YYYYMMDD-HHMMSS" of nowSeconds
// (since 1970) in local time; cut to 255 bytes at a character, keeping its
// extension (a last '.' and at most 64 bytes after it).
void MakeReceivedName(std::string_view raw, std::int64_t nowSeconds, char (&name)[StoredNameCapacity]);

// The name's form "NAME (number).EXT", the number before the last extension
// ("a.tar (2).gz", "notes (2)"), its name part cut at a character so that the whole
// fits 255 bytes.
void NumberReceivedName(const char* name, unsigned number, char (&numbered)[StoredNameCapacity]);

// The URL with every %XX decoded, a NUL among them (MakeReceivedName makes it '_'
// with the other controls), as a PUT names its file: an encoded '/' then divides
// segments too. Writes at most capacity - 1 bytes and a terminator; the count.
std::size_t PutNameFromUrl(const char* url, char* name, std::size_t capacity);
