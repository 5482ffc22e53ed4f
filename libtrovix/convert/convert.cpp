#include "convert.h"

#include <cstdlib>
#include <cstring>

#include "internal.h"
#include "rtf/dump.h"

namespace trovix {

namespace {

bool writes_comments(const Personality &p, const Options &o)
{
    return o.comments || p.comments == nullptr || strcmp(p.comments, "none") != 0;
}

}  // namespace

Conversion::Conversion(const Personality &personality, const Options &options,
                       const Diag &diagnostics)
    : p(personality),
      opt(options),
      comments(writes_comments(personality, options)),
      diag(diagnostics),
      alloc(personality.loaded),
      tree(alloc),
      charmaps(personality.path, alloc, diag, options.verbose),
      tr(personality, charmaps, alloc, diag, options.noremap)
{
    // A format whose readers cannot take lines of any length says where
    // to break them (LaTeX: a comment at the end of the line).
    if (p.long_line_length && p.long_line_break) {
        int limit = atoi(p.long_line_length);
        if (limit > 0) {
            walk.long_line = static_cast<size_t>(limit);
            out.count_lines();
        }
    }
    walk.unisymbol_usable = placeholders(p.unisymbol_print) == 1;
    // A personality with block tags converts through the block layer.
    blocks_start(*this);
    notes_start(*this);
}

Conversion::~Conversion()
{
    charmaps.release(fonts.desc);
}

void run_conversion(Conversion &c, Reader &reader, bool dump)
{
    // The document is converted as it is read: the tree holds what the
    // conversion still looks at.
    reader.simplify = !dump;
    Word root = reader.start();
    if (dump) {
        dump_tree(c.tree, root, c.out, c.diag);
        c.out.putc('\n');
    } else {
        convert_tree(c, root);
    }
    c.out.flush();
}

}  // namespace trovix
