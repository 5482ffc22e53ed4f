// Where the reader's runs end: a text run at the first byte of
// \ { } space tab CR LF NUL, a control word's name also at a digit, '-' or
// ';'.  Text is the bulk of a document, so on x86-64 the text scan looks at
// 16 bytes at a time (SSE2 is part of the architecture); byte by byte
// through a table elsewhere, for the last bytes of a buffer and for names,
// which are short.  Both ways are compiled where SSE2 is, so that the tests
// hold them against each other.
#ifndef TROVIX_RTF_SCAN_H
#define TROVIX_RTF_SCAN_H

#include <cstdint>
#include <initializer_list>

#if defined(__SSE2__)
#include <emmintrin.h>
#define TROVIX_SCAN_SSE2 1
#endif

namespace trovix::scan {

// Bit 1: ends a text run.  Bit 2: ends a control word's name.  Bit 4: a
// word does not go on with it after a single space (see text_end).
struct Classes {
    unsigned char c[256];
    constexpr Classes() : c()
    {
        for (unsigned char b : {'\\', '{', '}', ' ', '\t', '\r', '\n', '\0'})
            c[b] = 7;
        for (unsigned char b = '0'; b <= '9'; b++)
            c[b] = 2;
        c[static_cast<unsigned char>('-')] = 2;
        c[static_cast<unsigned char>(';')] = 6;
    }
};
inline constexpr Classes classes;
inline constexpr unsigned char RUN = 1, NAME = 2, NOT_AFTER_SPACE = 4;

// Whether q is a single space between two words of a run, which the run
// holds as it is: the byte after it (in the buffer) begins a word.
inline bool single_space(const unsigned char *q, const unsigned char *end)
{
    return *q == ' ' && end - q > 1 && !(classes.c[q[1]] & NOT_AFTER_SPACE);
}

inline const unsigned char *bytewise(const unsigned char *p, const unsigned char *end,
                                     unsigned char what)
{
    while (p < end && !(classes.c[*p] & what))
        p++;
    return p;
}

inline const unsigned char *run_end_bytewise(const unsigned char *p, const unsigned char *end)
{
    return bytewise(p, end, RUN);
}

inline const unsigned char *text_end_bytewise(const unsigned char *p, const unsigned char *end)
{
    for (; p < end; p++)
        if ((classes.c[*p] & RUN) && !single_space(p, end))
            return p;
    return p;
}

inline const unsigned char *name_end_bytewise(const unsigned char *p, const unsigned char *end)
{
    return bytewise(p, end, NAME);
}

#if TROVIX_SCAN_SSE2
namespace detail {

// The bytes of a block that may end a run: every byte up to 0x20 (the
// controls among them that do not are told apart by the table) and the
// backslash and braces.
inline __m128i run_candidates(__m128i x)
{
    __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(0x20)), x);
    __m128i marks = _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('\\')),
                                 _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('{')),
                                              _mm_cmpeq_epi8(x, _mm_set1_epi8('}'))));
    return _mm_or_si128(low, marks);
}

// 16 bytes at a time while there are as many; the rest byte by byte.
inline const unsigned char *run_end(const unsigned char *p, const unsigned char *end)
{
    while (end - p >= 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(run_candidates(x)));
        for (; bits != 0; bits &= bits - 1) {
            const unsigned char *q = p + __builtin_ctz(bits);
            if (classes.c[*q] & RUN)
                return q;
        }
        p += 16;
    }
    return bytewise(p, end, RUN);
}

// A space is passed over at once when the byte after it is plainly part of
// a word (above 0x20 and none of \ { } ;): most spaces of a run of words.
// The byte after the block's last one is read, so 17 bytes must be there.
inline const unsigned char *text_end(const unsigned char *p, const unsigned char *end)
{
    while (end - p >= 17) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 1));
        __m128i not_word = _mm_or_si128(run_candidates(next),
                                        _mm_cmpeq_epi8(next, _mm_set1_epi8(';')));
        __m128i passed = _mm_andnot_si128(not_word, _mm_cmpeq_epi8(x, _mm_set1_epi8(' ')));
        unsigned bits = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_andnot_si128(passed, run_candidates(x))));
        for (; bits != 0; bits &= bits - 1) {
            const unsigned char *q = p + __builtin_ctz(bits);
            if ((classes.c[*q] & RUN) && !single_space(q, end))
                return q;
        }
        p += 16;
    }
    return text_end_bytewise(p, end);
}

}  // namespace detail

inline const unsigned char *run_end_sse2(const unsigned char *p, const unsigned char *end)
{
    return detail::run_end(p, end);
}

inline const unsigned char *text_end_sse2(const unsigned char *p, const unsigned char *end)
{
    return detail::text_end(p, end);
}

#endif

// The first byte in [p, end) that ends a text run, or end.
inline const unsigned char *run_end(const unsigned char *p, const unsigned char *end)
{
#if TROVIX_SCAN_SSE2
    // Runs of no byte at all (a '?' before the next \u) are common: they
    // need no vector.
    if (p < end && (classes.c[*p] & RUN))
        return p;
    return run_end_sse2(p, end);
#else
    return run_end_bytewise(p, end);
#endif
}

// The same, but passing over each single space between two words (a
// space whose next byte is in the buffer and may go on a word: no byte
// that ends a run and no ';'), which a run of words holds as it is.
inline const unsigned char *text_end(const unsigned char *p, const unsigned char *end)
{
#if TROVIX_SCAN_SSE2
    if (p < end && (classes.c[*p] & RUN) && !single_space(p, end))
        return p;
    return text_end_sse2(p, end);
#else
    return text_end_bytewise(p, end);
#endif
}

// The first byte in [p, end) that is not a decimal digit, or end.
inline const unsigned char *digits_end(const unsigned char *p, const unsigned char *end)
{
    while (p < end && static_cast<unsigned>(*p - '0') < 10)
        p++;
    return p;
}

// How many of the eight bytes at p (all readable) are decimal digits
// before the first that is not: 0 to 8.  A \uN's number is read with it.
inline int leading_digits8(const unsigned char *p)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint64_t x;
    __builtin_memcpy(&x, p, 8);
    // A byte is a digit when, taken apart from '0', its high half is zero
    // and its low half under ten.  A carry out of a byte that is no digit
    // only reaches bytes after it, which do not count.
    uint64_t t = x ^ 0x3030303030303030ULL;
    uint64_t no =
        (t & 0xF0F0F0F0F0F0F0F0ULL) | ((t + 0x0606060606060606ULL) & 0x1010101010101010ULL);
    return no == 0 ? 8 : __builtin_ctzll(no) / 8;
#else
    int n = 0;
    while (n < 8 && static_cast<unsigned>(p[n] - '0') < 10)
        n++;
    return n;
#endif
}

}  // namespace trovix::scan

#endif
