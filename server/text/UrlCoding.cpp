/*
 * Turns %XX sequences into bytes and bytes into %XX. PercentDecodeBytes does the decoding and
 * PercentDecode adds the refusal of NUL; PercentEncode appends, moving *length only on success.
 */
#include "server/text/UrlCoding.h"

#include <cstring>

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

namespace {

bool IsUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~' || c == '/';
}

}

std::size_t PercentDecodeBytes(const char* text, char* decoded, std::size_t capacity)
{
    std::size_t out = 0;
    // One byte is kept for the terminator, so capacity must be at least 1; a result that does not
    // fit is cut.
    for (const char* in = text; *in && out + 1 < capacity; ++in) {
        int high, low;
        // The second digit is read only once the first has proved to be one, so a '%' at the end
        // never leads past the terminator.
        if (in[0] == '%' && (high = HexDigitValue(in[1])) >= 0 && (low = HexDigitValue(in[2])) >= 0) {
            decoded[out++] = static_cast<char>(high * 16 + low);
            in += 2;
        } else {
            decoded[out++] = *in;
        }
    }
    decoded[out] = '\0';
    return out;
}

bool PercentDecode(const char* url, char* decoded, std::size_t capacity)
{
    const std::size_t length = PercentDecodeBytes(url, decoded, capacity);
    // The search ends before the terminator, so a NUL found here was decoded from "%00".
    return std::memchr(decoded, '\0', length) == nullptr;
}

bool PercentEncode(const char* text, char* out, std::size_t capacity, std::size_t* length)
{
    static const char Digits[] = "0123456789ABCDEF";
    std::size_t at = *length;
    // Read as unsigned, so that 0xC3 gives the digit indexes 12 and 3 and never a negative one.
    for (const unsigned char* in = reinterpret_cast<const unsigned char*>(text); *in; ++in) {
        std::size_t needed = IsUnreserved(*in) ? 1 : 3;
        if (at + needed >= capacity) {
            out[*length] = '\0'; // What was there stays as it was.
            return false;
        }
        if (needed == 1) {
            out[at++] = static_cast<char>(*in);
        } else {
            out[at++] = '%';
            out[at++] = Digits[*in >> 4];
            out[at++] = Digits[*in & 15];
        }
    }
    out[at] = '\0';
    *length = at;
    return true;
}
