// Writing the REGEDIT4 text: each value in the plainest form that reads back to the
// same type and bytes ("text", dword:, hex:, else hex(N):), LF line ends.
#include "platform/registry/RegFile.h"
#include "platform/registry/detail/RegFileText.h"

#include <cstdint>

namespace platform::registry {

namespace {

constexpr char HexDigits[] = "0123456789abcdef";

void AppendQuoted(std::string& out, std::string_view text)
{
    out += '"';
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
}

// Text and one terminating zero, with nothing a quoted line could not carry.
bool IsPlainText(std::string_view data)
{
    return !data.empty() && data.back() == '\0' && detail::IsWritableName(data.substr(0, data.size() - 1));
}

void AppendHexBytes(std::string& out, std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            out += ',';
        const auto byte = static_cast<unsigned char>(bytes[i]);
        out += HexDigits[byte >> 4];
        out += HexDigits[byte & 0x0f];
    }
}

// The type number in lower-case hex without leading zeros, as in hex(7):.
void AppendTypeNumber(std::string& out, std::uint32_t type)
{
    char digits[8];
    int count = 0;
    do {
        digits[count++] = HexDigits[type & 0x0f];
        type >>= 4;
    } while (type != 0);
    while (count > 0)
        out += digits[--count];
}

void AppendData(std::string& out, const RegValue& value)
{
    if (value.Type == ValueType::String && IsPlainText(value.Data)) {
        AppendQuoted(out, std::string_view(value.Data).substr(0, value.Data.size() - 1));
    } else if (value.Type == ValueType::Dword && value.Data.size() == 4) {
        // The bytes are the number least significant first; the text shows it most significant first.
        out += "dword:";
        for (int i = 3; i >= 0; --i)
            AppendHexBytes(out, std::string_view(value.Data).substr(i, 1));
    } else if (value.Type == ValueType::Binary) {
        out += "hex:";
        AppendHexBytes(out, value.Data);
    } else {
        out += "hex(";
        AppendTypeNumber(out, static_cast<std::uint32_t>(value.Type));
        out += "):";
        AppendHexBytes(out, value.Data);
    }
}

void AppendKey(std::string& out, const RegKey& key)
{
    out += '[';
    out += key.Path;
    out += "]\n";
    for (const RegValue& value : key.Values) {
        // Names that no line can hold never come from the reader or the store's own calls.
        if (!detail::IsWritableName(value.Name))
            continue;
        if (value.Name.empty())
            out += '@';
        else
            AppendQuoted(out, value.Name);
        out += '=';
        AppendData(out, value);
        out += '\n';
    }
    out += '\n';
}

}

std::string SerializeRegFile(const RegFile& file)
{
    std::string out = "REGEDIT4\n\n";
    for (const RegKey& key : file.Keys) {
        // A path that would not read back as this key's section is left out.
        if (key.Path.empty() || key.Path[0] == '-' || !detail::IsWritableName(key.Path))
            continue;
        AppendKey(out, key);
    }
    return out;
}

}
