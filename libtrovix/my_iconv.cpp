/*
 * Converts text between encodings with the C library's iconv or, for an encoding it does not know,
 * with a table of 256 entries read from a charmap file. Opening tries iconv first, then the tables
 * already read, then the search path; the resulting converter carries either a descriptor or a
 * table, or neither when all three fail. Converters share the tables, so my_iconv_reset may run
 * only after the last of them is closed.
 */
#include "my_iconv.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "malloc.h"
#include "path.h"
#include "unicode.h"
#include "util.h"

static const iconv_t invalid_desc = reinterpret_cast<iconv_t>(-1);

// A charmap file is read once per run: its table is kept here and shared by
// every converter opened for it, and closing a converter leaves it in
// place.  A document that switches to a symbol font in each of many groups
// would otherwise read the file again for every group.
namespace {
struct Charmap {
    std::string to, from;
    CharmapEntry *table;
    uint32_t counted;  // what finding and reading the file added to the allocation total
};
std::vector<Charmap> &charmaps = *new std::vector<Charmap>;
}  // namespace

void my_iconv_t_make_invalid(my_iconv_t *cd)
{
    cd->iconv_desc = invalid_desc;
    cd->char_table = nullptr;
}

int my_iconv_is_valid(my_iconv_t cd)
{
    return cd.iconv_desc != invalid_desc || cd.char_table != nullptr;
}

// The position of a line gives the byte value, starting at 0. With UTF-32BE as the target,
// "<U20AC>" on the 129th line makes entry 128 the bytes 4, 0, 0, 0x20, 0xAC.
static CharmapEntry *read_charmap(FILE *f, iconv_t from_utf8)
{
    auto *table = static_cast<CharmapEntry *>(my_malloc(256 * sizeof(CharmapEntry)));
    if (table == nullptr)
        return nullptr;
    for (int i = 0; i < 256; i++)
        table[i] = nullptr;
    for (int byte = 0; byte < 256; byte++) {
        int c = fgetc(f);
        if (c == EOF)
            break;
        // fgetc has already taken the newline, so leave_line must not run here or it would swallow
        // the line of the next byte.
        if (c == '\n')
            continue;  // an empty line: this byte stays unmapped
        if (c == '<') {
            char *utf8 = get_unicode_utf8(f);
            if (utf8 && *utf8) {
                char out[9];
                char *inp = utf8;
                char *outp = out;
                size_t inleft = strlen(utf8), outleft = sizeof out;
                // Puts the converter back in its initial state, so that one line's character
                // cannot affect the next.
                iconv(from_utf8, nullptr, nullptr, nullptr, nullptr);
                if (iconv(from_utf8, &inp, &inleft, &outp, &outleft) != static_cast<size_t>(-1)) {
                    size_t n = sizeof out - outleft;
                    if (n > 0) {
                        // Entries come from plain malloc but the table from my_malloc;
                        // my_iconv_reset releases each with its counterpart.
                        auto *entry = static_cast<unsigned char *>(malloc(n + 1));
                        if (entry) {
                            entry[0] = static_cast<unsigned char>(n);
                            memcpy(entry + 1, out, n);
                            table[byte] = entry;
                        }
                    }
                }
            }
            if (utf8)
                my_free(utf8);
        }
        if (leave_line(f) == EOF)
            break;
    }
    return table;
}

my_iconv_t my_iconv_open(const char *to, const char *from)
{
    my_iconv_t cd;
    my_iconv_t_make_invalid(&cd);
    cd.iconv_desc = iconv_open(to, from);
    if (cd.iconv_desc != invalid_desc)
        return cd;
    for (const Charmap &m : charmaps) {
        if (m.to == to && m.from == from) {
            // Counted as if the file were read again, as it once was.
            count_malloced(m.counted);
            cd.char_table = m.table;
            return cd;
        }
    }
    uint32_t count_before = total_malloced();
    char *path = search_in_path(from, "charmap");
    if (path == nullptr)
        return cd;
    FILE *f = fopen(path, "r");
    if (f == nullptr) {
        if (verbose_mode)
            fprintf(stderr, "failed to open charmap file %s\n", path);
        my_free(path);
        return cd;
    }
    my_free(path);
    iconv_t from_utf8 = iconv_open(to, "UTF-8");
    if (from_utf8 == invalid_desc) {
        fclose(f);
        return cd;
    }
    cd.char_table = read_charmap(f, from_utf8);
    iconv_close(from_utf8);
    fclose(f);
    // Only a table that was read is remembered; after a failure the next open searches for the
    // file again.
    if (cd.char_table)
        charmaps.push_back(Charmap{to, from, cd.char_table, total_malloced() - count_before});
    return cd;
}

// With a table the result is the number of bytes converted, unlike iconv's own count. On -1, errno
// is E2BIG or EILSEQ and the pointers stand at the byte that failed, with the earlier ones done.
// An invalid converter returns 0 and consumes nothing. The table path reads through inbuf and
// inbytesleft, so iconv's reset calls with null pointers are for descriptors only.
size_t my_iconv(my_iconv_t cd, char **inbuf, size_t *inbytesleft, char **outbuf,
                size_t *outbytesleft)
{
    if (cd.char_table == nullptr) {
        if (cd.iconv_desc == invalid_desc)
            return 0;
        return iconv(cd.iconv_desc, inbuf, inbytesleft, outbuf, outbytesleft);
    }
    if (*inbytesleft == 0)
        return 0;
    size_t converted = 0;
    while (*inbytesleft > 0) {
        if (*outbytesleft == 0) {
            errno = E2BIG;
            return static_cast<size_t>(-1);
        }
        const unsigned char *entry = cd.char_table[static_cast<unsigned char>(**inbuf)];
        if (entry == nullptr) {
            errno = EILSEQ;
            return static_cast<size_t>(-1);
        }
        size_t n = entry[0];
        // Checked before the copy, so that a character is never written in part.
        if (n > *outbytesleft) {
            errno = E2BIG;
            return static_cast<size_t>(-1);
        }
        memcpy(*outbuf, entry + 1, n);
        *outbuf += n;
        *outbytesleft -= n;
        (*inbuf)++;
        (*inbytesleft)--;
        converted++;
    }
    return converted;
}

// The result is an invalid converter, for the caller to store over the closed one.
my_iconv_t my_iconv_close(my_iconv_t cd)
{
    // A charmap table stays with the others until my_iconv_reset.
    if (cd.iconv_desc != invalid_desc)
        iconv_close(cd.iconv_desc);
    my_iconv_t r;
    my_iconv_t_make_invalid(&r);
    return r;
}

void my_iconv_reset()
{
    for (Charmap &m : charmaps) {
        for (int i = 0; i < 256; i++)
            free(m.table[i]);
        my_free(m.table);
    }
    charmaps.clear();
}
