// Copies of a few bytes, the size of most words, tags and references: two
// moves of a fixed size that overlap, rather than a call of memcpy or a
// loop over the bytes.
#ifndef TROVIX_BASE_COPY_H
#define TROVIX_BASE_COPY_H

#include <cstddef>
#include <cstring>

namespace trovix {

// Copies n < 16 bytes.
inline void copy_small(char *d, const char *s, size_t n)
{
    if (n >= 8) {
        memcpy(d, s, 8);
        memcpy(d + n - 8, s + n - 8, 8);
    } else if (n >= 4) {
        memcpy(d, s, 4);
        memcpy(d + n - 4, s + n - 4, 4);
    } else if (n > 0) {
        d[0] = s[0];
        d[n / 2] = s[n / 2];
        d[n - 1] = s[n - 1];
    }
}

}  // namespace trovix

#endif
