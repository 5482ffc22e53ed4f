// The store of the reader's texts: one copy of every distinct text, found
// by its number.  A word of the tree holds the number of its text.
#ifndef TROVIX_RTF_STORE_H
#define TROVIX_RTF_STORE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/alloc.h"

namespace trovix {

class StringStore {
public:
    explicit StringStore(Allocations &alloc) : alloc_(alloc) {}
    ~StringStore();
    StringStore(const StringStore &) = delete;
    StringStore &operator=(const StringStore &) = delete;

    // The number of the text (of `len` bytes), adding it first when it is
    // new.  Texts are words and hold no NUL, but for a picture's \binN word,
    // whose data follows its name's NUL.
    uint32_t store(const char *text, size_t len);
    // A new number for a text that is not looked for (a run of text, which
    // seldom comes again): no hashing, and it is never found by store().
    uint32_t add(const char *text, size_t len);

    const char *text(uint32_t id) const { return entries_[id].text; }
    size_t length(uint32_t id) const { return entries_[id].len; }
    // What the simplifying pass needs of a text: 1 for a font-size word
    // (\fs and a digit or '-'), 2 for a font word (\f and a digit or '-'),
    // 0 for any other.
    unsigned kind(uint32_t id) const { return kinds_[id]; }
    // The number of texts kept (distinct ones and added ones).
    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        const char *text;
        uint32_t len;
        uint32_t hash;
    };
    char *copy(const char *s, size_t n);
    uint32_t append(const char *text, size_t len, uint32_t hash);
    void grow_table();

    Allocations &alloc_;
    std::vector<Entry> entries_;
    std::vector<unsigned char> kinds_;
    // A slot holds the text's hash in its high half and its number + 1 in
    // its low half (0 for an empty slot), so most mismatches need no entry.
    std::vector<uint64_t> table_;
    std::vector<uint32_t> hashed_;  // the numbers of the texts in the table
    // One-byte texts (the space word above all) are found without hashing.
    uint32_t single_byte_ids_[256] = {};
    std::vector<char *> blocks_;
    char *block_pos_ = nullptr;
    size_t block_left_ = 0;
};

}  // namespace trovix

#endif
