// Several documents into one directory (-o DIR/ or --outdir DIR): each
// NAME.rtf becomes DIR/NAME.EXT with its pictures named NAME-pict001.png
// ..., converted in parallel threads through the one personality.  A
// document that fails is reported and the others go on.
#ifndef TROVIX_SRC_BATCH_H
#define TROVIX_SRC_BATCH_H

#include "options.h"
#include "trovix/trovix.h"

// Returns 0 when every document was converted, else the exit status of the
// first one (in command-line order) that was not.
int convert_into_directory(const trovix_personality *p, const Command &cmd);

#endif
