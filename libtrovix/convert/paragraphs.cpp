// Paragraph alignment and tables.  Tables are announced paragraph by
// paragraph (\intbl); one opens when an announced paragraph begins and
// closes lazily, at the first group that starts after the last announced
// paragraph has ended, or at the end of the document.
#include "error.h"
#include "internal.h"
#include "util.h"

int within_table = 0;
int coming_pars_that_are_tabular = 0;

static int have_printed_row_begin = 0;
static int have_printed_row_end = 0;
static int have_printed_cell_begin = 0;
static int have_printed_cell_end = 0;

void starting_paragraph_align(int align)
{
    if (align != ALIGN_LEFT && within_header && !have_printed_body)
        starting_body();
    switch (align) {
    case ALIGN_CENTER: TAG(center_begin); break;
    case ALIGN_RIGHT: TAG(align_right_begin); break;
    case ALIGN_JUSTIFY: TAG(justify_begin); break;
    default: break;
    }
}

void ending_paragraph_align(int align)
{
    switch (align) {
    case ALIGN_CENTER: TAG(center_end); break;
    case ALIGN_RIGHT: TAG(align_right_end); break;
    case ALIGN_JUSTIFY: TAG(justify_end); break;
    default: break;
    }
}

void paragraph_end_at_pard(int align)
{
    attr_pop_all();
    if (coming_pars_that_are_tabular > 0)
        coming_pars_that_are_tabular--;
    ending_paragraph_align(align);
}

int cmd_intbl(Word, int, char, int)
{
    coming_pars_that_are_tabular++;
    check_for_table();
    return 0;
}

void check_for_table()
{
    if (coming_pars_that_are_tabular == 0) {
        if (within_table)
            end_table();
        return;
    }
    if (within_table)
        return;
    within_table = 1;
    have_printed_row_begin = 0;
    have_printed_cell_begin = 0;
    have_printed_row_end = 0;
    have_printed_cell_end = 0;
    // The table's frame: the group that is walked now ends by dropping it,
    // so its own frame serves the enclosing group from then on.
    attrstack_push();
    if (!have_printed_body)
        starting_body();
    TAG(table_begin);
}

void starting_text()
{
    if (!within_table)
        return;
    if (!have_printed_row_begin) {
        TAG(table_row_begin);
        have_printed_row_begin = 1;
        have_printed_row_end = 0;
        have_printed_cell_begin = 0;
    }
    if (!have_printed_cell_begin) {
        TAG(table_cell_begin);
        attrstack_express_all();
        have_printed_cell_begin = 1;
        have_printed_cell_end = 0;
    }
}

void cell_end()
{
    if (!have_printed_cell_begin) {
        // An empty cell at the start of a row belongs to that row.
        if (within_table && !have_printed_row_begin) {
            TAG(table_row_begin);
            have_printed_row_begin = 1;
            have_printed_row_end = 0;
        }
        TAG(table_cell_begin);
        attrstack_express_all();
    }
    attr_pop_dump();
    TAG(table_cell_end);
    have_printed_cell_begin = 0;
    have_printed_cell_end = 1;
}

void row_end()
{
    if (within_table) {
        TAG(table_row_end);
        have_printed_row_begin = 0;
        have_printed_row_end = 1;
    } else {
        debug_comment("end of table row");
    }
}

void end_table()
{
    if (!within_table)
        return;
    if (!have_printed_cell_end) {
        attr_pop_dump();
        TAG(table_cell_end);
    }
    if (!have_printed_row_end)
        TAG(table_row_end);
    TAG(table_end);
    within_table = 0;
    have_printed_row_begin = 0;
    have_printed_row_end = 0;
    have_printed_cell_begin = 0;
    have_printed_cell_end = 0;
}

void paragraphs_reset()
{
    within_table = 0;
    coming_pars_that_are_tabular = 0;
    have_printed_row_begin = 0;
    have_printed_row_end = 0;
    have_printed_cell_begin = 0;
    have_printed_cell_end = 0;
}
