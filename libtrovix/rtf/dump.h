// The tree as text (--dump), and the simplifying pass before a conversion.
#ifndef TROVIX_RTF_DUMP_H
#define TROVIX_RTF_DUMP_H

#include "base/diag.h"
#include "base/sink.h"
#include "tree.h"

namespace trovix {

// Each chain on a line of its own, indented by one ". " per level; text
// words between double quotes, each followed by a space.
void dump_tree(const WordTree &t, Word root, Sink &out, const Diag &diag);

// Leaves out a font-size word (\fsN) or font word (\fN) that only repeats
// the last value of its kind in the same chain.  Chains deeper than 1000
// are left as they are.
void simplify_tree(WordTree &t, Word root, int depth, const Diag &diag);

}  // namespace trovix

#endif
