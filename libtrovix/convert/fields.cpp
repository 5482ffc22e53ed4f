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

#include "internal.h"

namespace trovix {

namespace {

using P = Personality;

bool is(const WordTree &t, Word w, const char *s)
{
    const char *ws = w != NO_WORD ? t.string(w) : nullptr;
    return ws && !strcmp(ws, s);
}

// Whether a group shows anything: text, escaped or Unicode characters, or
// a picture.  Read only as far as the first such word.
bool shows_text(const WordTree &t, Word group)
{
    TreeWalk walk(t, t.child(group));
    for (;;) {
        switch (walk.next()) {
        case TreeWalk::Group:
            walk.enter();
            break;
        case TreeWalk::Exit:
            break;
        case TreeWalk::End:
            return false;
        case TreeWalk::Text: {
            const char *s = walk.text();
            if (s[0] != '\\') {
                if (s[strspn(s, " ")] != 0)
                    return true;
            } else if (s[1] == '\'' || !strcmp(s, "\\pict") ||
                       (names_unicode(s) && s[2] != 'c')) {
                return true;
            }
            break;
        }
        }
    }
}

// The first group after w, past the field's flags between (\flddirty and
// the like) and spaces, but no further.
Word first_group_after(const WordTree &t, Word w)
{
    for (Word g = t.next(w); g != NO_WORD; g = t.next(g)) {
        if (t.is_group(g))
            return g;
        const char *s = t.string(g);
        if (s[0] != ' ' && strncmp(s, "\\fld", 4) != 0)
            return NO_WORD;
    }
    return NO_WORD;
}

// The fields in an instruction, among its words or one group down (a run
// of the writer's), are walked: their results show, as the text of the
// field around them (GOTOBUTTON's, whose display text holds a PAGEREF
// field).  `depth` is that of the instruction's words.
void walk_fields_in(Conversion &c, Word first, int depth, bool one_more)
{
    const WordTree &t = c.tree;
    for (Word g = first; g != NO_WORD; g = t.next(g)) {
        if (!t.is_group(g))
            continue;
        Word e = t.child(g);
        if (is(t, e, "\\field"))
            walk_chain(c, e, depth + 1);
        else if (one_more && e != NO_WORD && !is(t, e, "\\*") && !is(t, e, "\\fldrslt"))
            walk_fields_in(c, e, depth + 1, false);
    }
}

bool is_space_word(const WordTree &t, Word w)
{
    const char *s = t.string(w);
    return s && s[0] == ' ' && s[1] == 0;
}

Word skip_spaces(const WordTree &t, Word w)
{
    while (w != NO_WORD && is_space_word(t, w))
        w = t.next(w);
    return w;
}

// The target keeps its own quotation marks; what lies between them is
// document text and goes through the personality's translation.
void write_link_target(Conversion &c, const std::string &target)
{
    size_t n = target.size();
    if (n >= 2 && target[0] == '"' && target[n - 1] == '"') {
        c.out.putc('"');
        print_translated_text(c, target.substr(1, n - 2).c_str());
        c.out.putc('"');
    } else {
        print_translated_text(c, target.c_str());
    }
}

void symbol_field(Conversion &c, Word r)
{
    Word n = skip_spaces(c.tree, c.tree.next(r));
    if (n == NO_WORD)
        return;
    const char *s = c.tree.string(n);
    if (s == nullptr)
        return;
    int code = atoi(s);
    const char *t = c.tr.translate_char("SYMBOL", code);
    if (t) {
        starting_body(c);
        starting_text(c);
        write_atom(c, t, strlen(t));
    } else {
        c.diag.printf("trovix: Error in translation SYMBOL character %d\n", code);
    }
}

// The first group among w and the words after it.
Word first_group_from(const WordTree &t, Word w)
{
    while (w != NO_WORD && !t.is_group(w))
        w = t.next(w);
    return w;
}

// The test of the group that follows a \fldinst.  Returns 0 or 1 when the
// field is decided, -1 to go on with the next \fldinst.  A dry test writes
// and changes nothing; its result only tells whether the field would be
// decided here.
int instruction_test(Conversion &c, Word g, bool dry)
{
    const WordTree &t = c.tree;
    Word f = t.child(g);
    for (;;) {
        if (f == NO_WORD || t.is_group(f))
            return 0;
        const char *fs = t.string(f);
        if (!strcmp(fs, "EN.CITE")) {
            if (!dry)
                c.fields.end_note_citations = 1;
            return 0;
        }
        if (strcmp(fs, "HYPERLINK") != 0 || c.fields.end_note_citations)
            return 0;
        Word after = t.next(f);
        if (after == NO_WORD)
            return -1;
        Word u = skip_spaces(t, after);
        if (u == NO_WORD) {
            f = after;  // only spaces follow: tested again, which ends the field
            continue;
        }
        const char *us = t.string(u);
        if (us == nullptr)
            return 0;  // a group where the target belongs: the result is shown instead
        if (dry)
            return 1;
        std::string target = us;
        if (!allowed_link(c, target))
            return 0;
        starting_body(c);
        starting_text(c);
        tag(c, &P::hyperlink_begin);
        write_link_target(c, target);
        tag(c, &P::hyperlink_end);
        return 1;
    }
}

// The \fldinst words of an instruction group whose first word is e (\*).
// Returns 0 or 1 when one of them decides the field, -1 to go on.  A dry
// run also returns 0 as soon as a SYMBOL instruction would write.
int instructions(Conversion &c, Word e, bool dry)
{
    const WordTree &t = c.tree;
    // The first group at or after `scanned_from` is `found` (NO_WORD: none):
    // the words up to it are searched once for all the \fldinst before it.
    Word scanned_from = NO_WORD;
    Word found = NO_WORD;
    for (Word i = t.next(e); i != NO_WORD; i = t.next(i)) {
        const char *is = t.string(i);
        if (is == nullptr || strcmp(is, "\\fldinst") != 0)
            continue;
        Word r = t.next(i);
        if (r == NO_WORD)
            continue;
        const char *rs = t.string(r);
        if (rs && !strcmp(rs, "SYMBOL")) {
            if (dry)
                return 0;
            symbol_field(c, r);
        }
        Word g;
        if (scanned_from != NO_WORD && r >= scanned_from && (found == NO_WORD || r <= found)) {
            g = found;
        } else {
            g = first_group_from(t, r);
            scanned_from = r;
            found = g;
        }
        if (g == NO_WORD)
            continue;
        int result = instruction_test(c, g, dry);
        if (result >= 0)
            return result;
    }
    return -1;
}

// One group among the words of a field: 0 or 1 when it decides the field,
// -1 to go on with the next group.
int field_group(Conversion &c, Word g, bool dry)
{
    const WordTree &t = c.tree;
    Word e = t.child(g);
    if (e == NO_WORD)
        return -1;
    if (t.is_group(e))
        return 1;
    const char *es = t.string(e);
    if (!strcmp(es, "\\fldrslt"))
        return 0;
    if (strcmp(es, "\\*") != 0)
        return -1;
    return instructions(c, e, dry);
}

// A \field handled with result 0 lets the walk go on, and the next \field
// of the same group looks again at the same groups.  So that many \field
// words before the same groups do not make the work grow with their
// product, the groups after the first \field of a group are listed once,
// each marked with whether it can write anything or decide the field; the
// others are passed over.  One list per walk depth; a list belongs to one
// group, and to the EndNote state it was made under.
size_t first_group_after(const FieldGroups &l, Word w)
{
    return static_cast<size_t>(std::upper_bound(l.groups.begin(), l.groups.end(), w) -
                               l.groups.begin());
}

// Whether w is a word of the listed group, after the list's start.
bool covers(const Conversion &c, const FieldGroups &l, Word w)
{
    if (l.from == NO_WORD || l.endnote != c.fields.end_note_citations || w < l.from || w > l.last)
        return false;
    size_t i = first_group_after(l, w);
    if (i == 0)
        return true;
    Word after_it = c.tree.next(l.groups[i - 1]);
    return after_it != NO_WORD && w >= after_it;  // not inside that group
}

void list_groups(Conversion &c, FieldGroups &l, Word w)
{
    l.endnote = c.fields.end_note_citations;
    l.from = w;
    l.last = w;
    l.scan = w;
    l.groups.clear();
    l.up.clear();
}

// Lists the next group of the chain: false at its end.
bool list_more(Conversion &c, FieldGroups &l)
{
    for (Word g = l.scan != NO_WORD ? c.tree.next(l.scan) : NO_WORD; g != NO_WORD;
         g = c.tree.next(g)) {
        l.last = g;
        if (c.tree.is_group(g)) {
            size_t i = l.groups.size();
            l.groups.push_back(g);
            l.up.push_back(static_cast<uint32_t>(field_group(c, g, true) >= 0 ? i : i + 1));
            l.scan = g;
            return true;
        }
    }
    l.scan = NO_WORD;
    return false;
}

// The first group at or after i that can act, listing as far as it;
// groups.size() when none can.
size_t next_live(Conversion &c, FieldGroups &l, size_t i)
{
    size_t r = i;
    for (;;) {
        if (r == l.groups.size() && !list_more(c, l))
            break;
        if (l.up[r] == r)
            break;
        r = l.up[r];
    }
    // The groups passed on the way cannot act: the next look jumps them.
    while (i < r) {
        size_t n = l.up[i];
        l.up[i] = static_cast<uint32_t>(r);
        i = n;
    }
    return r;
}

void entry_comments(Conversion &c, Word w, const char *label)
{
    if (!c.opt.debug)
        return;
    for (Word g = w; g != NO_WORD; g = c.tree.next(g)) {
        if (!c.tree.is_group(g))
            continue;
        Word first = c.tree.child(g);
        if (first == NO_WORD || c.tree.is_group(first))
            continue;
        begin_comment(c);
        c.out.puts(label);
        comment_text(c, c.tree.string(first));
        c.out.putc(' ');
        end_comment(c);
    }
}

}  // namespace

Word field_instruction(const WordTree &t, Word field)
{
    Word g = first_group_after(t, field);
    Word e = g != NO_WORD ? t.child(g) : NO_WORD;
    return is(t, e, "\\*") && is(t, t.next(e), "\\fldinst") ? g : NO_WORD;
}

bool field_result_shows(const WordTree &t, Word instruction)
{
    Word result = first_group_after(t, instruction);
    if (result != NO_WORD && is(t, t.child(result), "\\fldrslt") && shows_text(t, result))
        return true;
    for (Word g = t.child(instruction); g != NO_WORD; g = t.next(g))
        if (t.is_group(g) && is(t, t.child(g), "\\fldrslt") && shows_text(t, g))
            return true;
    return false;
}

// Whether a link target may be written as a link.  The decision is made on
// the characters that are written, not on the input bytes: translation
// leaves out bytes it cannot map (0x80 to 0xFF, controls), so a scheme
// hidden behind such bytes ("\xffjavascript:") would otherwise reach the
// reader whole.  Of what is written, spaces and DEL do not count, nor the
// quotation marks in front of the target (browsers drop such characters
// around a URL, or pass over them).  Only a relative reference, an anchor
// and the schemes below are links; every other target is converted through
// the field's result.
bool allowed_link(Conversion &c, const std::string &target)
{
    std::string seen;
    for (char ch8 : target) {
        int ch = static_cast<signed char>(ch8);
        if (ch <= 0x20 || ch >= 0x7f || c.tr.translate_char("CP1252", ch) == nullptr)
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

Next cmd_field(Conversion &c, const Invocation &w)
{
    maybeopeniconv(c);
    if (write_equation(c, w.word))
        return Next::SkipGroup;
    Next next;
    if (c.p.link_begin && hyperlink_field(c, w.word, next))
        return next;
    // A field that shows no result of its own shows the fields inside its
    // instruction.
    Word inst = field_instruction(c.tree, w.word);
    if (inst != NO_WORD && !field_result_shows(c.tree, inst))
        walk_fields_in(c, c.tree.child(inst), c.walk.depth + 1, true);
    size_t depth = c.walk.depth > 0 ? static_cast<size_t>(c.walk.depth) : 0;
    std::vector<FieldGroups> &lists = c.fields.lists;
    if (lists.size() <= depth)
        lists.resize(depth + 1);
    FieldGroups &l = lists[depth];
    if (!covers(c, l, w.word))
        list_groups(c, l, w.word);
    for (size_t i = next_live(c, l, first_group_after(l, w.word)); i < l.groups.size();
         i = next_live(c, l, i + 1)) {
        int result = field_group(c, l.groups[i], false);
        if (result >= 0)
            return result == 0 ? Next::Go : Next::SkipGroup;
    }
    return Next::SkipGroup;
}

Next cmd_xe(Conversion &c, const Invocation &w)
{
    entry_comments(c, w.word, "index entry word: ");
    return Next::SkipGroup;
}

Next cmd_tc(Conversion &c, const Invocation &w)
{
    entry_comments(c, w.word, "toc page# entry word: ");
    return Next::SkipGroup;
}

Next cmd_tcn(Conversion &c, const Invocation &w)
{
    entry_comments(c, w.word, "toc no page# entry word: ");
    return Next::SkipGroup;
}

}  // namespace trovix
