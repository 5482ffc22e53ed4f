// The block layer.  A paragraph opens at its first piece of content, with
// the paragraph properties in force then, and closes at \par (or at the
// end of its cell or of the document).  Around it: the lists of its flow
// (the body or a table cell), and the tables the paragraph's table depth
// asks for.  Character attributes are written only inside a block: when a
// block closes they are closed, and the next block opens them again, so
// that every output nests properly.  Tables are gathered whole and written
// when they end, since a cell's row span is known only then.
#include "blocks.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <strings.h>

#include "internal.h"

namespace trovix {

namespace {

using P = Personality;

int append_to(void *user, const char *data, size_t n)
{
    static_cast<std::string *>(user)->append(data, n);
    return 0;
}

// Output goes to a string until it is given back.
struct Redirect {
    trovix_write_fn fn;
    void *user;
};
Redirect redirect(Conversion &c, std::string *into)
{
    c.out.flush();
    Redirect r{c.out.target(), c.out.target_user()};
    c.out.set_target(append_to, into);
    return r;
}
void restore(Conversion &c, const Redirect &r)
{
    c.out.flush();
    c.out.set_target(r.fn, r.user);
}

// A length in twips as points: 720 is "36", 283 is "14.15", -1 is "-0.05".
// A twentieth has at most two decimals, so they are made from the
// remainder: the same digits "%.2f" gives, without formatting a double
// (a paragraph's indents and spacing are written for every paragraph).
std::string points(long twips)
{
    if (twips <= -(1L << 40) || twips >= (1L << 40)) {  // beyond, as a double gives it
        char buf[32];
        snprintf(buf, sizeof buf, "%.2f", static_cast<double>(twips) / 20.0);
        std::string s = buf;
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
        return s;
    }
    unsigned long u = twips < 0 ? 0ul - static_cast<unsigned long>(twips) : static_cast<unsigned long>(twips);
    std::string s = twips < 0 ? "-" : "";
    s += std::to_string(u / 20);
    unsigned hundredths = static_cast<unsigned>(u % 20) * 5;
    if (hundredths != 0) {
        s += '.';
        s += static_cast<char>('0' + hundredths / 10);
        if (hundredths % 10 != 0)
            s += static_cast<char>('0' + hundredths % 10);
    }
    return s;
}

std::string number(long n)
{
    return std::to_string(n);
}

// A share of a whole, as "0.25".
std::string fraction(long part, long whole)
{
    char buf[32];
    snprintf(buf, sizeof buf, "%.3f", whole > 0 ? static_cast<double>(part) / whole : 0.0);
    return buf;
}

// The text of a block tag with its arguments (nothing for an absent tag).
std::string text(Conversion &c, TagField f, std::initializer_list<std::string_view> args = {})
{
    std::string s;
    write_block_tag_into(s, c.p, c.diag, f, args);
    return s;
}

void put(Conversion &c, TagField f, std::initializer_list<std::string_view> args = {})
{
    if (c.p.*f == nullptr)
        return;
    std::string s = text(c, f, args);
    c.out.write(s.data(), s.size());
}

Flow &flow(Conversion &c)
{
    BlockState &b = c.blocks;
    return b.tables.empty() ? b.body : b.tables.back()->cell_flow;
}

bool in_cell(const Conversion &c)
{
    return !c.blocks.tables.empty();
}

// Within a cell of a personality that joins a cell's paragraphs, paragraphs
// have no tags of their own.
bool joined_cell(const Conversion &c)
{
    return c.blocks.joined_cells && in_cell(c);
}

// The most tables a paragraph sits in: deeper nesting is written as the
// innermost one allowed (a writer nests tables a few levels deep at most).
const int max_table_depth = 64;

int table_depth(const Conversion &c, const ParaProps &p)
{
    int depth = p.intbl ? 1 : 0;
    if (p.itap >= 0)
        depth = p.intbl ? std::max(p.itap, 1) : p.itap;
    return std::min(depth, c.blocks.joined_cells ? 1 : max_table_depth);
}

// A block of a flow after another one: the personality's separator first.
void separate(Conversion &c, Flow &f)
{
    if (f.had_block)
        put(c, c.blocks.in_note && c.p.note_block_separator ? &P::note_block_separator
                                                          : &P::block_separator);
    f.had_block = true;
}

// ---- attributes -------------------------------------------------------------

void express(Conversion &c)
{
    if (!c.blocks.expressed) {
        c.blocks.expressed = true;
        attrs_express_all_frames(c);
    }
}

void unexpress(Conversion &c)
{
    if (c.blocks.expressed) {
        attrs_unexpress_all_frames(c);
        c.blocks.expressed = false;
    }
}

// ---- headings and list items --------------------------------------------------

bool has_name(const std::string &name, const char *wanted)
{
    return strcasecmp(name.c_str(), wanted) == 0;
}

// "heading 1" to "heading 9", in any case.
int heading_of_name(const std::string &name)
{
    if (name.size() == 9 && strncasecmp(name.c_str(), "heading ", 8) == 0 && name[8] >= '1' &&
        name[8] <= '9')
        return name[8] - '0';
    return 0;
}

const StyleDef *style_of(Conversion &c, const ParaProps &p)
{
    auto it = c.blocks.styles.find(p.style);
    return it == c.blocks.styles.end() ? nullptr : &it->second;
}

int heading_level(Conversion &c, const ParaProps &p)
{
    if (p.outline >= 0 && p.outline <= 8)
        return p.outline + 1;
    const StyleDef *s = style_of(c, p);
    if (s == nullptr)
        return 0;
    if (int level = heading_of_name(s->name))
        return level;
    if (s->outline >= 0 && s->outline <= 8)
        return s->outline + 1;
    return 0;
}

struct Item {
    bool numbered;
    int level;
    int ls;
    int start;
};

// Whether the paragraph is a list item, and of what list.
bool list_item(Conversion &c, const ParaProps &p, Item &item)
{
    BlockState &b = c.blocks;
    if (p.has_ls) {
        auto o = b.overrides.find(p.ls);
        if (o != b.overrides.end()) {
            int level = std::clamp(p.ilvl, 0, 8);
            auto l = b.lists.find(o->second.list_id);
            ListLevel def = l != b.lists.end() ? l->second.levels[level] : ListLevel{};
            if (def.marker == Marker::None)
                return false;  // a level without markers is no list
            int start = o->second.start_at[level] ? o->second.start_at[level] : def.start;
            item = Item{def.marker == Marker::Number, level, p.ls, start};
            return true;
        }
    }
    if (p.pn_kind) {
        item = Item{p.pn_kind == 2, std::clamp(p.pn_level - 1, 0, 8), -1, p.pn_start};
        return true;
    }
    return false;
}

// The indentation of a list (or item) at nesting `depth` (1 outermost).
std::string indent(Conversion &c, size_t depth)
{
    std::string one = text(c, &P::list_indent);
    std::string s;
    for (size_t i = 1; i < depth; i++)
        s += one;
    return s;
}

void close_item(Conversion &c, OpenList &l)
{
    if (!l.item_open)
        return;
    put(c, l.numbered ? &P::number_item_end : &P::bullet_item_end);
    l.item_open = false;
}

void close_list(Conversion &c, Flow &f)
{
    OpenList &l = f.lists.back();
    close_item(c, l);
    std::string in = indent(c, f.lists.size());
    std::string level = number(static_cast<long>(f.lists.size()) - 1);
    put(c, l.numbered ? &P::number_list_end : &P::bullet_list_end, {in, level});
    // Old-style numbering starts again in the next list.
    if (l.ls < 0)
        c.blocks.numbers.erase(std::make_pair(l.ls, l.level));
    f.lists.pop_back();
}

void close_lists(Conversion &c, Flow &f)
{
    while (!f.lists.empty())
        close_list(c, f);
}

// The number of an item: the next of its list level; the levels below it
// start again.
int next_number(Conversion &c, const Item &item)
{
    auto &numbers = c.blocks.numbers;
    auto key = std::make_pair(item.ls, item.level);
    auto it = numbers.find(key);
    int n = it == numbers.end() ? item.start : it->second;
    numbers[key] = n + 1;
    for (int deeper = item.level + 1; deeper < 9; deeper++)
        numbers.erase(std::make_pair(item.ls, deeper));
    return n;
}

// The marker of an item where the personality writes it: the writer's own
// (\listtext), else the number or a bullet.
std::string marker(Conversion &c, const Item &item, int n)
{
    if (!c.blocks.label.empty())
        return c.blocks.label;
    if (item.numbered)
        return number(n) + ".";
    std::string bullet = text(c, &P::chars_bullet);
    return bullet.empty() ? "*" : bullet;
}

void open_item(Conversion &c, Item item, const std::string &props)
{
    Flow &f = flow(c);
    int n = next_number(c, item);
    // Lists nest in the output no deeper than the personality can take.
    item.level = std::min(item.level, c.blocks.list_depth_limit - 1);
    while (!f.lists.empty() &&
           (f.lists.back().level > item.level ||
            (f.lists.back().level == item.level &&
             (f.lists.back().ls != item.ls || f.lists.back().numbered != item.numbered))))
        close_list(c, f);
    if (f.lists.empty())
        separate(c, f);
    if (f.lists.empty() || f.lists.back().level < item.level) {
        // A list of its own, inside the open item of the list around it.
        f.lists.push_back(OpenList{item.numbered, item.level, item.ls});
        std::string in = indent(c, f.lists.size());
        std::string level = number(static_cast<long>(f.lists.size()) - 1);
        if (item.numbered)
            put(c, &P::number_list_begin, {number(n), in, level});
        else
            put(c, &P::bullet_list_begin, {in, level});
    } else {
        close_item(c, f.lists.back());
    }
    std::string in = indent(c, f.lists.size());
    std::string level = number(static_cast<long>(f.lists.size()) - 1);
    put(c, item.numbered ? &P::number_item_begin : &P::bullet_item_begin,
        {in, number(n), level, props});
    if (c.p.item_label)
        put(c, &P::item_label, {marker(c, item, n)});
    f.lists.back().item_open = true;
}

// ---- paragraphs -----------------------------------------------------------------

std::string properties(Conversion &c, const ParaProps &p)
{
    // Made once for the same values: most paragraphs of a document share
    // them.  (Not when a tag's making warned: each paragraph warns again.)
    BlockState &b = c.blocks;
    const int key[6] = {p.align, p.left, p.right, p.first, p.before, p.after};
    for (int i = 0; i < b.props_count; i++)
        if (std::equal(key, key + 6, b.props_texts[i].key))
            return b.props_texts[i].text;
    unsigned long messages = c.diag.messages;
    static const TagField aligns[] = {&P::para_align_left, &P::para_align_right,
                                      &P::para_align_center, &P::para_align_justify};
    std::string s = text(c, aligns[std::clamp(p.align, 0, 3)]);
    struct {
        int value;
        TagField f;
    } lengths[] = {{p.left, &P::para_indent_left},  {p.right, &P::para_indent_right},
                   {p.first, &P::para_indent_first}, {p.before, &P::para_space_before},
                   {p.after, &P::para_space_after}};
    for (auto &l : lengths)
        if (l.value != 0 && c.p.*l.f)
            s += text(c, l.f, {points(l.value), number(l.value)});
    if (!s.empty() && c.p.para_properties)
        s = text(c, &P::para_properties, {s});
    if (c.diag.messages == messages) {
        BlockState::PropsText &kept = b.props_texts[b.props_next];
        std::copy(key, key + 6, kept.key);
        kept.text = s;
        b.props_next = (b.props_next + 1) % 4;
        b.props_count = std::min(b.props_count + 1, 4);
    }
    return s;
}

TagField heading_tag(int level, bool begin)
{
    static const TagField begins[] = {&P::heading1_begin, &P::heading2_begin, &P::heading3_begin,
                                      &P::heading4_begin, &P::heading5_begin, &P::heading6_begin};
    static const TagField ends[] = {&P::heading1_end, &P::heading2_end, &P::heading3_end,
                                    &P::heading4_end, &P::heading5_end, &P::heading6_end};
    int i = std::clamp(level, 1, 6) - 1;
    return begin ? begins[i] : ends[i];
}

void open_heading(Conversion &c, int level, const std::string &props)
{
    BlockState &b = c.blocks;
    b.kind = ParaKind::Heading;
    b.heading_level = std::min(level, 6);  // as deep as formats go
    TagField own = heading_tag(level, true);
    if (c.p.*own)
        put(c, own, {props});
    else
        put(c, &P::heading_begin, {number(b.heading_level), props});
}

void open_table_cell(Conversion &c, OpenTable &t);
void close_table(Conversion &c);

// The tables the paragraph's depth asks for: deeper ones close, missing
// ones open (a nested table inside the cell of the table around it).
void adjust_tables(Conversion &c, int depth)
{
    BlockState &b = c.blocks;
    if (depth > 0)
        starting_body(c);  // a table is body, even one without text
    while (static_cast<int>(b.tables.size()) > depth)
        close_table(c);
    while (static_cast<int>(b.tables.size()) < depth) {
        Flow &outer = flow(c);
        close_lists(c, outer);
        if (!b.tables.empty() && !b.tables.back()->cell_open)
            open_table_cell(c, *b.tables.back());
        b.tables.push_back(std::make_unique<OpenTable>());
        if (static_cast<int>(b.pending_rows.size()) <= depth)
            b.pending_rows.resize(static_cast<size_t>(depth) + 1);
    }
    if (depth > 0 && !b.tables.back()->cell_open)
        open_table_cell(c, *b.tables.back());
}

// The paragraph in a joined cell: the separator from the one before.
void open_joined(Conversion &c, std::string &label)
{
    BlockState &b = c.blocks;
    Flow &f = flow(c);
    if (f.had_block)
        put(c, &P::cell_paragraph_separator);
    f.had_block = true;
    b.kind = ParaKind::Paragraph;
    label.swap(b.label);  // the writer's marker stays as text
}

void open_paragraph(Conversion &c, bool empty)
{
    BlockState &b = c.blocks;
    starting_body(c);
    const ParaProps p = b.props.back();
    adjust_tables(c, table_depth(c, p));
    if (in_cell(c)) {
        const StyleDef *s = style_of(c, p);
        if (s && has_name(s->name, "Table Heading"))
            b.tables.back()->row.heading_style = true;
    }
    Flow &f = flow(c);
    Item item;
    // A heading is one even where its style numbers it as a list (outline
    // numbering); its number, if the writer gave one, stays its text.
    // An empty heading is vertical space, not a title: an empty paragraph.
    int level = empty ? 0 : heading_level(c, p);
    std::string label;
    if (joined_cell(c)) {
        if (empty)
            return;  // nothing to join
        open_joined(c, label);
    } else if (level == 0 && list_item(c, p, item)) {
        open_item(c, item, properties(c, p));
        b.kind = ParaKind::Item;
    } else {
        close_lists(c, f);
        separate(c, f);
        label.swap(b.label);
        std::string props = properties(c, p);
        if (level > 0) {
            open_heading(c, level, props);
        } else if (empty && c.p.empty_paragraph && b.note_mark.empty()) {
            put(c, &P::empty_paragraph);
            b.label.clear();
            return;  // written whole
        } else {
            b.kind = ParaKind::Paragraph;
            put(c, &P::para_begin, {props});
        }
    }
    b.label.clear();
    if (!b.note_mark.empty()) {
        c.out.write(b.note_mark.data(), b.note_mark.size());
        b.note_mark.clear();
    }
    b.para_open = true;
    blocks_line_start(c);
    if (!empty)
        express(c);
    if (!label.empty()) {
        write_atom(c, label.data(), label.size());
        write_atom(c, " ", 1);
    }
}


void close_paragraph(Conversion &c)
{
    BlockState &b = c.blocks;
    if (!b.para_open)
        return;
    flush_iconv_input(c);
    unexpress(c);
    b.para_open = false;
    b.reexpress = false;
    if (joined_cell(c))
        return;
    switch (b.kind) {
    case ParaKind::Paragraph: put(c, &P::para_end); break;
    case ParaKind::Heading: {
        TagField own = heading_tag(b.heading_level, false);
        if (c.p.*own)
            put(c, own);
        else
            put(c, &P::heading_end, {number(b.heading_level)});
        break;
    }
    // The item itself closes with the next one, or its list.
    case ParaKind::Item: put(c, &P::item_paragraph_end); break;
    }
}

// ---- tables -----------------------------------------------------------------------

// A table is written when it ends, from all of its rows: its columns come
// from every row's boundaries, a merged cell's height from the rows below.
// A long one (a database's records, thousands of pages) is written in
// parts, each laid out from its own rows, so that what is held stays
// bounded: a part ends after the row that brings it to this many rows or
// this much held.  A cell merged down across the end of a part ends
// there.  A cell's output past a megabyte, or that would bring what the
// table holds past that (a page laid out in one cell), is put aside in a
// temporary file.
constexpr size_t most_rows = 8192;
constexpr size_t most_held = size_t(4) << 20;
constexpr size_t held_per_cell = 64;
constexpr size_t most_in_cell = size_t(1) << 20;  // held of the open cell, at most

void put_aside(OpenTable &t, TableCell &cell)
{
    uint64_t at = t.aside.append(cell.content);
    if (at == UINT64_MAX)
        return;  // held, where no file can be made
    if (cell.aside == 0)
        cell.aside_at = at;  // the cell's bytes follow each other: one cell is open at a time
    cell.aside += cell.content.size();
    std::string().swap(cell.content);
}

// The output of the table's open cell.
int append_to_cell(void *user, const char *data, size_t n)
{
    OpenTable &t = *static_cast<OpenTable *>(user);
    TableCell &cell = t.row.cells.back();
    cell.content.append(data, n);
    if (cell.content.size() >= most_in_cell || t.held + cell.content.size() >= most_held)
        put_aside(t, cell);
    return 0;
}

void open_table_cell(Conversion &c, OpenTable &t)
{
    t.row.cells.emplace_back();
    c.out.flush();
    Redirect r{c.out.target(), c.out.target_user()};
    c.out.set_target(append_to_cell, &t);
    t.saved_fn = r.fn;
    t.saved_user = r.user;
    t.cell_open = true;
    t.cell_flow = Flow{};
}

void close_table_cell(Conversion &c, OpenTable &t)
{
    if (!t.cell_open)
        return;
    close_paragraph(c);
    close_lists(c, t.cell_flow);
    restore(c, Redirect{t.saved_fn, t.saved_user});
    t.cell_open = false;
    t.held += t.row.cells.back().content.size() + held_per_cell;
}

void close_row(Conversion &c, OpenTable &t, int depth)
{
    close_table_cell(c, t);
    if (t.row.cells.empty())
        return;
    t.row.def = c.blocks.pending_rows[static_cast<size_t>(depth)];
    t.rows.push_back(std::move(t.row));
    t.row = TableRow{};
}

// A cell as it is written: its columns, its spans.
struct Out {
    const TableCell *cell;
    size_t first = 0;  // its first column
    int colspan = 1, rowspan = 1;
    bool covered = false;
    bool header = false;
};

// The columns: the right edge of each, from every cell boundary of every
// row, in order.
std::vector<int> grid(const OpenTable &t)
{
    // The most cells a row takes of each shared list.
    std::map<const std::vector<CellDef> *, size_t> most;
    for (const TableRow &r : t.rows) {
        size_t &n = most[r.def.shared()];
        n = std::max(n, r.def.size());
    }
    std::set<int> bounds;
    for (const auto &[cells, n] : most)
        for (size_t i = 0; i < n; i++)
            bounds.insert((*cells)[i].right);
    return std::vector<int>(bounds.begin(), bounds.end());
}

std::vector<std::vector<Out>> layout(const OpenTable &t, const std::vector<int> &g,
                                     size_t &columns)
{
    std::vector<std::vector<Out>> rows;
    // For each column where a vertical merge began: its row and cell.
    std::vector<std::pair<int, int>> owner(g.size() + 1, {-1, -1});
    columns = g.size();
    for (const TableRow &r : t.rows) {
        std::vector<Out> out;
        int left = std::numeric_limits<int>::min();
        size_t column = 0;
        for (size_t i = 0; i < r.cells.size(); i++) {
            Out o{&r.cells[i]};
            o.header = r.def.header || r.heading_style;
            o.first = column;
            const CellDef *d = i < r.def.size() ? &r.def[i] : nullptr;
            if (d && !g.empty()) {
                auto lo = std::upper_bound(g.begin(), g.end(), left);
                auto hi = std::upper_bound(g.begin(), g.end(), d->right);
                // A boundary that goes back (left of the one before) gives
                // no column of its own: the cell takes the next free one, so
                // that no two cells of a row share a column.
                o.first = std::max(static_cast<size_t>(lo - g.begin()), column);
                o.colspan = std::max(1, static_cast<int>(hi - lo));
                left = std::max(left, d->right);
            }
            if (d && d->hmerge && !out.empty()) {
                out.back().colspan += o.colspan;  // merged into the cell before
                column = o.first + static_cast<size_t>(o.colspan);
                continue;
            }
            column = o.first + static_cast<size_t>(o.colspan);
            if (d && o.first < owner.size()) {
                // A merge continues a cell of an earlier row (within a row
                // the columns only grow, so an owner is never of this row;
                // the bound keeps the write inside the rows either way).
                const auto [row, cell] = owner[o.first];
                if (d->vmerge && row >= 0 && static_cast<size_t>(row) < rows.size()) {
                    rows[static_cast<size_t>(row)][static_cast<size_t>(cell)].rowspan++;
                    o.covered = true;
                } else {
                    owner[o.first] = d->vmerge_first
                                         ? std::make_pair(static_cast<int>(rows.size()),
                                                          static_cast<int>(out.size()))
                                         : std::make_pair(-1, -1);
                }
            }
            out.push_back(o);
        }
        columns = std::max(columns, column);
        rows.push_back(std::move(out));
    }
    return rows;
}

// The width of each column in twips: from the grid, or shared equally
// where the rows give no boundaries.
std::vector<long> widths(const std::vector<int> &g, size_t columns)
{
    std::vector<long> w(columns, 0);
    long left = 0;
    for (size_t i = 0; i < columns && i < g.size(); i++) {
        w[i] = std::max(0L, static_cast<long>(g[i]) - left);
        left = std::max(left, static_cast<long>(g[i]));
    }
    for (size_t i = g.size(); i < columns; i++)
        w[i] = 9360 / static_cast<long>(columns);
    return w;
}

struct Shape {
    std::vector<long> widths;
    std::vector<long> lefts;  // lefts[i]: the widths of the columns before i
    long total = 0;
    explicit Shape(std::vector<long> w) : widths(std::move(w)), lefts(1, 0)
    {
        for (long x : widths)
            lefts.push_back(lefts.back() + x);
        total = lefts.back();
    }
    // (From the sums: a row of thousands of cells asks for each of them.)
    long right_of(size_t first, int span) const
    {
        return lefts[std::min(first + static_cast<size_t>(span), widths.size())];
    }
    long width_of(size_t first, int span) const
    {
        return right_of(first, span) - right_of(first, 0);
    }
};

int write_to_sink(void *user, const char *data, size_t n)
{
    static_cast<Sink *>(user)->write(data, n);
    return 0;
}

// A cell's output: what was put aside, then what is held.
void write_content(Conversion &c, OpenTable &t, const TableCell &cell)
{
    if (cell.aside > 0 && !t.aside.each_piece(cell.aside_at, cell.aside, write_to_sink, &c.out))
        c.diag.printf("trovix: cannot read back the output put aside in a temporary file: %s\n",
                      strerror(errno));
    c.out.write(cell.content.data(), cell.content.size());
}

void write_cell(Conversion &c, OpenTable &t, const Shape &shape, const Out &o)
{
    std::string spans;
    if (o.colspan > 1)
        spans += text(c, &P::cell_span_columns,
                      {number(o.colspan), fraction(shape.width_of(o.first, o.colspan), shape.total)});
    if (o.rowspan > 1)
        spans += text(c, &P::cell_span_rows, {number(o.rowspan)});
    bool header = o.header && c.p.table_header_cell_begin;
    put(c, header ? &P::table_header_cell_begin : &P::table_cell_begin, {spans});
    write_content(c, t, *o.cell);
    if (o.colspan > 1)
        put(c, &P::cell_span_columns_end);
    put(c, header ? &P::table_header_cell_end : &P::table_cell_end);
    for (int i = 1; i < o.colspan; i++)
        put(c, &P::table_spanned_column);
}

// The definition of a row: each cell's right edge and vertical merge.
std::string row_definition(Conversion &c, const Shape &shape, const std::vector<Out> &row)
{
    if (c.p.table_cell_definition == nullptr)
        return "";
    std::string defs;
    for (const Out &o : row) {
        std::string merge = o.covered       ? text(c, &P::cell_merge_covered)
                            : o.rowspan > 1 ? text(c, &P::cell_merge_first)
                                            : "";
        defs += text(c, &P::table_cell_definition,
                     {merge, number(shape.right_of(o.first, o.colspan))});
    }
    return defs;
}

void write_row(Conversion &c, OpenTable &t, const Shape &shape, const std::vector<Out> &row,
               bool first)
{
    put(c, &P::table_row_begin, {row_definition(c, shape, row)});
    size_t written = 0, columns = 0;
    for (const Out &o : row) {
        if (o.covered && !c.p.table_covered_cell)
            continue;
        if (written++ > 0)
            put(c, &P::table_cell_separator);
        if (o.covered) {
            put(c, &P::table_covered_cell);
            for (int i = 1; i < o.colspan; i++)
                put(c, &P::table_spanned_column);
        } else {
            write_cell(c, t, shape, o);
        }
        columns += c.p.table_spanned_column ? static_cast<size_t>(o.colspan) : 1;
    }
    put(c, &P::table_row_end);
    if (first && c.p.table_delimiter_begin) {
        put(c, &P::table_delimiter_begin);
        for (size_t i = 0; i < columns; i++)
            put(c, &P::table_delimiter_cell);
        put(c, &P::table_delimiter_end);
    }
}

// More columns than this (Word's rows hold 63 cells at most) are a table
// whose every row gives boundaries of its own: its cells are written one
// after another, as where no row gives any.  Else every row would write a
// cell or a spanned column for each column (output growing with the
// square of the document).
constexpr size_t most_columns = 1024;

// The rows into the flow `around` the table.
void write_table(Conversion &c, OpenTable &t, Flow &around)
{
    std::vector<int> g = grid(t);
    if (g.size() > most_columns)
        g.clear();
    size_t columns = 0;
    std::vector<std::vector<Out>> rows = layout(t, g, columns);
    Shape shape(widths(g, columns));
    std::string column_tags;
    if (c.p.table_column)
        for (long w : shape.widths)
            column_tags += text(c, &P::table_column, {fraction(w, shape.total), points(w), number(w)});
    separate(c, around);
    put(c, &P::table_begin, {column_tags});
    for (size_t r = 0; r < rows.size(); r++)
        write_row(c, t, shape, rows[r], r == 0);
    put(c, &P::table_end);
}

// The innermost table ends: it is written where it stands, into the cell
// around it or the body.
void close_table(Conversion &c)
{
    BlockState &b = c.blocks;
    close_paragraph(c);
    std::unique_ptr<OpenTable> t = std::move(b.tables.back());
    close_row(c, *t, static_cast<int>(b.tables.size()));
    b.tables.pop_back();
    if (!t->rows.empty())
        write_table(c, *t, flow(c));
}

// The innermost table has held enough rows: they are written as a table
// of their own, and its next rows start the next part.
void write_part(Conversion &c)
{
    BlockState &b = c.blocks;
    OpenTable &t = *b.tables.back();
    if (t.rows.size() < most_rows && t.held < most_held)
        return;
    size_t n = b.tables.size();
    write_table(c, t, n > 1 ? b.tables[n - 2]->cell_flow : b.body);
    t.rows.clear();
    t.held = 0;
    t.aside.clear();
}

}  // namespace

bool personality_has_blocks(const Personality &p)
{
    return p.para_begin || p.para_end || p.empty_paragraph || p.heading_begin || p.heading1_begin ||
           p.bullet_list_begin || p.number_list_begin || p.bullet_item_begin || p.number_item_begin;
}

void blocks_start(Conversion &c)
{
    BlockState &b = c.blocks;
    b.on = personality_has_blocks(c.p);
    b.joined_cells = c.p.cell_paragraph_separator != nullptr;
    if (c.p.list_depth_limit)
        b.list_depth_limit = std::clamp(atoi(c.p.list_depth_limit), 1, 9);
    b.props.assign(1, ParaProps{});
}

ParaProps &para_props(Conversion &c)
{
    return c.blocks.props.back();
}

bool blocks_in_cell(const Conversion &c)
{
    return c.blocks.on && in_cell(c);
}

void blocks_group_begin(Conversion &c)
{
    BlockState &b = c.blocks;
    b.props.push_back(b.props.back());
}

void blocks_group_end(Conversion &c, int depth)
{
    BlockState &b = c.blocks;
    blocks_label_group_end(c, depth);
    if (b.in_nested_props && depth == b.nested_props_depth)
        b.in_nested_props = false;
    if (b.props.size() > 1)
        b.props.pop_back();
}

void blocks_content(Conversion &c)
{
    BlockState &b = c.blocks;
    if (b.para_open) {
        if (b.reexpress) {
            b.reexpress = false;
            express(c);
        } else if (c.attrs.unrevealed != 0) {
            attrs_reveal(c);
        }
        return;
    }
    if (b.capturing_label || c.decode.writing_header_text)
        return;
    open_paragraph(c, false);
}

void blocks_note_begin(Conversion &c, const std::string &reference, const std::string &mark,
                       std::string *into, SavedFlow &around)
{
    BlockState &b = c.blocks;
    flush_iconv_input(c);
    starting_body(c);
    blocks_content(c);
    unexpress(c);
    c.out.write(reference.data(), reference.size());
    around.para_open = b.para_open;
    around.kind = b.kind;
    around.heading_level = b.heading_level;
    around.body = std::move(b.body);
    around.tables = std::move(b.tables);
    around.pending_rows = std::move(b.pending_rows);
    around.label = std::move(b.label);
    around.attr_base = c.attrs.base;
    Redirect r = redirect(c, into);
    around.saved_fn = r.fn;
    around.saved_user = r.user;
    b.para_open = false;
    b.body = Flow{};
    b.tables.clear();
    b.pending_rows.clear();
    b.label.clear();
    b.note_mark = mark;
    b.in_note++;
    // The note starts with no formatting and no paragraph properties of
    // the text around it.
    c.attrs.base = c.attrs.count > 0 ? c.attrs.count - 1 : 0;
    b.props.back() = ParaProps{};
}

void blocks_note_end(Conversion &c, SavedFlow &around)
{
    BlockState &b = c.blocks;
    flush_iconv_input(c);
    if (!b.note_mark.empty() && !b.capturing_label)
        open_paragraph(c, false);  // a note without text still has its mark
    b.note_mark.clear();
    close_paragraph(c);
    while (!b.tables.empty())
        close_table(c);
    close_lists(c, b.body);
    restore(c, Redirect{around.saved_fn, around.saved_user});
    c.attrs.base = around.attr_base;
    b.in_note--;
    b.para_open = around.para_open;
    b.kind = around.kind;
    b.heading_level = around.heading_level;
    b.body = std::move(around.body);
    b.tables = std::move(around.tables);
    b.pending_rows = std::move(around.pending_rows);
    b.label = std::move(around.label);
    b.expressed = false;
    b.reexpress = b.para_open;
}

void blocks_line_start(Conversion &c)
{
    if (c.p.line_start_characters && !joined_cell(c)) {
        c.blocks.line_start_at = c.out.written();
        c.blocks.line_start_digits = 0;
    }
}

void blocks_par(Conversion &c)
{
    BlockState &b = c.blocks;
    if (b.capturing_label || c.decode.writing_header_text)
        return;
    if (!b.para_open)
        open_paragraph(c, true);
    close_paragraph(c);
}

void blocks_pard(Conversion &c)
{
    c.blocks.props.back() = ParaProps{};
}

void blocks_align(Conversion &c, int align)
{
    c.blocks.props.back().align = align;
}

void blocks_cell(Conversion &c, bool nested)
{
    BlockState &b = c.blocks;
    // A marker's text (\listtext, \pntext) is captured into a buffer of its
    // own: a cell or row ending inside it would restore the output of a cell
    // the capture has not given back yet.
    if (b.capturing_label)
        return;
    close_paragraph(c);
    if (nested && b.joined_cells)
        return;  // an inner cell ends a paragraph of the outer one
    int depth = nested ? std::max(2, table_depth(c, b.props.back())) : 1;
    adjust_tables(c, depth);
    close_table_cell(c, *b.tables[static_cast<size_t>(depth) - 1]);
}

void blocks_row(Conversion &c, bool nested)
{
    BlockState &b = c.blocks;
    if (b.capturing_label)
        return;  // as for a cell
    if (nested && b.joined_cells) {
        close_paragraph(c);
        return;
    }
    int depth = nested ? std::max(2, static_cast<int>(b.tables.size())) : 1;
    if (static_cast<int>(b.tables.size()) < depth)
        return;  // no cell of such a table: nothing ends
    close_paragraph(c);
    while (static_cast<int>(b.tables.size()) > depth)
        close_table(c);
    close_row(c, *b.tables.back(), depth);
    write_part(c);
}

void blocks_page_break(Conversion &c)
{
    close_paragraph(c);
    starting_body(c);
    tag(c, &P::page_break);
}

void blocks_section(Conversion &c)
{
    close_paragraph(c);
}

void blocks_end(Conversion &c)
{
    BlockState &b = c.blocks;
    close_paragraph(c);
    while (!b.tables.empty())
        close_table(c);
    close_lists(c, b.body);
}

void blocks_label_begin(Conversion &c, int depth)
{
    BlockState &b = c.blocks;
    if (b.capturing_label)
        return;
    close_paragraph(c);
    starting_body(c);
    b.capturing_label = true;
    b.label_depth = depth;
    b.captured.clear();
    Redirect r = redirect(c, &b.captured);
    b.label_saved_fn = r.fn;
    b.label_saved_user = r.user;
}

void blocks_label_group_end(Conversion &c, int depth)
{
    BlockState &b = c.blocks;
    if (!b.capturing_label || depth != b.label_depth)
        return;
    restore(c, Redirect{b.label_saved_fn, b.label_saved_user});
    b.capturing_label = false;
    std::string &s = b.captured;
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n'))
        s.pop_back();
    size_t start = s.find_first_not_of(" \t\n");
    b.label = start == std::string::npos ? "" : s.substr(start);
}

}  // namespace trovix
