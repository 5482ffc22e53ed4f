// Run-time services shared by every module: the mode flags of the run, the
// input line counter, and a few small helpers (hex digits, line skipping,
// growing arrays, the Collection list of (key, text) pairs).
#ifndef TROVIX_UTIL_H
#define TROVIX_UTIL_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern int verbose_mode;
extern int debug_mode;
extern int dump_mode;
extern int quiet;
extern int simple_mode;
extern int inline_mode;
extern int nopict_mode;
extern int no_remap_mode;

// Newlines read so far from the RTF input.
extern int lineno;

extern const char *const trovix_version;

// Value of two hexadecimal digit characters; nothing is checked.
int h2toi(const char *s);

// The number at the start of a text as atoi reads it (optional sign and
// decimal digits), without the C library's locale machinery.
int parse_int(const char *s);
// Writes a number in decimal into buf (at least 21 bytes); returns its length.
int format_long(long value, char *buf);

// Skips to just after the next newline; returns the newline or EOF.
int leave_line(FILE *f);

// Creates (block == nullptr) or grows an array; see util.cpp.
void *allocmem(void *block, size_t elem_size, int *count, int initial, int max_increment);

// A singly linked list of (key, text) pairs in first-insertion order.
struct Collection {
    int32_t key;
    const char *text;
    Collection *next;
};

Collection *add_to_collection(Collection *list, int32_t key, const char *text);
const char *get_from_collection(Collection *list, int32_t key);
void free_collection(Collection *list);

// A table indexed by a 16-bit value whose entries start as zero.  Its
// memory comes from calloc, so pages nobody writes cost nothing.
template <class T>
class Table64K {
public:
    Table64K() = default;
    Table64K(const Table64K &) = delete;
    Table64K &operator=(const Table64K &) = delete;
    ~Table64K() { free(data_); }
    bool empty() const { return data_ == nullptr; }
    T &operator[](size_t i)
    {
        if (data_ == nullptr) {
            data_ = static_cast<T *>(calloc(65536, sizeof(T)));
            if (data_ == nullptr)
                abort();
        }
        return data_[i];
    }
    void clear()
    {
        free(data_);
        data_ = nullptr;
    }

private:
    T *data_ = nullptr;
};

// Puts the state of every module back as at the start of a run (the mode
// flags, the string store, the reader, the word tree, the conversion, the
// allocation total); the personality and the search path are kept.  Used
// between inputs by the fuzz harness, also after a run that ended in a
// fatal error.
void trovix_reset();

#endif
