// How characters of the document are written: a code-page byte through its
// Unicode code point to the personality's alias, its Unicode notation
// (unisymbol_print) or the byte itself.  The tables here depend on the
// document's encodings and live in the conversion; the personality they
// read stays untouched.
#ifndef TROVIX_OUTPUT_TRANSLATE_H
#define TROVIX_OUTPUT_TRANSLATE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/alloc.h"
#include "base/diag.h"
#include "base/table64k.h"
#include "personality/charmap.h"
#include "personality/personality.h"

namespace trovix {

// How each byte 0 to 255 of one encoding is written, filled as bytes are met.
struct CharTable {
    const char *text[256];
    uint16_t len[256];
    uint8_t state[256];  // 0 unknown, 1 none, 2 text
    uint8_t plain[256];  // 1 when the character is written as itself
    // The printable ASCII bytes that are not plain (a format's markup
    // characters), when there are at most eight of them; else nspecial is 255.
    // Each of them sixteen times over, for the vector scan; places past
    // nspecial repeat the first (with none, a control byte, which stops
    // the scan anyway).
    uint8_t nspecial;
    alignas(16) unsigned char special16[8][16];
};

#if defined(__SSE2__)
// Under AddressSanitizer (and MemorySanitizer, which would see the bytes
// around the text as unset, and ThreadSanitizer, which reports a read of
// freed bytes beside it) the scan reads only the text's own bytes.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TROVIX_PLAIN_ALIGNED 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || \
    __has_feature(thread_sanitizer)
#define TROVIX_PLAIN_ALIGNED 0
#endif
#endif
#ifndef TROVIX_PLAIN_ALIGNED
#define TROVIX_PLAIN_ALIGNED 1
#endif

namespace detail {

// The bytes of a block that stop a plain run: below 0x20, from 0x80 (both
// negative as signed bytes, or below 0x20), or one of the table's first
// special bytes (as many as I counts).
template <size_t... I>
inline unsigned stop_bits(__m128i x, const __m128i (&s)[sizeof...(I)], std::index_sequence<I...>)
{
    __m128i stop = _mm_cmplt_epi8(x, _mm_set1_epi8(0x20));
    ((stop = _mm_or_si128(stop, _mm_cmpeq_epi8(x, s[I]))), ...);
    return static_cast<unsigned>(_mm_movemask_epi8(stop));
}

// The first byte from p that stops a plain run.  Blocks are read at 16-byte
// aligned addresses, from the one holding p to the one where the scan stops
// (at the text's NUL at the latest): an aligned load never reaches into
// another page, so the bytes around the text it also reads are safe to
// read, and their bits are dropped.  A short text is one load, no byte loop.
template <size_t... I>
inline const char *plain_aligned_end(const CharTable &t, const char *p, std::index_sequence<I...> is)
{
    const __m128i s[] = {_mm_load_si128(reinterpret_cast<const __m128i *>(t.special16[I]))...};
    const unsigned off = static_cast<unsigned>(reinterpret_cast<uintptr_t>(p) & 15);
    const char *b = p - off;
    unsigned bits = stop_bits(_mm_load_si128(reinterpret_cast<const __m128i *>(b)), s, is) >> off << off;
    while (bits == 0) {
        b += 16;
        bits = stop_bits(_mm_load_si128(reinterpret_cast<const __m128i *>(b)), s, is);
    }
    return b + __builtin_ctz(bits);
}

// The same within [p, end), while 16 bytes are left; else where the blocks end.
template <size_t... I>
inline const char *plain_blocks_end(const CharTable &t, const char *p, const char *end,
                                    std::index_sequence<I...> is)
{
    const __m128i s[] = {_mm_load_si128(reinterpret_cast<const __m128i *>(t.special16[I]))...};
    while (end - p >= 16) {
        unsigned bits = stop_bits(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), s, is);
        if (bits != 0)
            return p + __builtin_ctz(bits);
        p += 16;
    }
    return p;
}

}  // namespace detail
#endif

// Where the run of plain characters that starts at p ends: at the first
// byte that is not plain.  The text ends with a NUL, at `end` at the
// latest; with SSE2 and few special bytes, 16 bytes are looked at once (in
// aligned blocks up to the NUL, or, under the sanitizers, within [p, end)).
inline const char *plain_end(const CharTable &t, const char *p, const char *end)
{
#if defined(__SSE2__)
#if TROVIX_PLAIN_ALIGNED
    (void)end;
    // Runs of one byte or none (between escapes, around markup) end before a
    // load would pay.
    if (!t.plain[static_cast<unsigned char>(*p)])
        return p;
    if (!t.plain[static_cast<unsigned char>(*++p)])
        return p;
    if (t.nspecial <= 4)
        return detail::plain_aligned_end(t, p, std::make_index_sequence<4>());
    if (t.nspecial <= 8)
        return detail::plain_aligned_end(t, p, std::make_index_sequence<8>());
#else
    if (end - p >= 16) {
        if (t.nspecial <= 4)
            p = detail::plain_blocks_end(t, p, end, std::make_index_sequence<4>());
        else if (t.nspecial <= 8)
            p = detail::plain_blocks_end(t, p, end, std::make_index_sequence<8>());
    }
#endif
#else
    (void)end;
#endif
    while (t.plain[static_cast<unsigned char>(*p)])
        p++;
    return p;
}

class Translation {
public:
    Translation(const Personality &p, Charmaps &charmaps, Allocations &alloc, const Diag &diag,
                bool noremap);
    ~Translation();
    Translation(const Translation &) = delete;
    Translation &operator=(const Translation &) = delete;

    // The text to write for byte `ch` of the encoding, or nullptr.  It stays
    // valid as long as the conversion.  With noremap the byte stands for
    // itself, but a character the format escapes is still escaped.
    const char *translate_char(const char *encoding, int ch);

    // The table of an encoding (made on first use), and one entry of it.
    CharTable *table(const char *encoding);
    const char *get(CharTable *t, int ch, size_t *len)
    {
        if (t->state[ch] == 0)
            fill(t, ch);
        *len = t->len[ch];
        return t->text[ch];
    }

    // Appends the translation of a run of UTF-32BE code units.
    void translate_units(const char *units, size_t bytes, std::string &out);

    // A byte written as itself, or as the personality's alias for it when it
    // is an ASCII character the format escapes: what decides is the
    // character that is written, whatever path led to it.
    const char *as_itself(int ch) const;

    // A character above 127 that has no alias, as its UTF-8 bytes when the
    // personality defines "unaliased" as "utf8": their number, written at
    // `out`, or 0 when the character goes out another way (the switch is
    // off, or it is a surrogate half, which has no UTF-8).
    size_t unaliased_utf8(int32_t cp, char out[4]) const
    {
        return unaliased_utf8_ ? utf8_unaliased(cp, out) : 0;
    }

    // The unisymbol_print text of a code point (unisymbol_pair_print's above
    // U+FFFF, where there is one): made once for each of the Basic
    // Multilingual Plane.  Valid until the next call.
    const char *unisymbol_text(int32_t cp, size_t *len)
    {
        if (static_cast<uint32_t>(cp) < 65536)
            if (const UnisymbolSlot *made = unisymbols_.find(static_cast<size_t>(cp)))
                if (made->len > 0) {
                    *len = made->len - 1u;
                    return made->text;
                }
        return make_unisymbol_text(cp, len);
    }

private:
    struct Slot {
        std::unique_ptr<CharTable> table;
        std::string encoding;
        Converter desc;
    };
    const char *fill(CharTable *t, int ch);
    static size_t utf8_unaliased(int32_t cp, char out[4]);
    const char *make_unisymbol_text(int32_t cp, size_t *len);
    bool has_pair_notation(int32_t cp) const
    {
        return cp > 0xFFFF && cp <= 0x10FFFF && p_.unisymbol_pair_print;
    }

    const Personality &p_;
    Charmaps &charmaps_;
    Allocations &alloc_;
    const Diag &diag_;
    bool noremap_;
    bool unaliased_utf8_;
    size_t unisymbol_room_;  // what unisymbol_print takes with a number
    std::vector<Slot> slots_;
    std::vector<std::unique_ptr<std::string>> owned_;  // texts made for a byte of a table
    // The unisymbol_print text of each code point of the Basic Multilingual
    // Plane, made once, in a slot of its own: a document of thousands of
    // distinct characters (Chinese, Japanese, Korean) reads one 16-byte slot
    // a character, where a table of pointers, one of lengths and the texts
    // apart missed the cache three times.  `len` is the text's length plus
    // one, 0 while it is not made; a text longer than the slot is made
    // every time.
    struct UnisymbolSlot {
        uint8_t len;
        char text[15];
    };
    Table64K<UnisymbolSlot> unisymbols_;
    std::vector<char> scratch_;
};

}  // namespace trovix

#endif
