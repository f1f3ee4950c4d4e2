// The registry: the per-user store of named values under keys (a REGEDIT4 text
// file), and a read-only view of file-type associations over the MIME database.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::registry {

enum class Hive {
    CurrentUser, // $XDG_CONFIG_HOME/lintrawen-httpd/user.reg
    ClassesRoot, // File types: ".ext" keys and MIME type class keys, read only.
};

enum class ValueType : std::uint32_t {
    None = 0,
    String = 1, // REG_SZ: text and its terminating zero.
    ExpandString = 2,
    Binary = 3,
    Dword = 4,
    MultiString = 7,
};

// An open key; only platform/registry defines it.
struct Key;

// Opens a key of the current user for reading and writing, creating it (and
// writing the store at once) when absent. Null when the store cannot be read or the
// new key cannot be written (also for a path holding a line end, which no section
// line could carry). UI thread only.
[[nodiscard]] Key* CreateKey(const char* path);

// Opens an existing key for reading; null when there is no such key.
[[nodiscard]] Key* OpenKey(Hive hive, const char* path);

enum class QueryResult {
    Copied, // The value's bytes were copied to the start of the field.
    Absent, // No such value: the field is untouched.
    TooSmall, // The value does not fit: the field is untouched.
};

// Copies a value's bytes, whatever its type, to the start of field when they fit in
// fieldSize bytes; the rest of the field keeps what it held. A null or empty name
// is the key's default value. copiedBytes, when given, gets the value's length (also
// when TooSmall; 0 when Absent). A null key has no values.
QueryResult QueryValue(
    Key* key, const char* name, void* field, std::size_t fieldSize, std::size_t* copiedBytes = nullptr);

// Creates or replaces a value of a current-user key. The change is written to the
// store when the key is closed. False for a key of the read-only view, and for a name
// holding a line end, which no value line could carry.
bool SetValue(Key* key, const char* name, ValueType type, const void* data, std::size_t length);

// Closes the key. For a current-user key with changes, first replaces the store
// atomically with every key and value it holds plus the changes; false when that
// write failed, in which case the store on disk is unchanged. False for a null key.
bool CloseKey(Key* key);

}
