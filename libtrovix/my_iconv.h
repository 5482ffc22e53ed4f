// iconv with a fallback: an encoding that the C library's iconv does not
// know is read from a charmap file on the search path (one line per byte
// value, "<Uxxxx>" for its character), which makes a one-byte converter.
#ifndef TROVIX_MY_ICONV_H
#define TROVIX_MY_ICONV_H

#include <cstddef>
#include <iconv.h>

// An entry: a length byte (1 to 9) and that many output bytes.
using CharmapEntry = unsigned char *;

struct my_iconv_t {
    iconv_t iconv_desc;
    CharmapEntry *char_table;  // 256 entries, or nullptr
};

my_iconv_t my_iconv_open(const char *to, const char *from);
size_t my_iconv(my_iconv_t cd, char **inbuf, size_t *inbytesleft, char **outbuf,
                size_t *outbytesleft);
my_iconv_t my_iconv_close(my_iconv_t cd);
int my_iconv_is_valid(my_iconv_t cd);
void my_iconv_t_make_invalid(my_iconv_t *cd);

// Releases the charmap tables read so far (between inputs, once no
// converter is open any more).
void my_iconv_reset();

#endif
