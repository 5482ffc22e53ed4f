/*
 * Writes a word tree as indented, quoted text by following the events of one TreeWalk. The level
 * starts at 1 for the root chain, rises when a group is entered and falls at each Exit; the indent
 * of a new line comes from it. The End event leaves the loop.
 */
#include "dump.h"

#include <cstring>

#include "base/stop.h"
#include "runs.h"

namespace trovix {

namespace {

void indent(Sink &out, int level)
{
    for (int i = 0; i < level; i++)
        out.write(". ", 2);
}
}  // namespace

void dump_tree(const WordTree &t, Word root, Sink &out, const Diag &diag)
{
    if (root == NO_WORD)
        internal_null_param("libtrovix/word", 149);
    TreeWalk walk(t, root);
    int level = 1;
    out.putc('\n');
    indent(out, level);
    for (;;) {
        switch (walk.next()) {
        case TreeWalk::Text: {
            // A run shows as the words it stands for; a \bin word shows its
            // name, not the picture's bytes.
            auto word = [&](const char *s, size_t n) {
                out.putc('"');
                out.write(s, n);
                out.write("\" ", 2);
            };
            const char *s = t.string(walk.word());
            // Text that starts with a backslash is measured to its first NUL, which
            // Reader::read_binary puts between the name of a \bin word and its data.
            for_each_word_of(s, s[0] == '\\' ? strlen(s) : t.length(walk.word()), word);
            break;
        }
        case TreeWalk::Group:
            if (t.child(walk.word()) == NO_WORD) {
                diag.warning("Word object has no string and no children");
            } else {
                walk.enter();
                out.putc('\n');
                indent(out, ++level);
            }
            break;
        case TreeWalk::Exit:
            // At level 0 the root chain itself has ended, so no further line is begun.
            if (--level > 0) {
                out.putc('\n');
                indent(out, level);
            }
            break;
        case TreeWalk::End:
            return;
        }
    }
}

}  // namespace trovix
