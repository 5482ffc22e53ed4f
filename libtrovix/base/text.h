// Small text helpers: hex digits, numbers as atoi reads them, decimals.
#ifndef TROVIX_BASE_TEXT_H
#define TROVIX_BASE_TEXT_H

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>

namespace trovix {

// Value of two hexadecimal digit characters; nothing is checked ('g'
// counts as 16).  Inline, from a table: it is read for every escaped byte.
constexpr int hex_nibble_of(int ch)
{
    if (ch >= 'A' && ch <= 'Z')
        ch += 'a' - 'A';
    if (ch < ':')
        return ch - '0';
    return ch - 'a' + 10;
}
struct HexNibbles {
    short v[256];  // -48 to 168
    constexpr HexNibbles() : v()
    {
        for (int i = 0; i < 256; i++)
            v[i] = static_cast<short>(hex_nibble_of(i));
    }
};
inline constexpr HexNibbles hex_nibbles;
inline int hex_nibble(char c)
{
    return hex_nibbles.v[static_cast<unsigned char>(c)];
}
inline int h2toi(const char *s)
{
    return hex_nibble(s[0]) * 16 + hex_nibble(s[1]);
}

// The number at the start of a text as atoi reads it (optional space, sign
// and decimal digits), without the C library's locale machinery.
int parse_int(const char *s);
// The same for a control word's parameter, read inline when it is a '-'
// and up to eight digits, as most are.
inline int parse_param(const char *s)
{
    const char *p = s + (*s == '-');
    int v = 0, i = 0;
    for (; i < 9 && static_cast<unsigned>(p[i] - '0') < 10; i++)
        v = v * 10 + (p[i] - '0');
    if (i == 0 || i == 9)
        return parse_int(s);
    return *s == '-' ? -v : v;
}

// Writes a number in decimal into buf (at least 21 bytes); returns its length.
int format_long(long value, char *buf);

// The text of a printf format.
std::string vformat(const char *format, va_list ap);

// Skips to just after the next newline; returns the newline or EOF.
int leave_line(FILE *f);

}  // namespace trovix

#endif
