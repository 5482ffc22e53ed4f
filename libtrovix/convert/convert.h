// The conversion of one document: read it into the tree, then dump the tree
// or simplify and convert it.
#ifndef TROVIX_CONVERT_CONVERT_H
#define TROVIX_CONVERT_CONVERT_H

#include "conversion.h"
#include "rtf/reader.h"

namespace trovix {

// Runs the whole conversion; throws FatalError or Stop when it ends early
// (the reader's line count is then in `reader.lineno`).
void run_conversion(Conversion &c, Reader &reader, bool dump);

}  // namespace trovix

#endif
