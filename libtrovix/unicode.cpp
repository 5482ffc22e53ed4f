/*
 * Turns hexadecimal code points into UTF-8 strings, read either from a string or from an open
 * file. The file readers collect the digits, pass them to get_unicode() and can hand the result to
 * unicode_to_utf8(). The returned string comes from my_malloc(), and the caller frees it with
 * my_free().
 */
#include "unicode.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "malloc.h"

int get_unicode(const char *text)
{
    if (*text == 'U' || *text == 'u')
        text++;
    // Parsing stops at the first character that is not a hex digit, so "2022>" gives 0x2022; no
    // digits give 0.
    unsigned long v = strtoul(text, nullptr, 16);
    // A larger value is clamped rather than cut to 32 bits, so it stays above what
    // unicode_to_utf8() accepts and ends as nullptr.
    if (v > 0xffffffffUL)
        v = 0xffffffffUL;
    return static_cast<int>(static_cast<uint32_t>(v));
}

// UTF-8 in its original form of up to six bytes: nothing is excluded but
// values above 0x7FFFFFFF, which it cannot encode.
char *unicode_to_utf8(unsigned int cp)
{
    unsigned char buf[7];
    int n;
    if (cp <= 0x7f) {
        buf[0] = static_cast<unsigned char>(cp);
        n = 1;
    } else {
        int len;
        unsigned char first;
        if (cp <= 0x7ff) { len = 2; first = 0xc0; }
        else if (cp <= 0xffff) { len = 3; first = 0xe0; }
        else if (cp <= 0x1fffff) { len = 4; first = 0xf0; }
        else if (cp <= 0x3ffffff) { len = 5; first = 0xf8; }
        else if (cp <= 0x7fffffff) { len = 6; first = 0xfc; }
        else return nullptr;
        // For 0x2022, len is 3: 0xe0 + 2 gives e2, then the loop adds 80 and a2.
        buf[0] = static_cast<unsigned char>(first + (cp >> (6 * (len - 1))));
        for (int i = 1; i < len; i++)
            buf[i] = static_cast<unsigned char>(0x80 + ((cp >> (6 * (len - 1 - i))) & 0x3f));
        n = len;
    }
    char *s = static_cast<char *>(my_malloc(static_cast<size_t>(n) + 1));
    if (s == nullptr)
        return nullptr;
    memcpy(s, buf, static_cast<size_t>(n));
    s[n] = 0;
    return s;
}

int get_unicode_int(FILE *f)
{
    size_t cap = 5, len = 0;
    char *buf = static_cast<char *>(my_malloc(cap));
    if (buf == nullptr)
        return 0;
    for (;;) {
        int c = fgetc(f);
        if (c == EOF || c == '>')
            break;
        // The newline goes back so that a caller reading by lines still sees it; a '>' is
        // consumed.
        if (c == '\n') {
            ungetc(c, f);
            break;
        }
        if (len + 1 >= cap) {
            char *bigger = static_cast<char *>(my_realloc(buf, cap, cap * 2));
            if (bigger == nullptr)
                return 0;
            buf = bigger;
            cap *= 2;
        }
        buf[len++] = static_cast<char>(c);
    }
    buf[len] = 0;
    int cp = get_unicode(buf);
    my_free(buf);
    return cp;
}

char *get_unicode_utf8(FILE *f)
{
    return unicode_to_utf8(static_cast<unsigned int>(get_unicode_int(f)));
}
