// The tree as text (--dump).
#ifndef TROVIX_RTF_DUMP_H
#define TROVIX_RTF_DUMP_H

#include "base/diag.h"
#include "base/sink.h"
#include "tree.h"

namespace trovix {

// Each chain on a line of its own, indented by one ". " per level; text
// words between double quotes, each followed by a space.
void dump_tree(const WordTree &t, Word root, Sink &out, const Diag &diag);

}  // namespace trovix

#endif
