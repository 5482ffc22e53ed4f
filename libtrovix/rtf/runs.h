// A text word of the tree is a run of the document's text: where nothing
// reads the words one by one, the reader keeps the text between two
// control words, braces or lone ';' as one word.  Such a run is the words
// it stands for put together: each space (a run of spaces and tabs on one
// line) a one-byte " ", each stretch of other bytes whole, and no two
// stretches side by side.  So the words come back from the run alone.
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

}  // namespace trovix

#endif
