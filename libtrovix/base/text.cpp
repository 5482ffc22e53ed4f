#include "text.h"

#include <cstdint>
#include <vector>

namespace trovix {

// atoi is strtol cast to int: white space and a sign are taken, and a value
// beyond the range of long stops at its limit before the cast.
int parse_int(const char *s)
{
    while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
        s++;
    bool negative = false;
    if (*s == '-' || *s == '+')
        negative = *s++ == '-';
    unsigned long long v = 0;
    const unsigned long long limit = negative ? 9223372036854775808ull : 9223372036854775807ull;
    // Below a tenth of the smaller limit no digit can overflow; only then
    // is it checked (a division per digit costs as much as the rest).
    constexpr unsigned long long safe = 9223372036854775807ull / 10;
    for (; *s >= '0' && *s <= '9'; s++) {
        unsigned d = static_cast<unsigned>(*s - '0');
        if (v >= safe && v > (limit - d) / 10) {
            v = limit;
            break;
        }
        v = v * 10 + d;
    }
    long l = negative ? static_cast<long>(0 - v) : static_cast<long>(v);
    return static_cast<int>(l);
}

int format_long(long value, char *buf)
{
    // Two digits at a time from a table, straight into place: numbers are
    // written for every character reference and colour of a document.
    static constexpr char pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    unsigned long u = value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    static constexpr unsigned long powers[] = {
        10ul, 100ul, 1000ul, 10000ul, 100000ul, 1000000ul, 10000000ul, 100000000ul, 1000000000ul,
        10000000000ul, 100000000000ul, 1000000000000ul, 10000000000000ul, 100000000000000ul,
        1000000000000000ul, 10000000000000000ul, 100000000000000000ul, 1000000000000000000ul,
        10000000000000000000ul};
    int digits = 1;
    while (digits < 20 && u >= powers[digits - 1])
        digits++;
    int len = (value < 0 ? 1 : 0) + digits;
    buf[0] = '-';
    buf[len] = 0;
    char *p = buf + len;
    if (u <= 0xFFFFFFFFu) {
        // Most numbers fit in 32 bits, whose division is cheaper.
        uint32_t v = static_cast<uint32_t>(u);
        while (v >= 100) {
            unsigned d = (v % 100) * 2;
            v /= 100;
            *--p = pairs[d + 1];
            *--p = pairs[d];
        }
        u = v;
    }
    while (u >= 100) {
        unsigned d = static_cast<unsigned>(u % 100) * 2;
        u /= 100;
        *--p = pairs[d + 1];
        *--p = pairs[d];
    }
    if (u >= 10) {
        *--p = pairs[u * 2 + 1];
        *--p = pairs[u * 2];
    } else {
        *--p = static_cast<char>('0' + u);
    }
    return len;
}

std::string vformat(const char *format, va_list ap)
{
    char small[512];
    va_list copy;
    va_copy(copy, ap);
    int n = vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0)
        return std::string();
    if (static_cast<size_t>(n) < sizeof small)
        return std::string(small, static_cast<size_t>(n));
    std::vector<char> big(static_cast<size_t>(n) + 1);
    vsnprintf(big.data(), big.size(), format, ap);
    return std::string(big.data(), static_cast<size_t>(n));
}

int leave_line(FILE *f)
{
    int c;
    do {
        c = fgetc(f);
    } while (c != '\n' && c != EOF);
    return c;
}

}  // namespace trovix
