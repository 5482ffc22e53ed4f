// The store keeps every text in large blocks that are never moved or freed,
// and finds texts through an open-addressing table of entry numbers, so a
// lookup costs one hash and usually one comparison whatever the store holds.
#include "hash.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "error.h"
#include "malloc.h"

namespace {

using hash_detail::Entry;

constexpr size_t block_size = 1 << 20;

// The store lives until the process ends: its containers are never
// destroyed, so the texts stay reachable to the very end.
std::vector<Entry> &entries = *new std::vector<Entry>;
// A slot holds the text's hash in its high half and its entry number + 1 in
// its low half (0 for an empty slot), so most mismatches need no entry.
std::vector<uint64_t> &table = *new std::vector<uint64_t>;
// One-byte texts (the space word above all) are found without hashing.
uint32_t single_byte_ids[256];
std::vector<char *> &blocks = *new std::vector<char *>;
std::vector<unsigned char> &kind_of = *new std::vector<unsigned char>;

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
char *block_pos = nullptr;
size_t block_left = 0;

// Mixes eight bytes at a time; words are short, so this is most of the cost
// of storing one.
uint32_t hash_bytes(const char *s, size_t n)
{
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

char *store_copy(const char *s, size_t n)
{
    if (n + 1 > block_left) {
        size_t size = n + 1 > block_size / 4 ? n + 1 : block_size;
        char *b = static_cast<char *>(malloc(size));
        if (b == nullptr)
            error_handler("Out of memory");
        blocks.push_back(b);
        if (size == block_size) {
            block_pos = b;
            block_left = size;
        } else {
            memcpy(b, s, n);
            b[n] = 0;
            return b;
        }
    }
    char *p = block_pos;
    memcpy(p, s, n);
    p[n] = 0;
    block_pos += n + 1;
    block_left -= n + 1;
    return p;
}

void grow_table()
{
    size_t size = table.empty() ? 1024 : table.size() * 2;
    std::vector<uint64_t> t(size, 0);
    size_t mask = size - 1;
    for (uint32_t i = 0; i < entries.size(); i++) {
        size_t slot = entries[i].hash & mask;
        while (t[slot] != 0)
            slot = (slot + 1) & mask;
        t[slot] = (static_cast<uint64_t>(entries[i].hash) << 32) | (i + 1);
    }
    table.swap(t);
}

}  // namespace

hash_detail::Entry *hash_detail::entries = nullptr;
unsigned char *hash_detail::kinds = nullptr;

uint32_t hash_store_id(const char *text, size_t len)
{
    if (len == 1 && single_byte_ids[static_cast<unsigned char>(text[0])] != 0)
        return single_byte_ids[static_cast<unsigned char>(text[0])] - 1;
    if ((entries.size() + 1) * 2 > table.size())
        grow_table();
    uint32_t h = hash_bytes(text, len);
    size_t mask = table.size() - 1;
    size_t slot = h & mask;
    for (;;) {
        uint64_t e = table[slot];
        if (e == 0)
            break;
        if (static_cast<uint32_t>(e >> 32) == h) {
            uint32_t id = static_cast<uint32_t>(e) - 1;
            const Entry &en = entries[id];
            if (en.len == len && memcmp(en.text, text, len) == 0)
                return id;
        }
        slot = (slot + 1) & mask;
    }
    if (entries.size() >= 0x7ffffff0u)
        error_handler("Out of memory");
    // Counted as the store's entry: a link and the text with its terminator.
    count_malloced(sizeof(void *) + len + 1);
    entries.push_back(Entry{store_copy(text, len), static_cast<uint32_t>(len), h});
    hash_detail::entries = entries.data();
    kind_of.push_back(classify(text, len));
    hash_detail::kinds = kind_of.data();
    uint32_t id = static_cast<uint32_t>(entries.size() - 1);
    table[slot] = (static_cast<uint64_t>(h) << 32) | (id + 1);
    if (len == 1)
        single_byte_ids[static_cast<unsigned char>(text[0])] = id + 1;
    return id;
}

const char *hash_store(const char *text)
{
    return hash_text(hash_store_id(text, strlen(text)));
}

unsigned long hash_stats()
{
    return entries.size();
}

void hash_reset()
{
    for (char *b : blocks)
        free(b);
    blocks.clear();
    entries.clear();
    hash_detail::entries = nullptr;
    kind_of.clear();
    hash_detail::kinds = nullptr;
    table.clear();
    memset(single_byte_ids, 0, sizeof single_byte_ids);
    block_pos = nullptr;
    block_left = 0;
}
