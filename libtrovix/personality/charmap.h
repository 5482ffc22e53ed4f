// Character-set converters: iconv, with a fallback for encodings that the C
// library's iconv does not know, read from a charmap file on the search
// path (one line per byte value, "<Uxxxx>" for its character), which makes
// a one-byte converter.
#ifndef TROVIX_PERSONALITY_CHARMAP_H
#define TROVIX_PERSONALITY_CHARMAP_H

#include <cstddef>
#include <iconv.h>
#include <memory>
#include <string>
#include <vector>

#include "base/alloc.h"
#include "base/diag.h"
#include "search_path.h"

namespace trovix {

// A charmap entry: a length byte (1 to 9) and that many output bytes.
using CharmapEntry = unsigned char *;

// A converter handle, passed by value: an iconv descriptor or a table of 256
// charmap entries (owned by the Charmaps that made it), or neither.
struct Converter {
    iconv_t iconv_desc = reinterpret_cast<iconv_t>(-1);
    const CharmapEntry *table = nullptr;
    int pair = -1;  // what Charmaps opened an iconv descriptor for
    bool valid() const { return iconv_desc != reinterpret_cast<iconv_t>(-1) || table != nullptr; }
    bool is_iconv() const { return iconv_desc != reinterpret_cast<iconv_t>(-1); }
};

// Converts like iconv(3); a charmap converter fails with EILSEQ on an
// unmapped byte and E2BIG when the output is full.
size_t convert(Converter cd, char **in, size_t *inleft, char **out, size_t *outleft);
// Closes an iconv descriptor (a table stays with its Charmaps); returns the
// invalid handle.
Converter close_converter(Converter cd);

// The converters one conversion opens.  A charmap file is read once per
// conversion and its table shared by every converter opened for it.
class Charmaps {
public:
    Charmaps(const SearchPath &path, Allocations &alloc, const Diag &diag, bool verbose)
        : path_(path), alloc_(alloc), diag_(diag), verbose_(verbose)
    {
    }
    ~Charmaps();
    Charmaps(const Charmaps &) = delete;
    Charmaps &operator=(const Charmaps &) = delete;

    Converter open(const char *to, const char *from);
    // Gives a converter back.  An iconv descriptor is kept for the next
    // open() of the same pair: opening one goes through the dynamic loader,
    // which costs tens of microseconds, and a document may switch encodings
    // at every group.  Returns the invalid handle.
    Converter release(Converter cd);

private:
    struct Map {
        std::string to, from;
        CharmapEntry *table;
        uint32_t counted;  // what finding and reading the file added to the figure
    };
    CharmapEntry *read(FILE *f, iconv_t from_utf8);

    struct Idle {
        int pair;
        iconv_t desc;
    };
    int pair_of(const char *to, const char *from);
    const SearchPath &path_;
    Allocations &alloc_;
    const Diag &diag_;
    bool verbose_;
    std::vector<Map> maps_;
    std::vector<Idle> idle_;
    std::vector<std::pair<std::string, std::string>> pairs_;
};

}  // namespace trovix

#endif
