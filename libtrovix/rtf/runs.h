// A text word of the tree is a run of the document's text: where nothing
// reads the words one by one, the reader keeps the text between two
// control words, braces or lone ';' as one word.  Such a run is the words
// it stands for put together: each space (a run of spaces and tabs on one
// line) a one-byte " ", each stretch of other bytes whole, and no two
// stretches side by side.  So the words come back from the run alone.
// Escapes in a row make a run of their own (is_escape_run).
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

}  // namespace trovix

#endif
