// The word tree: the whole RTF document in memory as chains of words and
// groups.  A Word is a handle (0 is none).  The tree is stored in document
// order in one array: a text word holds the number of its text in the string
// store; a group holds the position of the end mark that closes its
// contents, so following a chain never needs more than the array itself.
// This keeps a word at four bytes, which matters for documents of hundreds
// of megabytes.
#ifndef TROVIX_WORD_H
#define TROVIX_WORD_H

#include <cstddef>
#include <cstdint>

#include "hash.h"

using Word = uint32_t;
constexpr Word NO_WORD = 0;

namespace word_detail {
constexpr uint32_t GROUP_BIT = 0x80000000u;
constexpr uint32_t END_MARK = 0xffffffffu;
constexpr uint32_t REMOVED = 0xfffffffeu;
extern uint32_t *nodes;
[[noreturn]] void null_word(int line);

inline Word skip_removed(uint32_t j)
{
    while (nodes[j] == REMOVED)
        j++;
    return nodes[j] == END_MARK ? NO_WORD : j;
}
}  // namespace word_detail

// Fields of a word.  word_string is none (nullptr) for a group.
inline const char *word_string(Word w)
{
    if (w == NO_WORD)
        word_detail::null_word(__LINE__);
    uint32_t v = word_detail::nodes[w];
    return (v & word_detail::GROUP_BIT) ? nullptr : hash_text(v);
}

inline Word word_next(Word w)
{
    uint32_t v = word_detail::nodes[w];
    uint32_t j = (v & word_detail::GROUP_BIT) ? (v & ~word_detail::GROUP_BIT) + 1 : w + 1;
    return word_detail::skip_removed(j);
}

inline Word word_child(Word w)
{
    if (!(word_detail::nodes[w] & word_detail::GROUP_BIT))
        return NO_WORD;
    return word_detail::skip_removed(w + 1);
}

// Length of a text word's string (0 for a group).
inline size_t word_length(Word w)
{
    uint32_t v = word_detail::nodes[w];
    return (v & word_detail::GROUP_BIT) ? 0 : hash_length(v);
}

inline bool word_is_group(Word w)
{
    return w != NO_WORD && (word_detail::nodes[w] & word_detail::GROUP_BIT) != 0;
}

// Building the tree (the reader): words are appended in document order.
// word_new appends a text word; word_group_open appends a group whose
// contents follow until the matching word_group_close.  word_tree_end
// closes the top-level chain and returns its first word (NO_WORD when the
// input held no word).
Word word_new(const char *text, size_t len);
// Appends a text word whose text is already in the store.
Word word_new_id(uint32_t text_id);
inline uint32_t word_text_id(Word w)
{
    return word_detail::nodes[w];
}
Word word_group_open();
void word_group_close(Word group);
Word word_tree_begin();
Word word_tree_end(Word first);

void word_free(Word w);
void word_dump(Word w);
Word optimize_word(Word w, int depth);

// Number of words in the tree (groups and end marks included).
size_t word_count();

// A number that changes with every new tree, for caches that hold words.
uint32_t word_tree_id();

// Releases a tree left behind by a run that ended early, and puts the dump
// indentation back (between inputs).
void word_reset();

#endif
