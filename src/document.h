// Converting one document, from opening its input to the statistics.
#ifndef TROVIX_SRC_DOCUMENT_H
#define TROVIX_SRC_DOCUMENT_H

#include "options.h"
#include "placement.h"
#include "report.h"
#include "trovix/trovix.h"

// The exit status when pictures could not be written (the document itself
// was converted and written whole).
constexpr int status_pictures_failed = 4;

// Converts `input` (nullptr: standard input) through personality `p` to
// where `place` says.  Returns the exit status for the document: 0, 1, 4 or
// 10, after the messages have gone to `report`.
int convert_document(const trovix_personality *p, const Command &cmd, const char *input,
                     Placement place, Report &report);

#endif
