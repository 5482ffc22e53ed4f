/*
 * Opens character-set converters and runs text through them, whether they are iconv descriptors or
 * 256-entry tables. Charmaps::open() tries an idle descriptor, then iconv_open(), then a table
 * already read, and last a charmap file. release() puts descriptors on the idle list, which the
 * destructor closes along with freeing the tables, so a table converter must not outlive its
 * Charmaps. convert() hides which kind it was given.
 */
#include "charmap.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/text.h"
#include "unicode.h"

namespace trovix {

namespace {

const iconv_t invalid_desc = reinterpret_cast<iconv_t>(-1);

}  // namespace

Charmaps::~Charmaps()
{
    for (Idle &i : idle_)
        iconv_close(i.desc);
    for (Map &m : maps_) {
        for (int i = 0; i < 256; i++)
            free(m.table[i]);
        free(m.table);
    }
}

// The line's position gives the byte value, from 0 up, so a line that cannot be used still takes
// its place. Bytes without a mapping, or past the end of a short file, keep the null that calloc
// gave them.
CharmapEntry *Charmaps::read(FILE *f, iconv_t from_utf8)
{
    auto *table = static_cast<CharmapEntry *>(calloc(256, sizeof(CharmapEntry)));
    if (table == nullptr)
        return nullptr;
    alloc_.add(256 * sizeof(CharmapEntry));
    std::string utf8;
    for (int byte = 0; byte < 256; byte++) {
        int c = fgetc(f);
        if (c == EOF)
            break;
        if (c == '\n')
            continue;  // an empty line: this byte stays unmapped
        if (c == '<' && get_unicode_utf8(f, alloc_, utf8) && !utf8.empty() && utf8[0] != 0) {
            char out[9];
            char *inp = utf8.data();
            char *outp = out;
            size_t inleft = strlen(utf8.c_str()), outleft = sizeof out;
            // Clears any shift state the previous entry left, so each entry stands on its own.
            iconv(from_utf8, nullptr, nullptr, nullptr, nullptr);
            if (iconv(from_utf8, &inp, &inleft, &outp, &outleft) != static_cast<size_t>(-1)) {
                size_t n = sizeof out - outleft;
                if (n > 0) {
                    auto *entry = static_cast<unsigned char *>(malloc(n + 1));
                    if (entry) {
                        // For output bytes C3 A9 the entry holds 2, C3, A9.
                        entry[0] = static_cast<unsigned char>(n);
                        memcpy(entry + 1, out, n);
                        table[byte] = entry;
                    }
                }
            }
        }
        if (leave_line(f) == EOF)
            break;
    }
    return table;
}

// Pairs are never removed, so an index stays valid for as long as this object lives.
int Charmaps::pair_of(const char *to, const char *from)
{
    for (size_t i = 0; i < pairs_.size(); i++)
        if (pairs_[i].first == to && pairs_[i].second == from)
            return static_cast<int>(i);
    pairs_.emplace_back(to, from);
    return static_cast<int>(pairs_.size() - 1);
}

// The caller should replace its handle with the result: the old copy still names a descriptor that
// the next open() may hand to someone else.
Converter Charmaps::release(Converter cd)
{
    if (cd.is_iconv()) {
        if (cd.pair >= 0)
            idle_.push_back(Idle{cd.pair, cd.iconv_desc});
        else
            iconv_close(cd.iconv_desc);
    }
    return Converter{};
}

Converter Charmaps::open(const char *to, const char *from)
{
    Converter cd;
    cd.pair = pair_of(to, from);
    for (size_t i = idle_.size(); i-- > 0;) {
        if (idle_[i].pair == cd.pair) {
            // A fresh start of a converter opened before.
            cd.iconv_desc = idle_[i].desc;
            iconv(cd.iconv_desc, nullptr, nullptr, nullptr, nullptr);
            idle_.erase(idle_.begin() + static_cast<long>(i));
            return cd;
        }
    }
    cd.iconv_desc = iconv_open(to, from);
    if (cd.iconv_desc != invalid_desc)
        return cd;
    for (const Map &m : maps_) {
        if (m.to == to && m.from == from) {
            // Counted as if the file were read again.
            alloc_.add(m.counted);
            cd.table = m.table;
            return cd;
        }
    }
    // Finding and reading the file both add to the count. If it goes from 100 to 2400, the map
    // stores 2300, and later opens that use the table add that again.
    uint32_t count_before = alloc_.count;
    std::string file = path_.find(from, "charmap", alloc_, diag_);
    if (file.empty())
        return cd;
    FILE *f = fopen(file.c_str(), "r");
    if (f == nullptr) {
        if (verbose_)
            diag_.printf("failed to open charmap file %s\n", file.c_str());
        return cd;
    }
    iconv_t from_utf8 = iconv_open(to, "UTF-8");
    if (from_utf8 == invalid_desc) {
        fclose(f);
        return cd;
    }
    cd.table = read(f, from_utf8);
    iconv_close(from_utf8);
    fclose(f);
    // Failures are not remembered: the next open() of the pair searches again.
    if (cd.table)
        maps_.push_back(Map{to, from, const_cast<CharmapEntry *>(cd.table), alloc_.count - count_before});
    return cd;
}

// With a table, returns the number of input bytes converted. On an error the pointers and counts
// stop at the offending byte, and output before it stands. An invalid handle returns 0 and
// consumes nothing, so the caller cannot wait for the input to run out.
size_t convert(Converter cd, char **inbuf, size_t *inbytesleft, char **outbuf,
               size_t *outbytesleft)
{
    if (cd.table == nullptr) {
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
        const unsigned char *entry = cd.table[static_cast<unsigned char>(**inbuf)];
        if (entry == nullptr) {
            errno = EILSEQ;
            return static_cast<size_t>(-1);
        }
        size_t n = entry[0];
        // An entry is written whole or not at all: with 3 bytes to write and 2 left, the input
        // byte stays unread for a retry.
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

// Bypasses the idle list, so the descriptor is gone for every copy of the handle.
Converter close_converter(Converter cd)
{
    if (cd.iconv_desc != invalid_desc)
        iconv_close(cd.iconv_desc);
    return Converter{};
}

}  // namespace trovix
