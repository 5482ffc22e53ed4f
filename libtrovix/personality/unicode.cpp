/*
 * Turns the U notation into a number and the number into UTF-8. get_unicode_int gathers characters
 * up to '>', a line end or the end of the file and has get_unicode parse them; get_unicode_utf8
 * then encodes the result. Code points travel as int with their 32 bits unchanged, so one above
 * 0x7FFFFFFF is negative until cast back to unsigned.
 */
#include "unicode.h"

#include <cstdint>
#include <cstdlib>

namespace trovix {

int get_unicode(const char *text)
{
    if (*text == 'U' || *text == 'u')
        text++;
    unsigned long v = strtoul(text, nullptr, 16);
    // Where long has 64 bits, a larger number would lose its high bits in the cast and could pass
    // for a valid code point.
    if (v > 0xffffffffUL)
        v = 0xffffffffUL;
    return static_cast<int>(static_cast<uint32_t>(v));
}

int utf8_bytes(unsigned int cp, char out[6])
{
    if (cp <= 0x7f) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    int len;
    unsigned char first;
    if (cp <= 0x7ff) { len = 2; first = 0xc0; }
    else if (cp <= 0xffff) { len = 3; first = 0xe0; }
    else if (cp <= 0x1fffff) { len = 4; first = 0xf0; }
    else if (cp <= 0x3ffffff) { len = 5; first = 0xf8; }
    else if (cp <= 0x7fffffff) { len = 6; first = 0xfc; }
    else return -1;
    // The first byte takes the bits above the 6-bit groups: 0x2022 has length 3 and gives 0xE2,
    // then 0x80 and 0xA2.
    out[0] = static_cast<char>(first + (cp >> (6 * (len - 1))));
    for (int i = 1; i < len; i++)
        out[i] = static_cast<char>(0x80 + ((cp >> (6 * (len - 1 - i))) & 0x3f));
    return len;
}

bool unicode_to_utf8(unsigned int cp, std::string &out)
{
    char bytes[6];
    int len = utf8_bytes(cp, bytes);
    out.assign(bytes, len < 0 ? 0 : static_cast<size_t>(len));
    return len >= 0;
}

int get_unicode_int(FILE *f, Allocations &alloc)
{
    // The figure counts a buffer of 5 bytes that doubles as it fills.
    size_t cap = 5;
    alloc.add(cap);
    std::string buf;
    for (;;) {
        int c = fgetc(f);
        if (c == EOF || c == '>')
            break;
        // The line end goes back to the stream for the next read, while a '>' is consumed.
        if (c == '\n') {
            ungetc(c, f);
            break;
        }
        if (buf.size() + 1 >= cap) {
            cap *= 2;
            alloc.add(cap);
        }
        buf += static_cast<char>(c);
    }
    return get_unicode(buf.c_str());
}

bool get_unicode_utf8(FILE *f, Allocations &alloc, std::string &out)
{
    int cp = get_unicode_int(f, alloc);
    if (!unicode_to_utf8(static_cast<unsigned int>(cp), out))
        return false;
    alloc.add(out.size() + 1);
    return true;
}

}  // namespace trovix
