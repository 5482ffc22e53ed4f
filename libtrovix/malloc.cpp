/*
 * Wraps the C allocator and keeps one 32-bit total of the bytes handed out; freeing never lowers
 * it, so it shows demand over the run, not live memory.
 */
#include "malloc.h"

#include <cstdlib>
#include <cstring>

#include "error.h"

uint32_t malloc_detail::count = 0;
using malloc_detail::count;

void *my_malloc(size_t size)
{
    void *p = malloc(size);
    if (p)
        count += static_cast<uint32_t>(size);
    return p;
}

void my_free(void *block)
{
    CHECK_PARAM_NOT_NULL("libtrovix/malloc", block);
    free(block);
}

void *my_realloc(void *block, size_t old_size, size_t new_size)
{
    CHECK_PARAM_NOT_NULL("libtrovix/malloc", block);
    void *p = my_malloc(new_size);
    // The total grows by the whole new size, not the difference: going from 10 to 16 bytes adds 16
    // and copies 10.
    if (p)
        memcpy(p, block, old_size < new_size ? old_size : new_size);
    free(block);
    return p;
}

char *my_strdup(const char *text)
{
    CHECK_PARAM_NOT_NULL("libtrovix/malloc", text);
    size_t n = strlen(text) + 1;
    char *p = static_cast<char *>(my_malloc(n));
    if (p == nullptr)
        error_handler("out of memory in strdup()");
    memcpy(p, text, n);
    return p;
}

uint32_t total_malloced()
{
    return count;
}

void malloc_reset()
{
    count = 0;
}
