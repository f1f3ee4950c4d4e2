// Fuzzes the listing's pieces: arbitrary names, URLs and type texts. The page never
// holds an unescaped '<', '>', '"' or '&' from them, every link decodes back to the
// folder's URL and the name, and the link text is the name's first 40 characters.
#include "server/listings/ListingPieces.h"
#include "server/text/UrlCoding.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The text between the first occurrence of before (after from) and the next after.
std::string_view Between(std::string_view text, std::string_view before, std::string_view after, std::size_t from = 0)
{
    std::size_t start = text.find(before, from);
    Check(start != std::string_view::npos);
    start += before.size();
    std::size_t end = text.find(after, start);
    Check(end != std::string_view::npos);
    return text.substr(start, end - start);
}

// Undoes the five escapes; aborts on a raw markup character or a bare '&'.
std::string Unescape(std::string_view text)
{
    static const std::pair<std::string_view, char> Entities[]
        = { { "&amp;", '&' }, { "&lt;", '<' }, { "&gt;", '>' }, { "&quot;", '"' }, { "&#39;", '\'' } };
    std::string plain;
    for (std::size_t i = 0; i < text.size();) {
        Check(text[i] != '<' && text[i] != '>' && text[i] != '"' && text[i] != '\'');
        if (text[i] != '&') {
            plain += text[i++];
            continue;
        }
        bool known = false;
        for (const auto& [entity, character] : Entities)
            if (text.substr(i, entity.size()) == entity) {
                plain += character;
                i += entity.size();
                known = true;
                break;
            }
        Check(known);
    }
    return plain;
}

std::string FirstCharacters(const std::string& text, std::size_t count)
{
    std::size_t characters = 0, i = 0;
    for (; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && characters++ == count)
            break;
    return text.substr(0, i);
}

// Splits the input at NUL bytes into up to three texts without NUL.
void Split(const std::uint8_t* data, std::size_t size, std::string parts[3])
{
    int part = 0;
    for (std::size_t i = 0; i < size && part < 3; ++i) {
        if (data[i] == 0)
            ++part;
        else if (part < 3)
            parts[part] += static_cast<char>(data[i]);
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string parts[3];
    Split(data, size, parts);
    // The folder's decoded URL begins and ends with '/'; a name holds no '/'.
    std::string url = "/" + parts[0].substr(0, 250);
    if (url.back() != '/')
        url += '/';
    std::string name = parts[1].substr(0, 255);
    std::erase(name, '/');
    if (name.empty())
        name = "x";
    std::string type = parts[2].substr(0, 127);
    const bool folder = size % 2 == 1;

    static char storage[ListingPieceCapacity];
    ListingPiece piece { storage, sizeof storage, 0 };
    // Every second input is listed under a private link, whose key the links carry.
    const char* prefix = size % 4 < 2 ? "" : "/k7m3p9qz2a";
    const ListingLinks links { url.c_str(), prefix };
    FormatListingRow(piece, links, name.c_str(), folder, size, type.c_str(), size % 3 == 0);
    std::string_view row(piece.Text, piece.Length);
    Check(std::strlen(piece.Text) == piece.Length);

    std::string href(Between(row, "<a href=\"", "\">"));
    for (char c : href)
        Check(std::isalnum(static_cast<unsigned char>(c)) || std::strchr("-._~/%", c));
    char decoded[2048];
    Check(PercentDecode(href.c_str(), decoded, sizeof decoded));
    Check(prefix + url + name == decoded);

    std::size_t linkStart = row.find("\">", row.find("<a href=\"")) + 2;
    Check(Unescape(row.substr(linkStart, row.find("</a>", linkStart) - linkStart)) == FirstCharacters(name, 40));
    Check(Unescape(Between(row, "<td></td><td><tt>", "</tt></td></tr>")) == FirstCharacters(type, 40));

    FormatListingHead(piece, url.c_str());
    Check(Unescape(Between(std::string_view(piece.Text, piece.Length), "<title>Listing of ", "</title>")) == url);
    FormatListingTableHead(piece, links, !url.empty() && url[0] == 'a');
    Check(Unescape(Between(std::string_view(piece.Text, piece.Length), "<h1>Listing of ", "</h1>")) == url);
    return 0;
}
