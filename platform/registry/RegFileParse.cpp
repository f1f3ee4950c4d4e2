// Reading the REGEDIT4 text: one line at a time, each a section, a value, a comment
// or something unrecognised. Whatever cannot be read is skipped, so a damaged file
// still yields every good key and value.
#include "platform/registry/RegFile.h"
#include "platform/registry/detail/AsciiCase.h"
#include "platform/registry/detail/RegFileText.h"

#include <cstdint>
#include <optional>

namespace platform::registry {

namespace {

using detail::StartsWithIgnoringAsciiCase;

constexpr std::size_t NoKey = static_cast<std::size_t>(-1);

// Lines of the text, split at LF; a CR before the LF goes with the trailing blanks.
class LineCursor {
public:
    explicit LineCursor(std::string_view text)
        : text_(text)
    {
    }

    bool Next(std::string_view& line)
    {
        if (!Peek(line))
            return false;
        position_ += line.size() + 1;
        return true;
    }

    bool Peek(std::string_view& line) const
    {
        if (position_ > text_.size())
            return false;
        std::size_t end = text_.find('\n', position_);
        if (end == std::string_view::npos)
            end = text_.size();
        line = text_.substr(position_, end - position_);
        return true;
    }

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

// Leading blanks are the indentation of continued hex lines; trailing blanks and
// CRs come from editors and CR LF line ends.
std::string_view TrimLine(std::string_view line)
{
    std::size_t last = line.find_last_not_of(" \t\r");
    if (last == std::string_view::npos)
        return {};
    std::size_t first = line.find_first_not_of(" \t");
    return line.substr(first, last - first + 1);
}

std::string_view SkipBlanks(std::string_view text)
{
    std::size_t first = text.find_first_not_of(" \t");
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// A line that starts a section, a value or a comment ends a run of continued lines.
bool StartsOwnLine(std::string_view line)
{
    return !line.empty() && (line[0] == '[' || line[0] == '"' || line[0] == '@' || line[0] == ';');
}

std::size_t EnterSection(RegFile& file, std::string_view line)
{
    if (line.size() < 3 || line.back() != ']')
        return NoKey;
    std::string_view path = line.substr(1, line.size() - 2);
    // "[-path]" deletes a key in an import; this store is never changed by text.
    if (path[0] == '-' || !detail::IsWritableName(path))
        return NoKey;
    for (std::size_t i = 0; i < file.Keys.size(); ++i) {
        if (detail::EqualsIgnoringAsciiCase(file.Keys[i].Path, path))
            return i;
    }
    file.Keys.push_back(RegKey { std::string(path), {} });
    return file.Keys.size() - 1;
}

// Reads a quoted text at the start of rest, undoing the backslash escapes, and
// leaves rest after the closing quote. False when the quote is not closed.
bool ReadQuoted(std::string_view& rest, std::string& out)
{
    for (std::size_t i = 1; i < rest.size(); ++i) {
        if (rest[i] == '\\') {
            if (++i == rest.size())
                return false;
        } else if (rest[i] == '"') {
            rest.remove_prefix(i + 1);
            return true;
        }
        out += rest[i];
    }
    return false;
}

// Joins hex data continued with trailing backslashes over the following lines.
std::string JoinContinuedLines(std::string_view first, LineCursor& lines)
{
    std::string joined(first);
    std::string_view next;
    while (!joined.empty() && joined.back() == '\\') {
        joined.pop_back();
        if (!lines.Peek(next) || TrimLine(next).empty() || StartsOwnLine(TrimLine(next)))
            break;
        lines.Next(next);
        joined += TrimLine(next);
    }
    return joined;
}

std::optional<std::uint32_t> ReadHexNumber(std::string_view digits, std::size_t maxDigits)
{
    if (digits.empty() || digits.size() > maxDigits)
        return std::nullopt;
    std::uint32_t number = 0;
    for (char c : digits) {
        int digit = detail::HexDigitValue(c);
        if (digit < 0)
            return std::nullopt;
        number = (number << 4) | static_cast<std::uint32_t>(digit);
    }
    return number;
}

// Comma-separated bytes of one or two hex digits; one trailing comma is allowed.
std::optional<std::string> ReadHexBytes(std::string_view text)
{
    std::string bytes;
    text = SkipBlanks(text);
    while (!text.empty()) {
        std::size_t comma = text.find(',');
        std::string_view item = TrimLine(text.substr(0, comma));
        std::optional<std::uint32_t> byte = ReadHexNumber(item, 2);
        if (!byte)
            return std::nullopt;
        bytes += static_cast<char>(*byte);
        text = comma == std::string_view::npos ? std::string_view() : SkipBlanks(text.substr(comma + 1));
    }
    return bytes;
}

// Reads hex:, hex(N): and the bytes after them, with any continued lines.
std::optional<RegValue> ReadHexData(std::string_view data, LineCursor& lines)
{
    ValueType type = ValueType::Binary;
    data.remove_prefix(3);
    if (!data.empty() && data[0] == '(') {
        std::size_t close = data.find(')');
        std::optional<std::uint32_t> number
            = close == std::string_view::npos ? std::nullopt : ReadHexNumber(data.substr(1, close - 1), 8);
        if (!number)
            return std::nullopt;
        type = static_cast<ValueType>(*number);
        data.remove_prefix(close + 1);
    }
    if (data.empty() || data[0] != ':')
        return std::nullopt;
    std::optional<std::string> bytes = ReadHexBytes(JoinContinuedLines(data.substr(1), lines));
    if (!bytes)
        return std::nullopt;
    return RegValue { {}, type, std::move(*bytes) };
}

std::optional<RegValue> ReadData(std::string_view data, LineCursor& lines)
{
    if (!data.empty() && data[0] == '"') {
        std::string text;
        if (!ReadQuoted(data, text) || !data.empty())
            return std::nullopt;
        text += '\0';
        return RegValue { {}, ValueType::String, std::move(text) };
    }
    if (StartsWithIgnoringAsciiCase(data, "dword:")) {
        std::optional<std::uint32_t> number = ReadHexNumber(data.substr(6), 8);
        if (!number)
            return std::nullopt;
        std::string bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<char>(*number >> (8 * i));
        return RegValue { {}, ValueType::Dword, std::move(bytes) };
    }
    if (StartsWithIgnoringAsciiCase(data, "hex"))
        return ReadHexData(data, lines);
    // Anything else, a "name"=- deletion among them, is not a value.
    return std::nullopt;
}

void ReadValueLine(RegFile& file, std::size_t key, std::string_view line, LineCursor& lines)
{
    std::string name;
    if (line[0] == '@')
        line.remove_prefix(1);
    // A name cannot hold a CR or a zero byte, as no line could write it back.
    else if (!ReadQuoted(line, name) || !detail::IsWritableName(name))
        return;
    line = SkipBlanks(line);
    if (line.empty() || line[0] != '=')
        return;
    std::optional<RegValue> value = ReadData(SkipBlanks(line.substr(1)), lines);
    if (!value || key == NoKey)
        return;
    value->Name = std::move(name);
    detail::PutValue(file.Keys[key].Values, std::move(*value));
}

}

RegFile ParseRegFile(std::string_view text)
{
    constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, ByteOrderMark.size()) == ByteOrderMark)
        text.remove_prefix(ByteOrderMark.size());
    RegFile file;
    LineCursor lines(text);
    std::size_t key = NoKey;
    std::string_view line;
    for (bool first = true; lines.Next(line); first = false) {
        line = TrimLine(line);
        if (line.empty() || line[0] == ';' || (first && line == "REGEDIT4"))
            continue;
        if (line[0] == '[')
            key = EnterSection(file, line);
        else if (line[0] == '"' || line[0] == '@')
            ReadValueLine(file, key, line, lines);
    }
    return file;
}

}
