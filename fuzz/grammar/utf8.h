// UTF-8 in both directions, for the checks that look at code points.
#ifndef TROVIX_FUZZ_GRAMMAR_UTF8_H
#define TROVIX_FUZZ_GRAMMAR_UTF8_H

#include <cstddef>
#include <string>

namespace grammar {

inline void append_utf8(std::string &out, unsigned long cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | ((cp >> 18) & 0x07));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The code point at s[i], advancing i past it; -1 (and one byte) for a
// sequence that is not well-formed UTF-8: a stray continuation byte, a
// truncated or overlong sequence, a surrogate, or a value above U+10FFFF.
inline long next_code_point(const std::string &s, size_t &i)
{
    unsigned char b = static_cast<unsigned char>(s[i]);
    int more = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (more < 0) {
        i++;
        return -1;
    }
    long cp = more == 0 ? b : b & (0x3F >> more);
    for (int k = 1; k <= more; k++) {
        if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
            i++;
            return -1;
        }
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    static const long least[] = {0, 0x80, 0x800, 0x10000};
    if (cp < least[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        i++;
        return -1;
    }
    i += static_cast<size_t>(more) + 1;
    return cp;
}

}  // namespace grammar

#endif
