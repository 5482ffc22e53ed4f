// A text word of the tree is a run of the document's text: where nothing
// reads the words one by one, the reader keeps the text between two
// control words, braces or lone ';' as one word.  Such a run is the words
// it stands for put together: each space (a run of spaces and tabs on one
// line) a one-byte " ", each stretch of other bytes whole, and no two
// stretches side by side.  So the words come back from the run alone.
// Escapes in a row make a run of their own (is_escape_run), and so do
// Unicode characters with their fallbacks (is_unicode_run).
#ifndef TROVIX_RTF_RUNS_H
#define TROVIX_RTF_RUNS_H

#include <cstddef>

namespace trovix {

// Calls fn(text, length) for every word of the run, in order; an empty
// run (a word that began with a NUL byte) is one empty word.
template <class Fn>
void for_each_word(const char *s, size_t n, Fn &&fn)
{
    if (n == 0)
        fn(s, n);
    size_t i = 0;
    while (i < n) {
        size_t j = i + 1;
        if (s[i] != ' ')
            while (j < n && s[j] != ' ')
                j++;
        fn(s + i, j - i);
        i = j;
    }
}

// Escaped bytes (\'hh) that follow one another with both digits are kept as
// one word too, where nothing reads them one by one: four bytes each.
inline bool is_escape_run(const char *s, size_t n)
{
    return n > 4 && s[0] == '\\' && s[1] == '\'';
}

// Calls fn(escape) for each escape of such a run: "\'hh", NUL-terminated.
template <class Fn>
void for_each_escape(const char *s, size_t n, Fn &&fn)
{
    for (size_t i = 0; i + 4 <= n; i += 4) {
        const char one[5] = {s[i], s[i + 1], s[i + 2], s[i + 3], 0};
        fn(static_cast<const char *>(one));
    }
}

// \uN words that each come with a fallback of one character (a byte or an
// escape) are kept as one word too, where nothing reads them one by one:
// "\u1060?\u1092\'3f".  A space may end a number ("\u1060 ?"); a
// fallback byte is followed by a backslash or a closing brace, or by one
// space and then one of those, so that it was a word of its own, the space
// included ("? ").  Such a run has more after its first number, which a
// control word never has.
inline bool is_unicode_run(const char *s, size_t n)
{
    if (n < 4 || s[0] != '\\' || s[1] != 'u')
        return false;
    size_t i = s[2] == '-' ? 3 : 2;
    if (i >= n || static_cast<unsigned>(s[i] - '0') >= 10)
        return false;
    while (i < n && static_cast<unsigned>(s[i] - '0') < 10)
        i++;
    return i < n;
}

// One character of such a run: "\u1060" and "?", "? " or "\'3f", both
// inside the run (not NUL-ended), and the number.
struct UnicodeChar {
    const char *word;
    size_t word_len;
    const char *fallback;
    size_t fallback_len;
    int param;
};

// Calls fn(const UnicodeChar &) for each character of such a run.
template <class Fn>
void for_each_unicode(const char *s, size_t n, Fn &&fn)
{
    size_t i = 0;
    while (i + 3 < n) {
        bool minus = s[i + 2] == '-';
        size_t j = i + (minus ? 3 : 2);
        int v = 0;  // the reader takes up to seven digits
        for (; j < n && static_cast<unsigned>(s[j] - '0') < 10; j++)
            v = v * 10 + (s[j] - '0');
        UnicodeChar u{s + i, j - i, nullptr, 0, minus ? -v : v};
        if (j < n && s[j] == ' ')
            j++;
        u.fallback = s + j;
        u.fallback_len = j < n && s[j] == '\\' ? 4 : j + 1 < n && s[j + 1] == ' ' ? 2 : 1;
        if (j + u.fallback_len > n)
            return;  // not a run's own bytes
        fn(u);
        i = j + u.fallback_len;
    }
}

// Calls fn(text, length) for every word a run of any kind stands for; a
// control word is its own one word.
template <class Fn>
void for_each_word_of(const char *s, size_t n, Fn &&fn)
{
    if (is_escape_run(s, n)) {
        for (size_t i = 0; i + 4 <= n; i += 4)
            fn(s + i, 4);
    } else if (is_unicode_run(s, n)) {
        for_each_unicode(s, n, [&](const UnicodeChar &u) {
            fn(u.word, u.word_len);
            for_each_word(u.fallback, u.fallback_len, fn);  // "? " is two
        });
    } else if (n > 0 && s[0] == '\\') {
        fn(s, n);
    } else {
        for_each_word(s, n, fn);
    }
}

}  // namespace trovix

#endif
