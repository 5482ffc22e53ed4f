// The RTF tokenizer: reads the input byte by byte and builds the word tree.
#ifndef TROVIX_PARSE_H
#define TROVIX_PARSE_H

#include <cstdio>

#include "word.h"

// Reads the whole input and returns the first word of the top-level chain
// (NO_WORD when the input held no word).
Word word_read(FILE *f);

int my_getchar(FILE *f);
void my_unget_char(int c);
int expand_word_buffer();

// Forgets buffered input and pushed-back characters (between inputs).
void parse_reset();

#endif
