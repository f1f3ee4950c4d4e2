// The REGEDIT4 text form of the per-user store: parsing and writing it. Reading
// skips lines it cannot understand; writing emits a form that reads back the same.
#pragma once

#include "platform/registry/Registry.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform::registry {

struct RegValue {
    std::string Name; // Empty for the default value ("@").
    ValueType Type;
    std::string Data; // Raw bytes; a String value's bytes end with its zero.
};

struct RegKey {
    std::string Path; // As written, e.g. HKEY_CURRENT_USER\Software\...
    std::vector<RegValue> Values;
};

struct RegFile {
    std::vector<RegKey> Keys;
};

// Parses a file's text: CR LF or LF line ends, continued hex lines, escaped
// strings. Lines that cannot be read are skipped; a repeated value replaces the
// earlier one; keys and value names match without regard to ASCII case.
RegFile ParseRegFile(std::string_view text);

// Writes the whole file: "REGEDIT4", an empty line, then each key and its values.
std::string SerializeRegFile(const RegFile& file);

// Case-blind lookups; null when absent.
RegKey* FindKey(RegFile& file, std::string_view path);
RegValue* FindValue(RegKey& key, std::string_view name);

}
