/*
 * Flattens parsed keys and values into text in their stored order, so that two results can be
 * compared as plain strings.
 */
#include "tests/platform/registry/RegFileDump.h"

#include <cstdio>

namespace httpd::test {

std::string DumpRegFile(const platform::registry::RegFile& file)
{
    std::string out;
    for (const auto& key : file.Keys) {
        out += "[" + key.Path + "]\n";
        for (const auto& value : key.Values) {
            char type[16];
            std::snprintf(type, sizeof type, "=%x:", static_cast<unsigned>(value.Type));
            out += value.Name + type;
            for (std::size_t i = 0; i < value.Data.size(); ++i) {
                char byte[4];
                // The cast stops sign extension: byte 0xff prints as "ff", which fits the field.
                std::snprintf(byte, sizeof byte, i ? ",%02x" : "%02x", static_cast<unsigned char>(value.Data[i]));
                out += byte;
            }
            out += "\n";
        }
    }
    return out;
}

}
