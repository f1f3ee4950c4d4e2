// Small rules shared by reading and writing the REGEDIT4 text.
#pragma once

#include "platform/registry/RegFile.h"

#include <string_view>
#include <vector>

namespace platform::registry::detail {

// A key path or value name fits in one line of the text, read back the same: no
// line end and no zero byte in it.
constexpr bool IsWritableName(std::string_view name)
{
    return name.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Replaces the type and bytes of the value of the same name (case-blind), where it
// stands and as it is spelled, or appends the value.
void PutValue(std::vector<RegValue>& values, RegValue value);

constexpr int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}
