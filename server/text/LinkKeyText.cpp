// ReadKeyLetter, KeySpelledAt and HideLinkKey.
#include "server/text/LinkKeyText.h"

#include "server/text/UrlCoding.h"

#include <cstring>

namespace {

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}

char ReadKeyLetter(const char* text, std::size_t* taken)
{
    if (text[0] == '\0') {
        *taken = 0;
        return '\0';
    }
    // The same rule as the URL's decoding: '%' without two hex digits is itself.
    if (text[0] == '%' && HexDigitValue(text[1]) >= 0 && HexDigitValue(text[2]) >= 0) {
        *taken = 3;
        return Lower(static_cast<char>(HexDigitValue(text[1]) * 16 + HexDigitValue(text[2])));
    }
    *taken = 1;
    return Lower(text[0]);
}

std::size_t KeySpelledAt(const char* text, const char* key)
{
    std::size_t at = 0;
    unsigned difference = key[0] == '\0' ? 1 : 0;
    for (; *key; ++key) {
        std::size_t taken = 0;
        // At the text's end the letter read is '\0', which no key letter is.
        difference |= static_cast<unsigned char>(ReadKeyLetter(text + at, &taken) ^ *key);
        at += taken;
    }
    return difference == 0 ? at : 0;
}

std::string HideLinkKey(const char* text, const char* key)
{
    std::string shown;
    shown.reserve(std::strlen(text));
    while (*text) {
        const std::size_t spelled = KeySpelledAt(text, key);
        if (spelled > 0) {
            shown += HiddenLinkKey;
            text += spelled;
        } else {
            shown += *text++;
        }
    }
    return shown;
}
