// Shapes and drawing objects: what a reader sees of them is their text and
// their picture, written where the shape is anchored.
//
//   {\shp{\*\shpinst ...{\sp{\sn pib}{\sv {\pict ...}}}...{\shptxt TEXT}}
//        {\shprslt FALLBACK}}
//   {\shpgrp{\*\shpinst ...{\shp ...}...}{\shprslt FALLBACK}}
//   {\*\do ...\dptxbx{\dptxbxtext TEXT}...}
//
// The shape's own text (\shptxt) and picture (the pib property) are walked
// as document text; its other properties are not text.  \shprslt repeats
// the shape for readers that do not know shapes, often as an old drawing
// object with the same text: it is left out when the shape itself gave a
// text or a picture, and walked otherwise.
#include <algorithm>
#include <cstring>

#include "internal.h"

namespace trovix {

namespace {

bool is(const WordTree &t, Word w, const char *s)
{
    const char *ws = w != NO_WORD ? t.string(w) : nullptr;
    return ws && !strcmp(ws, s);
}

// Whether a group holds a shape text or a picture property, at any depth.
bool shows_something(const WordTree &t, Word group)
{
    Word end = t.end_of(group);
    for (Word w = group + 1; w < end; w++) {
        const char *s = t.string(w);
        if (s == nullptr || s[0] != '\\')
            continue;
        if (!strcmp(s, "\\shptxt"))
            return true;
        if (!strcmp(s, "\\sn") && is(t, t.next(w), "pib"))
            return true;
    }
    return false;
}

// The first group among the words after w whose words begin with `name`
// (after a \* when there is one).
Word group_named(const WordTree &t, Word w, const char *name)
{
    for (Word g = t.next(w); g != NO_WORD; g = t.next(g)) {
        if (!t.is_group(g))
            continue;
        Word e = t.child(g);
        if (is(t, e, "\\*"))
            e = t.next(e);
        if (is(t, e, name))
            return g;
    }
    return NO_WORD;
}

}  // namespace

// \shp and \shpgrp: decides, for the shape whose group this is, whether its
// \shprslt is left out.
Next cmd_shape(Conversion &c, const Invocation &w)
{
    const WordTree &t = c.tree;
    Word inst = group_named(t, w.word, "\\shpinst");
    Word result = group_named(t, w.word, "\\shprslt");
    if (inst != NO_WORD && result != NO_WORD && shows_something(t, inst))
        c.shapes.results_left_out.push_back(t.child(result));
    return Next::Go;
}

Next cmd_shp(Conversion &c, const Invocation &w)
{
    if (c.p.comment_begin) {
        begin_comment(c);
        c.out.puts("Drawn Shape (ignored-not implemented yet)");
        end_comment(c);
    }
    return cmd_shape(c, w);
}

Next cmd_shprslt(Conversion &c, const Invocation &w)
{
    std::vector<Word> &left_out = c.shapes.results_left_out;
    auto it = std::find(left_out.begin(), left_out.end(), w.word);
    if (it == left_out.end())
        return Next::Go;
    left_out.erase(it);
    return Next::SkipGroup;
}

// {\sp{\sn NAME}{\sv VALUE}}: a shape property.  Only the picture (pib) is
// shown; the walker goes on to its value, which holds the \pict.
Next cmd_sp(Conversion &c, const Invocation &w)
{
    Word name = group_named(c.tree, w.word, "\\sn");
    Word value = name != NO_WORD ? c.tree.next(c.tree.child(name)) : NO_WORD;
    return is(c.tree, value, "pib") ? Next::Go : Next::SkipGroup;
}

}  // namespace trovix
