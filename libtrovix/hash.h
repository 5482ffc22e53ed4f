// The word-string store: one shared, never-freed copy of every distinct text.
#ifndef TROVIX_HASH_H
#define TROVIX_HASH_H

#include <cstddef>
#include <cstdint>

// Returns the store's copy of the text, adding it first if it is new.
const char *hash_store(const char *text);

// Number of distinct texts in the store.
unsigned long hash_stats();

// The same store seen by identifier, for the word tree: hash_store_id adds a
// text of the given length (it may not hold a NUL) and returns its number;
// hash_text gives the stored copy and hash_length its length.
uint32_t hash_store_id(const char *text, size_t len);

namespace hash_detail {
struct Entry {
    const char *text;
    uint32_t len;
    uint32_t hash;
};
extern unsigned char *kinds;  // by number: see hash_kind
extern Entry *entries;  // the entries, by number
}  // namespace hash_detail

inline const char *hash_text(uint32_t id)
{
    return hash_detail::entries[id].text;
}

inline size_t hash_length(uint32_t id)
{
    return hash_detail::entries[id].len;
}

// What the simplifying pass of the word tree needs to know of a text:
// 1 for a font-size word (\fs and a digit or '-'), 2 for a font word (\f
// and a digit or '-'), 0 for any other text.
inline unsigned hash_kind(uint32_t id)
{
    return hash_detail::kinds[id];
}

// Forgets every text (used between inputs by the fuzz harness only).
void hash_reset();

#endif
