// Named special characters, line, paragraph and page breaks, tabs and the
// section break.  The count of characters on the output line feeds \tab.
#include "internal.h"

namespace trovix {

namespace {

// A break after the last paragraph of a table (its \pard has been met)
// follows the table: the table ends before it rather than getting the break
// between its rows.
void end_finished_table(Conversion &c)
{
    if (c.tables.within_table && c.tables.coming_pars_that_are_tabular == 0)
        end_table(c);
}

}  // namespace

// A typographic character: its tag, counted as one character.
Next write_symbol(Conversion &c, TagField f)
{
    if (c.p.*f) {
        starting_body(c);
        starting_text(c);
        tag(c, f);
        add_line_chars(c, 1);
    }
    return Next::Go;
}

// Breaks, tabs and section breaks belong to the body like the text they
// separate: one before any text starts the body first.
Next write_break(Conversion &c, TagField f)
{
    if (c.blocks.on) {
        // A page break stands between blocks; a line break inside one.
        if (f == &Personality::page_break) {
            blocks_page_break(c);
        } else {
            starting_body(c);
            blocks_content(c);
            // A cell written on one line breaks its lines its own way.
            if (f == &Personality::line_break && c.p.cell_line_break && blocks_in_cell(c))
                f = &Personality::cell_line_break;
            tag(c, f);
            if (f == &Personality::line_break)
                blocks_line_start(c);
        }
        c.walk.total_chars_this_line = 0;
        return Next::Go;
    }
    if (c.p.*f) {
        starting_body(c);
        end_finished_table(c);
        tag(c, f);
        c.walk.total_chars_this_line = 0;
    }
    return Next::Go;
}

Next cmd_par(Conversion &c, const Invocation &)
{
    if (!c.blocks.on)
        return write_break(c, &Personality::line_break);
    blocks_par(c);
    c.walk.total_chars_this_line = 0;
    return Next::Go;
}

Next cmd_sect(Conversion &c, const Invocation &)
{
    if (c.blocks.on) {
        blocks_section(c);
        return Next::Go;
    }
    if (c.p.paragraph_begin) {
        starting_body(c);
        end_finished_table(c);
        tag(c, &Personality::paragraph_begin);
    }
    return Next::Go;
}

// Pads with forced spaces to the next multiple of eight characters.  A tab
// is document text: it starts the body like any other character.
Next cmd_tab(Conversion &c, const Invocation &)
{
    starting_body(c);
    if (c.blocks.on) {
        // In a block the padding is text of its line (and of its cell).
        if (c.blocks.capturing_label)
            return Next::Go;
        blocks_content(c);
    }
    int n = 8 - c.walk.total_chars_this_line % 8;
    add_line_chars(c, static_cast<size_t>(n));
    for (int i = 0; i < n; i++)
        tag(c, &Personality::forced_space);
    if (!c.blocks.on)
        c.out.putc('\n');
    return Next::Go;
}

}  // namespace trovix
