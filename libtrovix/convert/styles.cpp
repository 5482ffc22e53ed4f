// What the block layer reads of a document: the style sheet (heading
// styles), the list table and its overrides (bullets or numbers, start
// values), old-style paragraph numbering, the paragraph properties, the
// writer's list markers and the table row definitions.  Each of these words
// means something only to the block layer; without it they are what they
// always were (accepted, skipped, or unknown).
#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/text.h"
#include "internal.h"

namespace trovix {

namespace {

// The number after a control word's name, as "\levelnfc23" gives 23.
bool value_of(const char *word, const char *name, int &value)
{
    size_t n = strlen(name);
    if (word[0] != '\\' || strncmp(word + 1, name, n) != 0)
        return false;
    const char *v = word + 1 + n;
    if (!(isdigit(static_cast<unsigned char>(*v)) || *v == '-'))
        return false;
    value = parse_int(v);
    return true;
}

bool is_word(const char *word, const char *name)
{
    return word[0] == '\\' && strcmp(word + 1, name) == 0;
}

// The first word of a group after an optional \*.
Word first_word(const WordTree &t, Word g)
{
    Word e = t.child(g);
    if (e != NO_WORD && !t.is_group(e) && is_word(t.string(e), "*"))
        e = t.next(e);
    return e;
}

void read_style(Conversion &c, Word e)
{
    const WordTree &t = c.tree;
    int number = 0;
    StyleDef def;
    bool paragraph_style = true;
    for (Word w = e; w != NO_WORD; w = t.next(w)) {
        const char *s = t.string(w);
        int v;
        if (s == nullptr) {
            // {\*\soutlvlN}, the outline level as StarOffice wrote it;
            // \*\keycode and the like say nothing here.
            Word x = first_word(t, w);
            const char *xs = x != NO_WORD ? t.string(x) : nullptr;
            if (xs && value_of(xs, "soutlvl", v))
                def.outline = v;
            continue;
        }
        if (value_of(s, "s", v))
            number = v;
        else if (value_of(s, "cs", v) || value_of(s, "ds", v) || value_of(s, "ts", v))
            paragraph_style = false;
        else if (value_of(s, "outlinelevel", v))
            def.outline = v;
        else if (s[0] != '\\')
            def.name.append(s, t.length(w));
    }
    size_t semi = def.name.find(';');
    if (semi != std::string::npos)
        def.name.resize(semi);
    while (!def.name.empty() && def.name.back() == ' ')
        def.name.pop_back();
    def.name.erase(0, def.name.find_first_not_of(' '));
    if (paragraph_style)
        c.blocks.styles[number] = def;
}

void read_list_level(Conversion &c, Word g, ListLevel &level)
{
    const WordTree &t = c.tree;
    for (Word w = t.child(g); w != NO_WORD; w = t.next(w)) {
        const char *s = t.string(w);
        int v;
        if (s == nullptr)
            continue;
        // 23 is a bullet, 255 no marker at all (an outline level that is
        // not numbered), every other format a number.
        if (value_of(s, "levelnfc", v) || value_of(s, "levelnfcn", v))
            level.marker = v == 23 ? Marker::Bullet : v == 255 ? Marker::None : Marker::Number;
        else if (value_of(s, "levelstartat", v))
            level.start = v;
    }
}

void read_list(Conversion &c, Word g)
{
    const WordTree &t = c.tree;
    ListDef def;
    int id = 0, levels = 0;
    for (Word w = t.child(g); w != NO_WORD; w = t.next(w)) {
        const char *s = t.string(w);
        int v;
        if (s == nullptr) {
            Word e = first_word(t, w);
            if (e != NO_WORD && !t.is_group(e) && is_word(t.string(e), "listlevel") && levels < 9)
                read_list_level(c, w, def.levels[levels++]);
        } else if (value_of(s, "listid", v)) {
            id = v;
        }
    }
    c.blocks.lists[id] = def;
}

void read_override(Conversion &c, Word g)
{
    const WordTree &t = c.tree;
    ListOverride o;
    int ls = 0, level = 0;
    for (Word w = t.child(g); w != NO_WORD; w = t.next(w)) {
        const char *s = t.string(w);
        int v;
        if (s == nullptr) {
            // {\lfolevel\listoverridestartat\levelstartatN}, or with the
            // level written out, {\lfolevel ...{\listlevel ...\levelstartatN}}:
            // one level each.
            auto take = [&](Word y) {
                const char *ys = t.string(y);
                if (ys && value_of(ys, "levelstartat", v) && level < 9)
                    o.start_at[level] = v;
            };
            for (Word x = t.child(w); x != NO_WORD; x = t.next(x)) {
                if (!t.is_group(x))
                    take(x);
                else
                    for (Word y = t.child(x); y != NO_WORD; y = t.next(y))
                        take(y);
            }
            level++;
        } else if (value_of(s, "listid", v)) {
            o.list_id = v;
        } else if (value_of(s, "ls", v)) {
            ls = v;
        } else if (value_of(s, "levelstartat", v)) {
            o.start_at[0] = v;  // a restart written on the override itself
        }
    }
    c.blocks.overrides[ls] = o;
}

// Each group of the rest of the table whose first word is `name`.
template <class Read>
void each_entry(Conversion &c, Word w, const char *name, Read read)
{
    const WordTree &t = c.tree;
    for (Word g = t.next(w); g != NO_WORD; g = t.next(g)) {
        if (!t.is_group(g))
            continue;
        Word e = first_word(t, g);
        if (e != NO_WORD && !t.is_group(e) && is_word(t.string(e), name))
            read(g, e);
    }
}

// The properties of the paragraph the group in hand belongs to: those of
// the group around it.
ParaProps &outer_props(Conversion &c)
{
    std::vector<ParaProps> &props = c.blocks.props;
    return props.size() >= 2 ? props[props.size() - 2] : props.back();
}

RowDef &pending_row(Conversion &c)
{
    BlockState &b = c.blocks;
    size_t depth = b.in_nested_props ? std::max<size_t>(2, b.tables.size()) : 1;
    if (b.pending_rows.size() <= depth)
        b.pending_rows.resize(depth + 1);
    return b.pending_rows[depth];
}

}  // namespace

// Every group of the style sheet is a style: a paragraph style \sN (style 0
// without \s), or a character, section or table style.
Next cmd_stylesheet(Conversion &c, const Invocation &w)
{
    if (!c.blocks.on)
        return Next::SkipGroup;
    const WordTree &t = c.tree;
    for (Word g = t.next(w.word); g != NO_WORD; g = t.next(g))
        if (t.is_group(g) && t.child(g) != NO_WORD)
            read_style(c, t.child(g));
    return Next::SkipGroup;
}

Next cmd_listtable(Conversion &c, const Invocation &w)
{
    each_entry(c, w.word, "list", [&](Word g, Word) { read_list(c, g); });
    return Next::SkipGroup;
}

Next cmd_listoverridetable(Conversion &c, const Invocation &w)
{
    each_entry(c, w.word, "listoverride", [&](Word g, Word) { read_override(c, g); });
    return Next::SkipGroup;
}

// {\*\pn \pnlvlblt ...}: old-style numbering of the paragraph.
Next cmd_pn(Conversion &c, const Invocation &w)
{
    ParaProps &p = outer_props(c);
    const WordTree &t = c.tree;
    p.pn_kind = 2;
    for (Word x = t.next(w.word); x != NO_WORD; x = t.next(x)) {
        const char *s = t.string(x);
        int v;
        if (s == nullptr)
            continue;
        if (is_word(s, "pnlvlblt"))
            p.pn_kind = 1;
        else if (value_of(s, "pnlvl", v))
            p.pn_level = v;
        else if (value_of(s, "pnstart", v))
            p.pn_start = v;
    }
    return Next::SkipGroup;
}

Next cmd_s(Conversion &c, const Invocation &w)
{
    if (c.blocks.on && w.has_param)
        para_props(c).style = w.param;
    return Next::Go;
}

void set_para_value(Conversion &c, int which, const Invocation &w)
{
    ParaProps &p = para_props(c);
    int v = w.has_param ? w.param : 0;
    // Indents and spaces as long as a page can be wide (22 inches, Word's
    // limit): a reader would choke on more.
    int length = std::clamp(v, -31680, 31680);
    switch (which) {
    case PARA_LEFT: p.left = length; break;
    case PARA_RIGHT: p.right = length; break;
    case PARA_FIRST: p.first = length; break;
    case PARA_BEFORE: p.before = length; break;
    case PARA_AFTER: p.after = length; break;
    case PARA_OUTLINE: p.outline = v; break;
    case PARA_LS:
        p.ls = v;
        p.has_ls = true;
        break;
    case PARA_ILVL: p.ilvl = v; break;
    case PARA_ITAP: p.itap = v; break;
    }
}

Next cmd_listtext(Conversion &c, const Invocation &)
{
    blocks_label_begin(c, c.walk.depth);
    return Next::Go;
}

Next cmd_trowd(Conversion &c, const Invocation &)
{
    if (c.blocks.on)
        pending_row(c) = RowDef{};
    return Next::Go;
}

Next cmd_cellx(Conversion &c, const Invocation &w)
{
    if (c.blocks.on) {
        RowDef &r = pending_row(c);
        r.next.right = w.has_param ? w.param : 0;
        r.add(r.next);
        r.next = CellDef{};
    }
    return Next::Go;
}

void set_cell_merge(Conversion &c, int which)
{
    CellDef &next = pending_row(c).next;
    switch (which) {
    case MERGE_FIRST: next.hmerge_first = true; break;
    case MERGE: next.hmerge = true; break;
    case VMERGE_FIRST: next.vmerge_first = true; break;
    case VMERGE: next.vmerge = true; break;
    }
}

Next cmd_trhdr(Conversion &c, const Invocation &)
{
    pending_row(c).header = true;
    return Next::Go;
}

Next cmd_nestcell(Conversion &c, const Invocation &)
{
    blocks_cell(c, true);
    return Next::Go;
}

Next cmd_nestrow(Conversion &c, const Invocation &)
{
    blocks_row(c, true);
    return Next::Go;
}

// {\*\nesttableprops \trowd ... \nestrow}: the definition of the nested row
// whose cells came before it.
Next cmd_nesttableprops(Conversion &c, const Invocation &)
{
    c.blocks.in_nested_props = true;
    c.blocks.nested_props_depth = c.walk.depth;
    return Next::Go;
}

}  // namespace trovix
