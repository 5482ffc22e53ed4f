// Paragraph alignment and tables.  Tables are announced paragraph by
// paragraph (\intbl); one opens when an announced paragraph begins and
// closes lazily, at the first group that starts after the last announced
// paragraph has ended, or at the end of the document.
#include "internal.h"

namespace trovix {

using P = Personality;

void starting_paragraph_align(Conversion &c, int align)
{
    if (c.blocks.on)
        return;  // alignment is a property of the paragraph block
    if (align != ALIGN_LEFT && c.walk.within_header && !c.walk.have_printed_body)
        starting_body(c);
    switch (align) {
    case ALIGN_CENTER: tag(c, &P::center_begin); break;
    case ALIGN_RIGHT: tag(c, &P::align_right_begin); break;
    case ALIGN_JUSTIFY: tag(c, &P::justify_begin); break;
    default: break;
    }
}

void ending_paragraph_align(Conversion &c, int align)
{
    if (c.blocks.on)
        return;
    switch (align) {
    case ALIGN_CENTER: tag(c, &P::center_end); break;
    case ALIGN_RIGHT: tag(c, &P::align_right_end); break;
    case ALIGN_JUSTIFY: tag(c, &P::justify_end); break;
    default: break;
    }
}

void paragraph_end_at_pard(Conversion &c, int align)
{
    attr_pop_all(c);
    if (c.tables.coming_pars_that_are_tabular > 0)
        c.tables.coming_pars_that_are_tabular--;
    ending_paragraph_align(c, align);
}

Next cmd_intbl(Conversion &c, const Invocation &)
{
    if (c.blocks.on) {
        para_props(c).intbl = true;
        return Next::Go;
    }
    c.tables.coming_pars_that_are_tabular++;
    check_for_table(c);
    return Next::Go;
}

void check_for_table(Conversion &c)
{
    TableState &t = c.tables;
    if (t.coming_pars_that_are_tabular == 0) {
        if (t.within_table)
            end_table(c);
        return;
    }
    if (t.within_table)
        return;
    t.within_table = true;
    t.have_printed_row_begin = t.have_printed_cell_begin = false;
    t.have_printed_row_end = t.have_printed_cell_end = false;
    // The table's frame: the group that is walked now ends by dropping it,
    // so its own frame serves the enclosing group from then on.
    attrstack_push(c);
    if (!c.walk.have_printed_body)
        starting_body(c);
    tag(c, &P::table_begin);
}

void starting_text(Conversion &c)
{
    if (c.blocks.on) {
        blocks_content(c);
        return;
    }
    TableState &t = c.tables;
    if (!t.within_table)
        return;
    if (!t.have_printed_row_begin) {
        tag(c, &P::table_row_begin);
        t.have_printed_row_begin = true;
        t.have_printed_row_end = false;
        t.have_printed_cell_begin = false;
    }
    if (!t.have_printed_cell_begin) {
        tag(c, &P::table_cell_begin);
        attrstack_express_all(c);
        t.have_printed_cell_begin = true;
        t.have_printed_cell_end = false;
    }
}

void cell_end(Conversion &c)
{
    TableState &t = c.tables;
    if (!t.have_printed_cell_begin) {
        // An empty cell at the start of a row belongs to that row.
        if (t.within_table && !t.have_printed_row_begin) {
            tag(c, &P::table_row_begin);
            t.have_printed_row_begin = true;
            t.have_printed_row_end = false;
        }
        tag(c, &P::table_cell_begin);
        attrstack_express_all(c);
    }
    attr_pop_dump(c);
    tag(c, &P::table_cell_end);
    t.have_printed_cell_begin = false;
    t.have_printed_cell_end = true;
}

void row_end(Conversion &c)
{
    TableState &t = c.tables;
    if (t.within_table) {
        tag(c, &P::table_row_end);
        t.have_printed_row_begin = false;
        t.have_printed_row_end = true;
    } else {
        debug_comment(c, "end of table row");
    }
}

void end_table(Conversion &c)
{
    TableState &t = c.tables;
    if (!t.within_table)
        return;
    if (!t.have_printed_cell_end) {
        attr_pop_dump(c);
        tag(c, &P::table_cell_end);
    }
    if (!t.have_printed_row_end)
        tag(c, &P::table_row_end);
    tag(c, &P::table_end);
    t.within_table = false;
    t.have_printed_row_begin = t.have_printed_row_end = false;
    t.have_printed_cell_begin = t.have_printed_cell_end = false;
}

}  // namespace trovix
