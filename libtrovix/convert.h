// The conversion: a walk over the word tree that writes the output document
// through the personality.
#ifndef TROVIX_CONVERT_H
#define TROVIX_CONVERT_H

#include "word.h"

// Writes the whole output document for the tree.
void word_print(Word root);

// Puts every piece of conversion state back as it is at the start of a run
// (between inputs of the fuzz harness).
void convert_reset();

#endif
