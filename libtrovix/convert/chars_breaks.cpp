// Named special characters, line, paragraph and page breaks, tabs and the
// section break.  The count of characters on the output line feeds \tab.
#include "error.h"
#include "internal.h"

namespace {

// A break after the last paragraph of a table (its \pard has been met)
// follows the table: the table ends before it rather than getting the break
// between its rows.
void end_finished_table()
{
    if (within_table && coming_pars_that_are_tabular == 0)
        end_table();
}

// A typographic character: its tag, counted as one character.
int special(TagField f)
{
    if (op->*f) {
        starting_body();
        starting_text();
        write_tag(f);
        add_line_chars(1);
    }
    return 0;
}

// Breaks, tabs and section breaks belong to the body like the text they
// separate: one before any text starts the body first.
int line_end(TagField f)
{
    if (op->*f) {
        starting_body();
        end_finished_table();
        write_tag(f);
        total_chars_this_line = 0;
    }
    return 0;
}

}  // namespace

int cmd_bullet(Word, int, char, int) { return special(&OutputPersonality::chars_bullet); }
int cmd_lquote(Word, int, char, int) { return special(&OutputPersonality::chars_left_quote); }
int cmd_rquote(Word, int, char, int) { return special(&OutputPersonality::chars_right_quote); }
int cmd_ldblquote(Word, int, char, int) { return special(&OutputPersonality::chars_left_dbl_quote); }
int cmd_rdblquote(Word, int, char, int) { return special(&OutputPersonality::chars_right_dbl_quote); }
int cmd_emdash(Word, int, char, int) { return special(&OutputPersonality::chars_emdash); }
int cmd_endash(Word, int, char, int) { return special(&OutputPersonality::chars_endash); }
int cmd_nonbreaking_space(Word, int, char, int) { return special(&OutputPersonality::chars_nonbreaking_space); }
int cmd_nonbreaking_hyphen(Word, int, char, int) { return special(&OutputPersonality::chars_nonbreaking_hyphen); }
int cmd_optional_hyphen(Word, int, char, int) { return special(&OutputPersonality::chars_optional_hyphen); }

int cmd_par(Word, int, char, int) { return line_end(&OutputPersonality::line_break); }
int cmd_line(Word, int, char, int) { return line_end(&OutputPersonality::line_break); }
int cmd_page(Word, int, char, int) { return line_end(&OutputPersonality::page_break); }

int cmd_sect(Word, int, char, int)
{
    if (op->paragraph_begin) {
        starting_body();
        end_finished_table();
        TAG(paragraph_begin);
    }
    return 0;
}

// Pads with forced spaces to the next multiple of eight characters.  A
// tab is document text: it starts the body like any other character.
int cmd_tab(Word, int, char, int)
{
    starting_body();
    int n = 8 - total_chars_this_line % 8;
    add_line_chars(static_cast<size_t>(n));
    for (int i = 0; i < n; i++)
        TAG(forced_space);
    out_putc('\n');
    return 0;
}
