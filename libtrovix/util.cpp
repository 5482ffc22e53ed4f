/*
 * Holds the program-wide mode flags and line counter, with small helpers for parsing and printing
 * numbers, skipping input lines, growing arrays and keeping linked lists of keyed texts. The
 * helpers keep no state of their own: callers pass in the buffers, counts and list heads.
 * trovix_reset() returns the flags to zero together with the state of the other modules.
 */
#include "util.h"

#include <cctype>
#include <cstdlib>

#include "attr.h"
#include "convert.h"
#include "error.h"
#include "hash.h"
#include "malloc.h"
#include "my_iconv.h"
#include "output.h"
#include "parse.h"
#include "word.h"

int verbose_mode = 0;
int debug_mode = 0;
int dump_mode = 0;
int quiet = 0;
int simple_mode = 0;
int inline_mode = 0;
int nopict_mode = 0;
int no_remap_mode = 0;
int lineno = 0;

const char *const trovix_version = TROVIX_VERSION_STRING;

static int hex_nibble(char c)
{
    // tolower of the C locale, which the program never leaves.
    int ch = static_cast<unsigned char>(c);
    if (ch >= 'A' && ch <= 'Z')
        ch += 'a' - 'A';
    // ':' follows '9' in ASCII, so this splits digits from letters. The caller must pass a hex
    // digit, as nothing else is rejected.
    if (ch < ':')
        return ch - '0';
    return ch - 'a' + 10;
}

// Reads exactly two characters, high digit first: "a9" gives 10 * 16 + 9 = 169.
int h2toi(const char *s)
{
    return hex_nibble(s[0]) * 16 + hex_nibble(s[1]);
}

// atoi is strtol cast to int: white space and a sign are taken, and a value
// beyond the range of long stops at its limit before the cast.
int parse_int(const char *s)
{
    while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
        s++;
    bool negative = false;
    if (*s == '-' || *s == '+')
        negative = *s++ == '-';
    unsigned long long v = 0;
    const unsigned long long limit = negative ? 9223372036854775808ull : 9223372036854775807ull;
    for (; *s >= '0' && *s <= '9'; s++) {
        unsigned d = static_cast<unsigned>(*s - '0');
        // Tests v * 10 + d > limit without overflowing. With the positive limit and v =
        // 922337203685477580, a digit 7 still fits and an 8 stops at the limit.
        if (v > (limit - d) / 10) {
            v = limit;
            // The remaining digits cannot change a value already at its limit.
            for (; *s >= '0' && *s <= '9'; s++) {
            }
            break;
        }
        v = v * 10 + d;
    }
    long l = negative ? static_cast<long>(0 - v) : static_cast<long>(v);
    // The cast keeps the low 32 bits, so a positive number stopped at the limit comes out as -1.
    return static_cast<int>(l);
}

// Returns the length without the NUL. For a 64-bit long, buf needs up to 21 bytes: sign, 19 digits
// and NUL.
int format_long(long value, char *buf)
{
    char tmp[24];
    int n = 0;
    // Negating as unsigned also works for the smallest long, whose magnitude no long can hold.
    unsigned long u = value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    // Digits come out lowest first and are reversed below; do-while makes 0 print as "0".
    do {
        tmp[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    int len = 0;
    if (value < 0)
        buf[len++] = '-';
    while (n)
        buf[len++] = tmp[--n];
    buf[len] = 0;
    return len;
}

int leave_line(FILE *f)
{
    int c;
    do {
        c = fgetc(f);
    } while (c != '\n' && c != EOF);
    // The newline is already consumed, so a caller that counts lines must count this one itself.
    return c;
}

// Without a block: allocates `initial` elements.  With one: grows it by the
// smaller of its count and `max_increment`, so the array doubles until the
// increment reaches its maximum.  These blocks are not counted.
void *allocmem(void *block, size_t elem_size, int *count, int initial, int max_increment)
{
    if (block == nullptr) {
        void *p = malloc(elem_size * static_cast<size_t>(initial));
        *count = p ? initial : 0;
        return p;
    }
    int inc = *count < max_increment ? *count : max_increment;
    // If this fails, the old block and *count are unchanged and still belong to the caller.
    void *p = realloc(block, elem_size * static_cast<size_t>(*count + inc));
    if (p == nullptr)
        return nullptr;
    *count += inc;
    return p;
}

// Keys stay unique: an existing key has its text pointer replaced. New nodes go at the tail, so
// the head changes only when the list was empty. The text is stored by pointer, not copied, and
// must outlive its use here.
Collection *add_to_collection(Collection *list, int32_t key, const char *text)
{
    if (list == nullptr) {
        auto *node = static_cast<Collection *>(my_malloc(sizeof(Collection)));
        if (node == nullptr)
            error_handler("Out of memory");
        node->key = key;
        node->text = text;
        node->next = nullptr;
        return node;
    }
    Collection *c = list;
    for (;;) {
        if (c->key == key) {
            c->text = text;
            return list;
        }
        if (c->next == nullptr)
            break;
        c = c->next;
    }
    c->next = add_to_collection(nullptr, key, text);
    return list;
}

const char *get_from_collection(Collection *list, int32_t key)
{
    for (Collection *c = list; c; c = c->next)
        if (c->key == key)
            return c->text;
    return nullptr;
}

// Frees the nodes but not their texts, which the list does not own.
void free_collection(Collection *list)
{
    while (list) {
        Collection *next = list->next;
        my_free(list);
        list = next;
    }
}

void trovix_reset()
{
    out_flush();
    verbose_mode = debug_mode = dump_mode = quiet = 0;
    simple_mode = inline_mode = nopict_mode = no_remap_mode = 0;
    lineno = 0;
    convert_reset();
    parse_reset();
    word_reset();
    hash_reset();
    op_reset_translation();
    my_iconv_reset();
    malloc_reset();
}
