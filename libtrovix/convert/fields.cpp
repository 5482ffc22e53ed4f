// Fields: {\field{\*\fldinst INSTRUCTION}{\fldrslt RESULT}}.  Hyperlinks are
// written as their target between the hyperlink tags in place of the
// result; SYMBOL fields as the character they name in the symbol encoding;
// every other field through its result.  Index and contents entries are
// only noted, in debug mode.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

// Whether a link target may be written as a link.  The decision is made on
// the characters that are written, not on the input bytes: translation
// leaves out bytes it cannot map (0x80 to 0xFF, controls), so a scheme
// hidden behind such bytes ("\xffjavascript:") would otherwise reach the
// reader whole.  Of what is written, spaces and DEL do not count, nor the
// quotation marks in front of the target (browsers drop such characters
// around a URL, or pass over them).  Only a
// relative reference, an anchor and the schemes below are links; every
// other target is converted through the field's result.
bool allowed_link(const std::string &target)
{
    std::string seen;
    for (char c : target) {
        int ch = static_cast<signed char>(c);
        if (ch <= 0x20 || ch >= 0x7f || op_translate_char(op, "CP1252", ch) == nullptr)
            continue;
        if (seen.empty() && ch == '"')
            continue;
        seen += static_cast<char>(tolower(ch));
    }
    // RFC 3986: a scheme is a letter, then letters, digits, '+', '-' and
    // '.', up to the first ':'.  Anything else is a relative reference.
    size_t n = 0;
    if (!seen.empty() && isalpha(static_cast<unsigned char>(seen[0])))
        while (n < seen.size() && (isalnum(static_cast<unsigned char>(seen[n])) ||
                                   seen[n] == '+' || seen[n] == '-' || seen[n] == '.'))
            n++;
    if (n == 0 || n >= seen.size() || seen[n] != ':')
        return true;
    std::string scheme = seen.substr(0, n);
    if (scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "ftp")
        return true;
    // Pictures as data: raster images only (an SVG image may hold script).
    for (const char *raster : {"data:image/png", "data:image/gif", "data:image/jpeg",
                               "data:image/webp"}) {
        size_t len = strlen(raster);
        if (seen.compare(0, len, raster) == 0 &&
            (seen.size() == len || seen[len] == ';' || seen[len] == ','))
            return true;
    }
    return false;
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

// The first group among w and the words after it.
Word first_group_from(Word w)
{
    while (w != NO_WORD && !word_is_group(w))
        w = word_next(w);
    return w;
}

// The test of the group that follows a \fldinst.  Returns 0 or 1 when the
// field is decided, -1 to go on with the next \fldinst.  A dry test writes
// and changes nothing; its result only tells whether the field would be
// decided here.
int instruction_test(Word g, bool dry)
{
    Word f = word_child(g);
    for (;;) {
        if (f == NO_WORD || word_is_group(f))
            return 0;
        const char *fs = word_string(f);
        if (!strcmp(fs, "EN.CITE")) {
            if (!dry)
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
        if (dry)
            return 1;
        std::string target = us;
        if (!allowed_link(target))
            return 0;
        starting_body();
        starting_text();
        TAG(hyperlink_begin);
        write_link_target(target);
        TAG(hyperlink_end);
        return 1;
    }
}

// The \fldinst words of an instruction group whose first word is e (\*).
// Returns 0 or 1 when one of them decides the field, -1 to go on.  A dry
// run also returns 0 as soon as a SYMBOL instruction would write.
int instructions(Word e, bool dry)
{
    // The first group at or after `scanned_from` is `found` (NO_WORD: none):
    // the words up to it are searched once for all the \fldinst before it.
    Word scanned_from = NO_WORD;
    Word found = NO_WORD;
    for (Word i = word_next(e); i != NO_WORD; i = word_next(i)) {
        const char *is = word_string(i);
        if (is == nullptr || strcmp(is, "\\fldinst") != 0)
            continue;
        Word r = word_next(i);
        if (r == NO_WORD)
            continue;
        const char *rs = word_string(r);
        if (rs && !strcmp(rs, "SYMBOL")) {
            if (dry)
                return 0;
            symbol_field(r);
        }
        Word g;
        if (scanned_from != NO_WORD && r >= scanned_from && (found == NO_WORD || r <= found)) {
            g = found;
        } else {
            g = first_group_from(r);
            scanned_from = r;
            found = g;
        }
        if (g == NO_WORD)
            continue;
        int result = instruction_test(g, dry);
        if (result >= 0)
            return result;
    }
    return -1;
}

// One group among the words of a field: 0 or 1 when it decides the field,
// -1 to go on with the next group.
int field_group(Word g, bool dry)
{
    Word e = word_child(g);
    if (e == NO_WORD)
        return -1;
    if (word_is_group(e))
        return 1;
    const char *es = word_string(e);
    if (!strcmp(es, "\\fldrslt"))
        return 0;
    if (strcmp(es, "\\*") != 0)
        return -1;
    return instructions(e, dry);
}

// A \field handled with result 0 lets the walk go on, and the next \field
// of the same group looks again at the same groups.  So that many \field
// words before the same groups do not make the work grow with their
// product, the groups after the first \field of a group are listed once,
// each marked with whether it can write anything or decide the field; the
// others are passed over.  One list per walk depth; a list belongs to one
// group of one tree, and to the EndNote state it was made under.
struct FieldGroups {
    uint32_t tree = 0;
    int endnote = 0;
    Word from = NO_WORD;  // the \field word the list starts after
    Word last = NO_WORD;  // the last word of the group
    std::vector<Word> groups;
    std::vector<uint32_t> next_live;  // first group at or after i that can act
};
std::vector<FieldGroups> &field_lists = *new std::vector<FieldGroups>;

size_t first_group_after(const FieldGroups &l, Word w)
{
    return static_cast<size_t>(std::upper_bound(l.groups.begin(), l.groups.end(), w) -
                               l.groups.begin());
}

// Whether w is a word of the listed group, after the list's start.
bool covers(const FieldGroups &l, Word w)
{
    if (l.from == NO_WORD || l.tree != word_tree_id() || l.endnote != EndNoteCitations ||
        w < l.from || w > l.last)
        return false;
    size_t i = first_group_after(l, w);
    if (i == 0)
        return true;
    Word before = l.groups[i - 1];
    Word after_it = word_next(before);
    return after_it != NO_WORD && w >= after_it;  // not inside that group
}

void list_groups(FieldGroups &l, Word w)
{
    l.tree = word_tree_id();
    l.endnote = EndNoteCitations;
    l.from = w;
    l.last = w;
    l.groups.clear();
    for (Word g = word_next(w); g != NO_WORD; g = word_next(g)) {
        l.last = g;
        if (word_is_group(g))
            l.groups.push_back(g);
    }
    size_t n = l.groups.size();
    l.next_live.assign(n + 1, static_cast<uint32_t>(n));
    for (size_t i = n; i-- > 0;)
        l.next_live[i] = field_group(l.groups[i], true) >= 0 ? static_cast<uint32_t>(i)
                                                              : l.next_live[i + 1];
}

}  // namespace

int cmd_field(Word w, int, char, int)
{
    CHECK_PARAM_NOT_NULL("libtrovix/convert/fields", w);
    maybeopeniconv();
    size_t depth = walk_depth > 0 ? static_cast<size_t>(walk_depth) : 0;
    if (field_lists.size() <= depth)
        field_lists.resize(depth + 1);
    FieldGroups &l = field_lists[depth];
    if (!covers(l, w))
        list_groups(l, w);
    size_t n = l.groups.size();
    for (size_t i = l.next_live[first_group_after(l, w)]; i < n; i = l.next_live[i + 1]) {
        int result = field_group(l.groups[i], false);
        if (result >= 0)
            return result;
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
    field_lists.clear();
}
