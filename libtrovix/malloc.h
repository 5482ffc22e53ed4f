// Counting allocators: every block they hand out adds its size to a running
// total, which debug mode reports at the end of a run.
#ifndef TROVIX_MALLOC_H
#define TROVIX_MALLOC_H

#include <cstddef>
#include <cstdint>

void *my_malloc(size_t size);
void my_free(void *block);
void *my_realloc(void *block, size_t old_size, size_t new_size);
char *my_strdup(const char *text);
uint32_t total_malloced();

namespace malloc_detail {
extern uint32_t count;
}

// Adds to the total for storage that comes from an arena rather than from
// my_malloc (the word tree, the string store, the reader's word buffer).
inline void count_malloced(size_t size)
{
    malloc_detail::count += static_cast<uint32_t>(size);
}

// Starts the total again from 0 (between inputs).
void malloc_reset();

#endif
