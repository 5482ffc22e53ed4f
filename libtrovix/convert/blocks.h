// The block layer: the document as a sequence of blocks (paragraphs,
// headings, list items, tables with their rows and cells) beneath the
// character attributes.  It works for a personality that has block tags;
// one without them converts through the paragraph alignment and table tags
// of paragraphs.cpp, as it always has.
#ifndef TROVIX_CONVERT_BLOCKS_H
#define TROVIX_CONVERT_BLOCKS_H

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/spill.h"
#include "trovix/trovix.h"

namespace trovix {

struct Conversion;

// Paragraph properties: group-scoped, reset by \pard.  Lengths in twips.
struct ParaProps {
    int align = 0;  // ALIGN_LEFT and the others of conversion.h
    int left = 0, right = 0, first = 0, before = 0, after = 0;
    int style = 0;
    int outline = -1;     // \outlinelevelN, -1 for none
    int ls = 0, ilvl = 0;  // a list item of override \lsN at level \ilvlN
    bool has_ls = false;   // \ls0 is a list only where the document defines it
    bool intbl = false;
    int itap = -1;  // \itapN, -1 when not given
    // Old-style numbering ({\*\pn ...}): 0 none, 1 bullet, 2 numbers.
    int pn_kind = 0;
    int pn_level = 1;
    int pn_start = 1;
};

// What the style sheet and the list tables say.
struct StyleDef {
    std::string name;
    int outline = -1;
};
enum class Marker { Bullet, Number, None };
struct ListLevel {
    Marker marker = Marker::Bullet;
    int start = 1;
};
struct ListDef {
    ListLevel levels[9];
};
struct ListOverride {
    int list_id = 0;
    int start_at[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};  // 0: the list's own start
};

// A row definition: \trowd and the \cellx of each cell, with the merge
// words given before it.  The rows after one \trowd share its cells (a
// writer may give thousands, and the rows after them each a copy): a row's
// are the first `size()` of them, as \cellx only adds to the end.
struct CellDef {
    int right = 0;
    bool hmerge_first = false, hmerge = false;
    bool vmerge_first = false, vmerge = false;
};
struct RowDef {
    bool header = false;
    CellDef next;  // the merge words of the cell whose \cellx comes next
    size_t size() const { return count_; }
    const CellDef &operator[](size_t i) const { return (*cells_)[i]; }
    // The cells of all rows sharing this one's, those of later rows too.
    const std::vector<CellDef> *shared() const { return cells_.get(); }
    void add(const CellDef &d)
    {
        if (!cells_ || cells_->size() != count_)
            cells_ = std::make_shared<std::vector<CellDef>>(begin(), end());
        cells_->push_back(d);
        count_++;
    }

private:
    const CellDef *begin() const { return cells_ ? cells_->data() : nullptr; }
    const CellDef *end() const { return begin() + count_; }
    std::shared_ptr<std::vector<CellDef>> cells_;
    size_t count_ = 0;
};

struct TableCell {
    std::string content;  // its converted output, after what was put aside
    // The bytes of its output put aside in its table's file (`aside`), from
    // `aside_at` on, which come before `content`.
    uint64_t aside_at = 0, aside = 0;
};
struct TableRow {
    std::vector<TableCell> cells;
    RowDef def;
    bool heading_style = false;  // a paragraph of it has style "Table Heading"
};

// A list open in a flow (the body or a cell): its kind and level, whether
// its last item is still open.
struct OpenList {
    bool numbered;
    int level;  // 0 to 8
    int ls;
    bool item_open = false;
};

// A container of blocks: the body, or a table cell.
struct Flow {
    std::vector<OpenList> lists;
    bool had_block = false;  // a block was written in it already
};

// An open table: its finished rows, the row and cell being filled, and the
// flow of that cell.
struct OpenTable {
    std::vector<TableRow> rows;
    // What the cells closed since the part began hold in memory: their
    // output, and a little for each cell.
    size_t held = 0;
    // The output of cells that would have made the table hold too much.
    Spill aside;
    TableRow row;
    bool cell_open = false;
    Flow cell_flow;
    // Where output went before the cell was open.
    trovix_write_fn saved_fn = nullptr;
    void *saved_user = nullptr;
};

enum class ParaKind { Paragraph, Heading, Item };

// The flow of the text around a note, kept while the note is converted
// with a flow of its own.
struct SavedFlow {
    bool para_open = false;
    ParaKind kind = ParaKind::Paragraph;
    int heading_level = 0;
    Flow body;
    std::vector<std::unique_ptr<OpenTable>> tables;
    std::vector<RowDef> pending_rows;
    std::string label;
    size_t attr_base = 0;
    trovix_write_fn saved_fn = nullptr;
    void *saved_user = nullptr;
};

struct BlockState {
    bool on = false;
    // A personality that writes a cell on one line (Markdown, text, rtf)
    // joins the paragraphs of a cell, and writes nested tables' cells as
    // paragraphs of the cell around them.
    bool joined_cells = false;
    int list_depth_limit = 9;
    // The paragraph being written, and what it is.
    bool para_open = false;
    ParaKind kind = ParaKind::Paragraph;
    int heading_level = 0;
    // Whether the character attributes are written (only inside a block).
    bool expressed = false;
    // The output position where a line of a block's text starts (after its
    // begin tags and after a line break), for markup a line may not start
    // with; ~0 for none.
    unsigned long long line_start_at = ~0ULL;
    int line_start_digits = 0;  // of a number the line starts with
    // Paragraph properties, one set per open group.
    std::vector<ParaProps> props;
    // The texts of the last few properties written (alignment, indents and
    // spacing, in that order): most paragraphs share one of a few.
    struct PropsText {
        int key[6];
        std::string text;
    };
    PropsText props_texts[4];
    int props_count = 0, props_next = 0;
    Flow body;
    // Outermost first: depth = index + 1.  Cells keep pointers to their
    // table, so tables do not move.
    std::vector<std::unique_ptr<OpenTable>> tables;
    // Row definitions collected for the rows to come, by table depth.
    std::vector<RowDef> pending_rows;
    bool in_nested_props = false;
    int nested_props_depth = 0;
    // The writer's list marker (\listtext, \pntext) of the coming item.
    std::string label;
    bool capturing_label = false;
    int label_depth = 0;
    std::string captured;
    trovix_write_fn label_saved_fn = nullptr;
    void *label_saved_user = nullptr;
    // Inside a note: how deep, and the markup of its mark, written at the
    // start of its first block.
    int in_note = 0;
    std::string note_mark;
    // After a note, the paragraph around it writes its attributes again at
    // its next content.
    bool reexpress = false;
    // Definitions.
    std::unordered_map<int, StyleDef> styles;
    std::unordered_map<int, ListDef> lists;
    std::unordered_map<int, ListOverride> overrides;
    // The next number of each list level, by (\ls, level).
    std::map<std::pair<int, int>, int> numbers;
};

// Whether the personality has block tags (and the layer is on).
bool personality_has_blocks(const struct Personality &p);

// Set up for a conversion with the personality.
void blocks_start(Conversion &c);
// Whether the output goes into a table cell of the block layer.
bool blocks_in_cell(const Conversion &c);

// The walker's events.
void blocks_group_begin(Conversion &c);
void blocks_group_end(Conversion &c, int depth);
// Before any content is written: the block it goes into opens.
void blocks_content(Conversion &c);
void blocks_par(Conversion &c);
void blocks_pard(Conversion &c);
void blocks_align(Conversion &c, int align);
void blocks_cell(Conversion &c, bool nested);
void blocks_row(Conversion &c, bool nested);
void blocks_page_break(Conversion &c);
void blocks_section(Conversion &c);
// At the end of the document: every block still open closes.
void blocks_end(Conversion &c);
// A \listtext or \pntext group starts at this walk depth, or its group ends.
void blocks_label_begin(Conversion &c, int depth);
void blocks_label_group_end(Conversion &c, int depth);

ParaProps &para_props(Conversion &c);

// A note in the running text: its reference (markup) is written in place,
// outside the attributes of the text, and the output goes to `into`, with
// a flow of its own, until blocks_note_end.  `mark` is written at the start
// of the note's first block.
void blocks_note_begin(Conversion &c, const std::string &reference, const std::string &mark,
                       std::string *into, SavedFlow &around);
void blocks_note_end(Conversion &c, SavedFlow &around);

// A line of block text starts here: the next text, if nothing else is
// written before it, is at the start of an output line.
void blocks_line_start(Conversion &c);

}  // namespace trovix

#endif
