// The store keeps every text in large blocks that are never moved or freed,
// and finds texts through an open-addressing table of entry numbers, so a
// lookup costs one hash and usually one comparison whatever the store holds.
#include "hash.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "error.h"
#include "malloc.h"

namespace {

struct Entry {
    const char *text;
    uint32_t len;
    uint32_t hash;
};

constexpr size_t block_size = 1 << 20;

// The store lives until the process ends: its containers are never
// destroyed, so the texts stay reachable to the very end.
std::vector<Entry> &entries = *new std::vector<Entry>;
std::vector<uint32_t> &table = *new std::vector<uint32_t>;  // entry number + 1, 0 when empty
std::vector<char *> &blocks = *new std::vector<char *>;
char *block_pos = nullptr;
size_t block_left = 0;

uint32_t hash_bytes(const char *s, size_t n)
{
    // FNV-1a, 32 bits.
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; i++) {
        h ^= static_cast<unsigned char>(s[i]);
        h *= 16777619u;
    }
    return h;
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
    std::vector<uint32_t> t(size, 0);
    size_t mask = size - 1;
    for (uint32_t i = 0; i < entries.size(); i++) {
        size_t slot = entries[i].hash & mask;
        while (t[slot] != 0)
            slot = (slot + 1) & mask;
        t[slot] = i + 1;
    }
    table.swap(t);
}

}  // namespace

uint32_t hash_store_id(const char *text, size_t len)
{
    if ((entries.size() + 1) * 2 > table.size())
        grow_table();
    uint32_t h = hash_bytes(text, len);
    size_t mask = table.size() - 1;
    size_t slot = h & mask;
    for (;;) {
        uint32_t e = table[slot];
        if (e == 0)
            break;
        const Entry &en = entries[e - 1];
        if (en.hash == h && en.len == len && memcmp(en.text, text, len) == 0)
            return e - 1;
        slot = (slot + 1) & mask;
    }
    if (entries.size() >= 0x7ffffff0u)
        error_handler("Out of memory");
    // Counted as the store's entry: a link and the text with its terminator.
    count_malloced(sizeof(void *) + len + 1);
    entries.push_back(Entry{store_copy(text, len), static_cast<uint32_t>(len), h});
    table[slot] = static_cast<uint32_t>(entries.size());
    return static_cast<uint32_t>(entries.size() - 1);
}

const char *hash_text(uint32_t id)
{
    return entries[id].text;
}

size_t hash_length(uint32_t id)
{
    return entries[id].len;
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
    table.clear();
    block_pos = nullptr;
    block_left = 0;
}
