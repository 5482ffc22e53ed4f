// Code points written in the U notation (<U2022>) and their UTF-8 bytes.
#ifndef TROVIX_PERSONALITY_UNICODE_H
#define TROVIX_PERSONALITY_UNICODE_H

#include <cstdio>
#include <string>

#include "base/alloc.h"

namespace trovix {

// The hexadecimal number after an optional 'U' or 'u'.
int get_unicode(const char *text);
// UTF-8 in its original form of up to six bytes; false for values above
// 0x7FFFFFFF, which it cannot encode.
bool unicode_to_utf8(unsigned int code_point, std::string &out);
// The same into `out`: the number of bytes, or -1 above 0x7FFFFFFF.
int utf8_bytes(unsigned int code_point, char out[6]);
// Reads "hhhh>" (after "<U") from a file: the code point, and its UTF-8.
// The buffers the reading makes are counted in `alloc`.
int get_unicode_int(FILE *f, Allocations &alloc);
bool get_unicode_utf8(FILE *f, Allocations &alloc, std::string &out);

}  // namespace trovix

#endif
