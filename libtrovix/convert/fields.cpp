// Fields: {\field{\*\fldinst INSTRUCTION}{\fldrslt RESULT}}.  Hyperlinks are
// written as their target between the hyperlink tags in place of the
// result; SYMBOL fields as the character they name in the symbol encoding;
// every other field through its result.  Index and contents entries are
// only noted, in debug mode.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "error.h"
#include "internal.h"
#include "util.h"

int EndNoteCitations = 0;

namespace {

bool is_space_word(Word w)
{
    const char *s = word_string(w);
    return s && s[0] == ' ' && s[1] == 0;
}

Word skip_spaces(Word w)
{
    while (w != NO_WORD && is_space_word(w))
        w = word_next(w);
    return w;
}

// A link whose scheme runs code when it is followed is not made a link.
// Spaces and control characters do not count, nor the quotation marks
// that usually surround the target.
bool runs_code(const std::string &target)
{
    std::string t;
    for (char c : target) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f || (u == '"' && t.empty()))
            continue;
        t += static_cast<char>(tolower(u));
    }
    auto starts = [&t](const char *p) { return t.compare(0, strlen(p), p) == 0; };
    if (starts("javascript:") || starts("vbscript:"))
        return true;
    return starts("data:") && !starts("data:image/");
}

// The target keeps its own quotation marks; what lies between them is
// document text and goes through the personality's translation.
void write_link_target(const std::string &target)
{
    size_t n = target.size();
    if (n >= 2 && target[0] == '"' && target[n - 1] == '"') {
        out_putc('"');
        print_translated_text(target.substr(1, n - 2).c_str());
        out_putc('"');
    } else {
        print_translated_text(target.c_str());
    }
}

void symbol_field(Word r)
{
    Word n = skip_spaces(word_next(r));
    if (n == NO_WORD)
        return;
    const char *s = word_string(n);
    if (s == nullptr)
        return;
    int code = atoi(s);
    const char *t = op_translate_char(op, "SYMBOL", code);
    if (t) {
        starting_body();
        starting_text();
        out_puts(t);
    } else {
        fprintf(stderr, "trovix: Error in translation SYMBOL character %d\n", code);
    }
}

// The words after one \fldinst.  Returns 0 or 1 when the field is decided,
// -1 to go on with the next \fldinst.
int field_instruction(Word i)
{
    Word r = word_next(i);
    if (r != NO_WORD) {
        const char *rs = word_string(r);
        if (rs && !strcmp(rs, "SYMBOL"))
            symbol_field(r);
    }
    Word g = r;
    while (g != NO_WORD && !word_is_group(g))
        g = word_next(g);
    if (g == NO_WORD)
        return -1;
    Word f = word_child(g);
    for (;;) {
        if (f == NO_WORD || word_is_group(f))
            return 0;
        const char *fs = word_string(f);
        if (!strcmp(fs, "EN.CITE")) {
            EndNoteCitations = 1;
            return 0;
        }
        if (strcmp(fs, "HYPERLINK") != 0 || EndNoteCitations)
            return 0;
        Word after = word_next(f);
        if (after == NO_WORD)
            return -1;
        Word u = skip_spaces(after);
        if (u == NO_WORD) {
            f = after;  // only spaces follow: tested again, which ends the field
            continue;
        }
        const char *us = word_string(u);
        if (us == nullptr)
            return 0;  // a group where the target belongs: the result is shown instead
        std::string target = us;
        if (runs_code(target))
            return 0;
        starting_body();
        starting_text();
        TAG(hyperlink_begin);
        write_link_target(target);
        TAG(hyperlink_end);
        return 1;
    }
}

}  // namespace

int cmd_field(Word w, int, char, int)
{
    CHECK_PARAM_NOT_NULL("libtrovix/convert/fields", w);
    maybeopeniconv();
    for (Word g = w; g != NO_WORD; g = word_next(g)) {
        if (!word_is_group(g))
            continue;
        Word e = word_child(g);
        if (e == NO_WORD)
            continue;
        if (word_is_group(e))
            return 1;
        const char *es = word_string(e);
        if (!strcmp(es, "\\fldrslt"))
            return 0;
        if (strcmp(es, "\\*") != 0)
            continue;
        for (Word i = word_next(e); i != NO_WORD; i = word_next(i)) {
            const char *is = word_string(i);
            if (is == nullptr || strcmp(is, "\\fldinst") != 0)
                continue;
            int r = field_instruction(i);
            if (r >= 0)
                return r;
        }
    }
    return 1;
}

static void entry_comments(Word w, const char *label)
{
    CHECK_PARAM_NOT_NULL("libtrovix/convert/fields", w);
    if (!debug_mode)
        return;
    for (Word g = w; g != NO_WORD; g = word_next(g)) {
        if (!word_is_group(g))
            continue;
        Word first = word_child(g);
        if (first == NO_WORD || word_is_group(first))
            continue;
        TAG(comment_begin);
        out_puts(label);
        comment_text(word_string(first));
        out_putc(' ');
        TAG(comment_end);
    }
}

void process_index_entry(Word w)
{
    entry_comments(w, "index entry word: ");
}

void process_toc_entry(Word w, int include_page_num)
{
    entry_comments(w, include_page_num ? "toc page# entry word: " : "toc no page# entry word: ");
}

int cmd_xe(Word w, int, char, int)
{
    process_index_entry(w);
    return 1;
}

int cmd_tc(Word w, int, char, int)
{
    process_toc_entry(w, 1);
    return 1;
}

int cmd_tcn(Word w, int, char, int)
{
    process_toc_entry(w, 0);
    return 1;
}

void fields_reset()
{
    EndNoteCitations = 0;
}
