// Texts live in large blocks that are never moved; an open-addressing table
// of entry numbers finds them, so a lookup costs one hash and usually one
// comparison whatever the store holds.
#include "store.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/stop.h"

namespace trovix {

namespace {

// A text that needs more than a quarter of this gets a block of its own, so less than a quarter of
// a shared block is given up when the next text does not fit.
constexpr size_t block_size = 1 << 20;

// The byte after the letters decides: "\fs24" gives 1, "\f3" gives 2, "\froman" gives 0.
unsigned char classify(const char *s, size_t n)
{
    auto starts_number = [](char c) { return isdigit(static_cast<unsigned char>(c)) || c == '-'; };
    if (n >= 3 && s[0] == '\\' && s[1] == 'f') {
        if (n >= 4 && s[2] == 's' && starts_number(s[3]))
            return 1;
        if (starts_number(s[2]))
            return 2;
    }
    return 0;
}

// Mixes eight bytes at a time; words are short, so this is most of the cost
// of storing one.
uint32_t hash_bytes(const char *s, size_t n)
{
    // The length goes into the seed because the tail below reads "aa" and "aaa" as the same three
    // bytes.
    uint64_t h = 0x9e3779b97f4a7c15ull ^ n;
    while (n >= 8) {
        uint64_t v;
        memcpy(&v, s, 8);
        h = (h ^ v) * 0xff51afd7ed558ccdull;
        h ^= h >> 32;
        s += 8;
        n -= 8;
    }
    if (n > 0) {
        uint64_t v;
        // The two loads overlap for under eight bytes: five bytes are read as 0-3 and 1-4. Shorter
        // tails take the first, middle and last byte, which covers one to three bytes with
        // repeats.
        if (n >= 4) {
            uint32_t a, b;
            memcpy(&a, s, 4);
            memcpy(&b, s + n - 4, 4);
            v = (static_cast<uint64_t>(a) << 32) | b;
        } else {
            v = (static_cast<uint64_t>(static_cast<unsigned char>(s[0])) << 16) |
                (static_cast<uint64_t>(static_cast<unsigned char>(s[n >> 1])) << 8) |
                static_cast<unsigned char>(s[n - 1]);
        }
        h = (h ^ v) * 0xc4ceb9fe1a85ec53ull;
    }
    h ^= h >> 29;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 32;
    return static_cast<uint32_t>(h);
}

}  // namespace

StringStore::~StringStore()
{
    for (char *b : blocks_)
        free(b);
}

char *StringStore::copy(const char *s, size_t n)
{
    if (n + 1 > block_left_) {
        size_t size = n + 1 > block_size / 4 ? n + 1 : block_size;
        char *b = static_cast<char *>(malloc(size));
        if (b == nullptr)
            fatal("Out of memory");
        blocks_.push_back(b);
        // The shared block stays current here, so later short texts go on filling it.
        if (size != block_size) {
            memcpy(b, s, n);
            b[n] = 0;
            return b;
        }
        block_pos_ = b;
        block_left_ = size;
    }
    char *p = block_pos_;
    memcpy(p, s, n);
    p[n] = 0;
    block_pos_ += n + 1;
    block_left_ -= n + 1;
    return p;
}

void StringStore::grow_table()
{
    size_t size = table_.empty() ? 1024 : table_.size() * 2;
    std::vector<uint64_t> t(size, 0);
    size_t mask = size - 1;
    // Slots are refilled from the kept hashes without reading a text. No comparison is needed, as
    // the texts listed are distinct.
    for (uint32_t i : hashed_) {
        size_t slot = entries_[i].hash & mask;
        while (t[slot] != 0)
            slot = (slot + 1) & mask;
        t[slot] = (static_cast<uint64_t>(entries_[i].hash) << 32) | (i + 1);
    }
    table_.swap(t);
}

uint32_t StringStore::append(const char *text, size_t len, uint32_t hash)
{
    // Keeps number + 1 within the low half of a slot and clear of 0, which marks an empty one.
    if (entries_.size() >= 0x7ffffff0u)
        fatal("Out of memory");
    // Counted as the store's entry: a link and the text with its terminator.
    alloc_.add(sizeof(void *) + len + 1);
    // Both vectors grow together, so one number indexes the two.
    entries_.push_back(Entry{copy(text, len), static_cast<uint32_t>(len), hash});
    kinds_.push_back(classify(text, len));
    return static_cast<uint32_t>(entries_.size() - 1);
}

uint32_t StringStore::add(const char *text, size_t len)
{
    // The hash is a placeholder: the number enters neither the table nor the one-byte list.
    return append(text, len, 0);
}

uint32_t StringStore::store(const char *text, size_t len)
{
    if (len == 1 && single_byte_ids_[static_cast<unsigned char>(text[0])] != 0)
        return single_byte_ids_[static_cast<unsigned char>(text[0])] - 1;
    // Growing comes before probing, so the empty slot found below is still right when it is
    // filled. At most half the slots are used (the 513th text doubles 1024), so the probe always
    // ends.
    if ((hashed_.size() + 1) * 2 > table_.size())
        grow_table();
    uint32_t h = hash_bytes(text, len);
    size_t mask = table_.size() - 1;
    size_t slot = h & mask;
    for (;;) {
        uint64_t e = table_[slot];
        if (e == 0)
            break;
        // Different texts can share a hash, so length and bytes decide.
        if (static_cast<uint32_t>(e >> 32) == h) {
            uint32_t id = static_cast<uint32_t>(e) - 1;
            const Entry &en = entries_[id];
            if (en.len == len && memcmp(en.text, text, len) == 0)
                return id;
        }
        slot = (slot + 1) & mask;
    }
    uint32_t id = append(text, len, h);
    hashed_.push_back(id);
    table_[slot] = (static_cast<uint64_t>(h) << 32) | (id + 1);
    if (len == 1)
        single_byte_ids_[static_cast<unsigned char>(text[0])] = id + 1;
    return id;
}

}  // namespace trovix
