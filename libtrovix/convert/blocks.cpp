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
#include <cstdio>
#include <cstring>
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

// A length in twips as points: 720 is "36", 283 is "14.15".
std::string points(int twips)
{
    char buf[32];
    snprintf(buf, sizeof buf, "%.2f", twips / 20.0);
    std::string s = buf;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s;
}

std::string number(long n)
{
    return std::to_string(n);
}

// The text of a tag with one argument (nothing for an absent tag).
std::string tag_text(Conversion &c, TagField f, const std::string &arg)
{
    std::string text;
    const char *a = arg.c_str();
    write_tag_into(text, c.p, c.diag, f, 1, &a);
    return text;
}

std::string tag_text(Conversion &c, TagField f)
{
    std::string text;
    write_tag_into(text, c.p, c.diag, f);
    return text;
}

void tag_args(Conversion &c, TagField f, std::initializer_list<std::string> args)
{
    std::vector<const char *> a;
    for (const std::string &s : args)
        a.push_back(s.c_str());
    write_tag(c.out, c.p, c.diag, f, static_cast<int>(a.size()), a.data());
}

Flow &flow(Conversion &c)
{
    BlockState &b = c.blocks;
    return b.tables.empty() ? b.body : b.tables.back()->cell_flow;
}

// Within a cell of a personality that joins a cell's paragraphs (on one
// line for Markdown), paragraphs have no tags of their own.
bool joined_cell(Conversion &c)
{
    return !c.blocks.tables.empty() && c.p.cell_paragraph_separator != nullptr;
}

int table_depth(const ParaProps &p)
{
    if (p.itap >= 0)
        return p.intbl ? std::max(p.itap, 1) : p.itap;
    return p.intbl ? 1 : 0;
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

// "heading 1" to "heading 9", in any case.
int heading_of_name(const std::string &name)
{
    if (name.size() == 9 && strncasecmp(name.c_str(), "heading ", 8) == 0 && name[8] >= '1' &&
        name[8] <= '9')
        return name[8] - '0';
    return 0;
}

int heading_level(Conversion &c, const ParaProps &p)
{
    if (p.outline >= 0 && p.outline <= 8)
        return p.outline + 1;
    auto it = c.blocks.styles.find(p.style);
    if (it == c.blocks.styles.end())
        return 0;
    if (int level = heading_of_name(it->second.name))
        return level;
    if (it->second.outline >= 0 && it->second.outline <= 8)
        return it->second.outline + 1;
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
    if (p.ls > 0) {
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

std::string indent(Conversion &c, size_t depth)
{
    std::string one = tag_text(c, &P::list_indent);
    std::string s;
    for (size_t i = 1; i < depth; i++)
        s += one;
    return s;
}

void close_item(Conversion &c, OpenList &l)
{
    if (!l.item_open)
        return;
    tag(c, l.numbered ? &P::number_item_end : &P::bullet_item_end);
    l.item_open = false;
}

void close_list(Conversion &c, Flow &f)
{
    OpenList &l = f.lists.back();
    close_item(c, l);
    std::string in = indent(c, f.lists.size());
    if (l.numbered)
        tag1(c, &P::number_list_end, in.c_str());
    else
        tag1(c, &P::bullet_list_end, in.c_str());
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

void open_item(Conversion &c, const Item &item)
{
    Flow &f = flow(c);
    while (!f.lists.empty() &&
           (f.lists.back().level > item.level ||
            (f.lists.back().level == item.level &&
             (f.lists.back().ls != item.ls || f.lists.back().numbered != item.numbered))))
        close_list(c, f);
    int n = next_number(c, item);
    if (f.lists.empty() || f.lists.back().level < item.level) {
        // A list of its own, inside the open item of the list around it.
        f.lists.push_back(OpenList{item.numbered, item.level, item.ls});
        std::string in = indent(c, f.lists.size());
        if (item.numbered)
            tag_args(c, &P::number_list_begin, {number(n), in});
        else
            tag1(c, &P::bullet_list_begin, in.c_str());
    } else {
        close_item(c, f.lists.back());
    }
    std::string in = indent(c, f.lists.size());
    tag_args(c, item.numbered ? &P::number_item_begin : &P::bullet_item_begin, {in, number(n)});
    if (!c.blocks.label.empty())
        tag1(c, &P::item_label, c.blocks.label.c_str());
    f.lists.back().item_open = true;
}

// ---- paragraphs -----------------------------------------------------------------

std::string properties(Conversion &c, const ParaProps &p)
{
    static const TagField aligns[] = {&P::para_align_left, &P::para_align_right,
                                      &P::para_align_center, &P::para_align_justify};
    std::string s = tag_text(c, aligns[std::clamp(p.align, 0, 3)]);
    struct {
        int value;
        TagField f;
    } lengths[] = {{p.left, &P::para_indent_left},  {p.right, &P::para_indent_right},
                   {p.first, &P::para_indent_first}, {p.before, &P::para_space_before},
                   {p.after, &P::para_space_after}};
    for (auto &l : lengths)
        if (l.value != 0)
            s += tag_text(c, l.f, points(l.value));
    if (!s.empty() && c.p.para_properties)
        s = tag_text(c, &P::para_properties, s);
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

void open_table_cell(Conversion &c, OpenTable &t);
void close_table(Conversion &c);

// The tables the paragraph's depth asks for: deeper ones close, missing
// ones open (a nested table inside the cell of the table around it).
void adjust_tables(Conversion &c, int depth)
{
    BlockState &b = c.blocks;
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

void open_paragraph(Conversion &c, bool empty)
{
    BlockState &b = c.blocks;
    starting_body(c);
    const ParaProps p = b.props.back();
    adjust_tables(c, table_depth(p));
    Flow &f = flow(c);
    Item item;
    // A heading is one even where its style numbers it as a list (outline
    // numbering); its number, if the writer gave one, stays its text.
    int level = heading_level(c, p);
    std::string label;
    if (joined_cell(c)) {
        if (f.had_paragraph)
            tag(c, &P::cell_paragraph_separator);
        b.kind = ParaKind::Paragraph;
        label.swap(b.label);
    } else if (level == 0 && list_item(c, p, item)) {
        open_item(c, item);
        b.kind = ParaKind::Item;
    } else {
        close_lists(c, f);
        label.swap(b.label);
        std::string props = properties(c, p);
        if (level > 0) {
            b.kind = ParaKind::Heading;
            b.heading_level = level;
            TagField own = heading_tag(level, true);
            if (c.p.*own)
                tag1(c, own, props.c_str());
            else
                tag_args(c, &P::heading_begin, {number(level), props});
        } else if (empty && c.p.empty_paragraph) {
            tag(c, &P::empty_paragraph);
            b.kind = ParaKind::Paragraph;
            b.label.clear();
            f.had_paragraph = true;
            return;  // written whole
        } else {
            b.kind = ParaKind::Paragraph;
            tag1(c, &P::para_begin, props.c_str());
        }
    }
    b.label.clear();
    f.had_paragraph = true;
    b.para_open = true;
    express(c);
    if (!label.empty()) {
        c.out.puts(label.c_str());
        c.out.putc(' ');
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
    if (joined_cell(c))
        return;
    switch (b.kind) {
    case ParaKind::Paragraph: tag(c, &P::para_end); break;
    case ParaKind::Heading: {
        TagField own = heading_tag(b.heading_level, false);
        if (c.p.*own)
            tag(c, own);
        else
            tag1(c, &P::heading_end, number(b.heading_level).c_str());
        break;
    }
    case ParaKind::Item: break;  // the item closes with the next one, or its list
    }
}

// ---- tables -----------------------------------------------------------------------

void open_table_cell(Conversion &c, OpenTable &t)
{
    t.row.cells.emplace_back();
    Redirect r = redirect(c, &t.row.cells.back().content);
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

// A cell as it is written.
struct Out {
    const std::string *content;
    int colspan = 1, rowspan = 1;
    bool covered = false;
    bool header = false;
};

// The columns: every cell boundary of every row, in order.
std::vector<int> grid(const OpenTable &t)
{
    std::set<int> bounds;
    for (const TableRow &r : t.rows)
        for (const CellDef &d : r.def.cells)
            bounds.insert(d.right);
    return std::vector<int>(bounds.begin(), bounds.end());
}

std::vector<std::vector<Out>> layout(const OpenTable &t, size_t &columns)
{
    std::vector<int> g = grid(t);
    std::vector<std::vector<Out>> rows;
    // For each column where a vertical merge began: its row and cell.
    std::vector<std::pair<int, int>> owner(g.size() + 1, {-1, -1});
    columns = g.size();
    for (const TableRow &r : t.rows) {
        std::vector<Out> out;
        int left = -1;
        for (size_t i = 0; i < r.cells.size(); i++) {
            Out o{&r.cells[i].content};
            o.header = r.def.header;
            const CellDef *d = i < r.def.cells.size() ? &r.def.cells[i] : nullptr;
            size_t first = 0;
            if (d && !g.empty()) {
                auto lo = std::upper_bound(g.begin(), g.end(), left);
                auto hi = std::upper_bound(g.begin(), g.end(), d->right);
                first = static_cast<size_t>(lo - g.begin());
                o.colspan = std::max(1, static_cast<int>(hi - lo));
                left = d->right;
            }
            if (d && d->hmerge && !out.empty()) {
                out.back().colspan += o.colspan;  // merged into the cell before
                continue;
            }
            if (d && first < owner.size()) {
                if (d->vmerge && owner[first].first >= 0) {
                    auto [row, cell] = owner[first];
                    rows[static_cast<size_t>(row)][static_cast<size_t>(cell)].rowspan++;
                    o.covered = true;
                } else {
                    owner[first] = d->vmerge_first ? std::make_pair(static_cast<int>(rows.size()),
                                                                    static_cast<int>(out.size()))
                                                   : std::make_pair(-1, -1);
                }
            }
            out.push_back(o);
        }
        size_t written = 0;
        for (const Out &o : out)
            written += static_cast<size_t>(o.colspan);
        columns = std::max(columns, written);
        rows.push_back(std::move(out));
    }
    return rows;
}

void write_cell(Conversion &c, const Out &o)
{
    std::string spans;
    if (o.colspan > 1)
        spans += tag_text(c, &P::cell_span_columns, number(o.colspan));
    if (o.rowspan > 1)
        spans += tag_text(c, &P::cell_span_rows, number(o.rowspan));
    bool header = o.header && c.p.table_header_cell_begin;
    tag1(c, header ? &P::table_header_cell_begin : &P::table_cell_begin, spans.c_str());
    c.out.write(o.content->data(), o.content->size());
    if (o.colspan > 1)
        tag(c, &P::cell_span_columns_end);
    tag(c, header ? &P::table_header_cell_end : &P::table_cell_end);
}

void write_table(Conversion &c, const OpenTable &t)
{
    size_t columns = 0;
    std::vector<std::vector<Out>> rows = layout(t, columns);
    std::string spec;
    std::string column = tag_text(c, &P::table_column);
    for (size_t i = 0; i < columns; i++)
        spec += column;
    tag1(c, &P::table_begin, spec.c_str());
    for (size_t r = 0; r < rows.size(); r++) {
        tag(c, &P::table_row_begin);
        size_t written = 0;
        for (const Out &o : rows[r]) {
            if (o.covered && !c.p.table_covered_cell)
                continue;
            if (written++ > 0)
                tag(c, &P::table_cell_separator);
            if (o.covered)
                tag(c, &P::table_covered_cell);
            else
                write_cell(c, o);
        }
        tag(c, &P::table_row_end);
        if (r == 0 && c.p.table_delimiter_begin) {
            tag(c, &P::table_delimiter_begin);
            for (size_t i = 0; i < written; i++)
                tag(c, &P::table_delimiter_cell);
            tag(c, &P::table_delimiter_end);
        }
    }
    tag(c, &P::table_end);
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
        write_table(c, *t);
    flow(c).had_paragraph = true;
}

}  // namespace

bool personality_has_blocks(const Personality &p)
{
    return p.para_begin || p.para_end || p.empty_paragraph || p.heading_begin || p.heading1_begin ||
           p.bullet_list_begin || p.number_list_begin || p.bullet_item_begin || p.number_item_begin;
}

ParaProps &para_props(Conversion &c)
{
    return c.blocks.props.back();
}

void blocks_group_begin(Conversion &c)
{
    BlockState &b = c.blocks;
    if (b.props.empty())
        b.props.emplace_back();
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
    if (b.para_open || b.capturing_label || c.decode.writing_header_text)
        return;
    open_paragraph(c, false);
}

void blocks_par(Conversion &c)
{
    BlockState &b = c.blocks;
    if (b.capturing_label)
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
    int depth = nested ? std::max(2, table_depth(b.props.back())) : 1;
    close_paragraph(c);
    adjust_tables(c, depth);
    close_table_cell(c, *b.tables[static_cast<size_t>(depth) - 1]);
}

void blocks_row(Conversion &c, bool nested)
{
    BlockState &b = c.blocks;
    int depth = nested ? std::max(2, static_cast<int>(b.tables.size())) : 1;
    if (static_cast<int>(b.tables.size()) < depth)
        return;  // no cell of such a table: nothing ends
    close_paragraph(c);
    while (static_cast<int>(b.tables.size()) > depth)
        close_table(c);
    close_row(c, *b.tables.back(), depth);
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
