// ReadPartFileName and ReadFormBoundary.
#include "server/uploads/FormHeaders.h"

#include "server/text/UrlCoding.h"

#include <cstring>
#include <string_view>

namespace {

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(std::string_view text, std::string_view word)
{
    if (text.size() != word.size())
        return false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (Lower(text[at]) != Lower(word[at]))
            return false;
    }
    return true;
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

struct Parameter {
    std::string_view Name;
    std::string_view Value; // Without its quotes.
};

// The next parameter after *at (at a ';'), moving *at past it; a quoted value
// ends at the next '"', as browsers send it. False when none is left.
bool NextParameter(std::string_view text, std::size_t* at, Parameter* parameter)
{
    if (*at >= text.size())
        return false;
    std::size_t start = *at + 1;
    const std::size_t equals = text.find_first_of("=;", start);
    if (equals == std::string_view::npos || text[equals] == ';') {
        parameter->Name = Trimmed(text.substr(start, equals == std::string_view::npos ? text.npos : equals - start));
        parameter->Value = {};
        *at = equals == std::string_view::npos ? text.size() : equals;
        return true;
    }
    parameter->Name = Trimmed(text.substr(start, equals - start));
    std::size_t value = equals + 1;
    while (value < text.size() && (text[value] == ' ' || text[value] == '\t'))
        ++value;
    if (value < text.size() && text[value] == '"') {
        const std::size_t close = text.find('"', value + 1);
        const std::size_t end = close == std::string_view::npos ? text.size() : close;
        parameter->Value = text.substr(value + 1, end - value - 1);
        const std::size_t next = text.find(';', end);
        *at = next == std::string_view::npos ? text.size() : next;
    } else {
        const std::size_t next = text.find(';', value);
        parameter->Value = Trimmed(text.substr(value, next == std::string_view::npos ? text.npos : next - value));
        *at = next == std::string_view::npos ? text.size() : next;
    }
    return true;
}

// Decodes %XX escapes into name; with onlyBrowserEscapes, only %22, %0D and %0A.
std::size_t Decode(std::string_view value, bool onlyBrowserEscapes, char* name, std::size_t capacity)
{
    std::size_t length = 0;
    for (std::size_t at = 0; at < value.size() && length + 1 < capacity; ++at) {
        const int high = value[at] == '%' && at + 2 < value.size() ? HexDigitValue(value[at + 1]) : -1;
        const int low = high >= 0 ? HexDigitValue(value[at + 2]) : -1;
        const int byte = high >= 0 && low >= 0 ? high * 16 + low : -1;
        if (byte >= 0 && (!onlyBrowserEscapes || byte == 0x22 || byte == 0x0D || byte == 0x0A)) {
            name[length++] = static_cast<char>(byte);
            at += 2;
        } else {
            name[length++] = value[at];
        }
    }
    name[length] = '\0';
    return length;
}

// filename*'s value: charset, language and the percent-encoded name; only UTF-8
// (and ASCII, a part of it) is read.
bool DecodeExtended(std::string_view value, char* name, std::size_t capacity, std::size_t* length)
{
    const std::size_t first = value.find('\'');
    const std::size_t second = first == std::string_view::npos ? first : value.find('\'', first + 1);
    if (second == std::string_view::npos)
        return false;
    const std::string_view charset = value.substr(0, first);
    if (!SameIgnoringCase(charset, "utf-8") && !SameIgnoringCase(charset, "us-ascii"))
        return false;
    *length = Decode(value.substr(second + 1), false, name, capacity);
    return true;
}

bool IsBoundaryCharacter(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
        || std::strchr("'()+_,-./:=? ", c) != nullptr;
}

}

PartFileName ReadPartFileName(const char* line, char* name, std::size_t capacity)
{
    PartFileName found { false, false, 0 };
    const std::string_view text(line);
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || !SameIgnoringCase(Trimmed(text.substr(0, colon)), "Content-Disposition"))
        return found;
    std::size_t at = text.find(';', colon);
    Parameter parameter;
    while (at != std::string_view::npos && NextParameter(text, &at, &parameter)) {
        if (SameIgnoringCase(parameter.Name, "filename*")) {
            found.Extended = DecodeExtended(parameter.Value, name, capacity, &found.Length) || found.Extended;
            found.IsFile = true;
        } else if (SameIgnoringCase(parameter.Name, "filename") && !found.Extended) {
            found.Length = Decode(parameter.Value, true, name, capacity);
            found.IsFile = true;
        }
    }
    return found;
}

bool ReadFormBoundary(const char* contentType, char* boundary, std::size_t capacity)
{
    const std::string_view text(contentType);
    std::size_t at = text.find(';');
    if (!SameIgnoringCase(Trimmed(text.substr(0, at)), "multipart/form-data"))
        return false;
    Parameter parameter;
    while (at != std::string_view::npos && NextParameter(text, &at, &parameter)) {
        if (!SameIgnoringCase(parameter.Name, "boundary"))
            continue;
        const std::string_view value = parameter.Value;
        if (value.empty() || value.size() > 70 || value.size() >= capacity || value.back() == ' ')
            return false;
        for (char c : value) {
            if (!IsBoundaryCharacter(c))
                return false;
        }
        std::memcpy(boundary, value.data(), value.size());
        boundary[value.size()] = '\0';
        return true;
    }
    return false;
}
