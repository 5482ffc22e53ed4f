// Footnotes and endnotes, annotations and hidden text.  A note's group
// ({\footnote ...} as Word writes it, {\*\footnote ...} as LibreOffice
// does, with \ftnalt for an endnote) is converted into a buffer of its own;
// its reference mark stays in the running text, and the notes follow the
// body, footnotes first.  An annotation becomes a comment in place.
#include "notes.h"

#include <cctype>
#include <cstring>

#include "internal.h"
#include "rtf/runs.h"

namespace trovix {

namespace {

using P = Personality;

std::string text(Conversion &c, TagField f, std::initializer_list<std::string_view> args)
{
    std::string s;
    write_block_tag_into(s, c.p, c.diag, f, args);
    return s;
}

void put(Conversion &c, TagField f, std::initializer_list<std::string_view> args)
{
    std::string s = text(c, f, args);
    c.out.write(s.data(), s.size());
}

bool is_control(const char *s, const char *name)
{
    return s && s[0] == '\\' && s[1] == name[0] && strcmp(s + 1, name) == 0;
}

// Endnotes are numbered i, ii, iii as Word and LibreOffice number them,
// apart from the footnotes' 1, 2, 3.
std::string roman(int n)
{
    static const struct {
        int value;
        const char *digits;
    } parts[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"},
                 {50, "l"},   {40, "xl"},  {10, "x"},  {9, "ix"},   {5, "v"},   {4, "iv"}, {1, "i"}};
    if (n <= 0 || n >= 4000)
        return std::to_string(n);
    std::string s;
    for (const auto &p : parts)
        for (; n >= p.value; n -= p.value)
            s += p.digits;
    return s;
}

// The words of the note's group that come before its first text: its
// kind (\ftnalt) and whether it numbers its mark itself (\chftn).  Where
// no \chftn comes first and a short text stands before the note's first
// \pard, that text is the writer's own mark (LibreOffice writes
// {\*\footnote\ftnalt $\pard...} for a note marked "$").
struct Opening {
    bool endnote = false;
    Word own_mark = NO_WORD;
};

Opening opening(Conversion &c, Word footnote)
{
    Opening o;
    for (Word w = c.tree.next(footnote); w != NO_WORD; w = c.tree.next(w)) {
        const char *s = c.tree.string(w);
        if (s == nullptr)
            break;  // a group: the note's content
        if (s[0] != '\\') {
            Word after = c.tree.next(w);
            if (c.tree.length(w) <= 8 && strpbrk(s, " \t\r\n") == nullptr && after != NO_WORD &&
                is_control(c.tree.string(after), "pard"))
                o.own_mark = w;
            break;
        }
        if (is_control(s, "ftnalt"))
            o.endnote = true;
        else if (is_control(s, "chftn") || is_control(s, "pard"))
            break;
    }
    return o;
}

// What stands before the note's first text: tabs (LibreOffice separates
// the mark from the text with one), which go, and the first text word,
// whose leading spaces go (Word writes " This is a footnote.").  Whether
// the text has begun.
bool leading(Conversion &c, Word first, NoteState &n, int depth = 0)
{
    for (Word w = first; w != NO_WORD; w = c.tree.next(w)) {
        const char *s = c.tree.string(w);
        if (s == nullptr) {
            Word inner = c.tree.child(w);
            const char *head = inner != NO_WORD ? c.tree.string(inner) : nullptr;
            if (head && strcmp(head, "\\*") == 0)
                continue;  // a destination: no text of the note
            if (depth >= 8 || leading(c, inner, n, depth + 1))
                return true;
            continue;
        }
        if (s[0] != '\\') {
            n.trim_word = w;
            return true;
        }
        if (is_control(s, "tab")) {
            if (n.skipped < NoteState::max_skipped)
                n.skip[n.skipped++] = w;
            continue;
        }
        char k = s[1];
        bool character = k == '\'' || k == '\\' || k == '{' || k == '}' || k == '~' ||
                         (k == 'u' && (isdigit(static_cast<unsigned char>(s[2])) || s[2] == '-'));
        if (character || is_control(s, "par") || is_control(s, "line"))
            return true;
    }
    return false;
}

// The printable text of a group and the groups in it, leaving out the
// destinations inside it ({\*\atnref 0}); paragraph ends and tabs as
// spaces.
void group_text(Conversion &c, Word first, std::string &out, int depth = 0)
{
    for (Word w = first; w != NO_WORD; w = c.tree.next(w)) {
        const char *s = c.tree.string(w);
        if (s == nullptr) {
            Word inner = c.tree.child(w);
            const char *head = inner != NO_WORD ? c.tree.string(inner) : nullptr;
            if (depth < 100 && !(head && strcmp(head, "\\*") == 0))
                group_text(c, inner, out, depth + 1);
        } else if (s[0] != '\\') {
            out += s;
        } else if (is_unicode_run(s, strlen(s))) {
            for_each_unicode(s, strlen(s), [&](const UnicodeChar &u) {
                if (u.fallback[0] != '\\')
                    out.append(u.fallback, u.fallback_len);  // a fallback byte is text here
            });
        } else if (is_control(s, "par") || is_control(s, "line") || is_control(s, "tab")) {
            out += ' ';
        }
    }
}

std::string trimmed(const std::string &s)
{
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

void write_notes(Conversion &c, bool endnotes)
{
    bool any = false;
    for (const Note &n : c.notes.notes)
        any = any || n.endnote == endnotes;
    if (!any)
        return;
    put(c, endnotes ? &P::endnotes_begin : &P::notes_begin, {});
    for (const Note &n : c.notes.notes) {
        if (n.endnote != endnotes)
            continue;
        std::string number = std::to_string(n.number);
        put(c, endnotes ? &P::endnote_begin : &P::note_begin, {number, n.mark});
        c.out.write(n.content.data(), n.content.size());
        put(c, endnotes ? &P::endnote_end : &P::note_end, {number, n.mark});
    }
    put(c, endnotes ? &P::endnotes_end : &P::notes_end, {});
}

}  // namespace

size_t notes_mark_before(Conversion &c, Word w, const char *s, size_t len)
{
    Word first = c.tree.first_of_group_after(w);
    const char *head = first != NO_WORD ? c.tree.string(first) : nullptr;
    if (head && head[0] == '\\' && head[1] == '*' && head[2] == 0) {
        first = c.tree.next(first);
        head = first != NO_WORD ? c.tree.string(first) : nullptr;
    }
    if (!is_control(head, "footnote"))
        return 0;
    Opening o = opening(c, first);
    if (o.own_mark == NO_WORD)
        return 0;
    size_t n = c.tree.length(o.own_mark);
    return n <= len && memcmp(s + len - n, c.tree.string(o.own_mark), n) == 0 ? n : 0;
}

void notes_start(Conversion &c)
{
    NoteState &n = c.notes;
    const Personality &p = c.p;
    bool blocks = c.blocks.on;
    n.on = blocks && (p.note_reference || p.endnote_reference);
    n.annotations = blocks && (p.annotation_begin || p.annotation_end);
    n.hidden_omit = blocks && p.hidden_text && strcmp(p.hidden_text, "omit") == 0;
    n.hidden = blocks && (p.hidden_begin || p.hidden_end || n.hidden_omit);
}

Next cmd_footnote(Conversion &c, const Invocation &w)
{
    NoteState &n = c.notes;
    Opening o = opening(c, w.word);
    Note note;
    note.endnote = o.endnote;
    note.number = o.endnote ? ++n.endnotes : ++n.footnotes;
    n.skipped = 0;
    n.trim_word = NO_WORD;
    if (o.own_mark != NO_WORD) {
        translate_text(c, c.tree.string(o.own_mark), note.mark);
        n.skip[n.skipped++] = o.own_mark;
    }
    leading(c, c.tree.next(o.own_mark != NO_WORD ? o.own_mark : w.word), n);
    if (note.mark.empty())
        note.mark = o.endnote ? roman(note.number) : std::to_string(note.number);
    std::string number = std::to_string(note.number);
    std::string reference =
        text(c, o.endnote ? &P::endnote_reference : &P::note_reference, {number, note.mark});
    std::string mark = text(c, o.endnote ? &P::endnote_mark : &P::note_mark, {number, note.mark});
    n.notes.push_back(std::move(note));
    OpenNote open;
    open.depth = c.walk.depth;
    open.index = n.notes.size() - 1;
    // A note's own mark is its number, written by the note's mark tag.
    open.mark_seen = o.own_mark != NO_WORD;
    n.open.push_back(std::move(open));
    OpenNote &now = n.open.back();
    blocks_note_begin(c, reference, mark, &n.notes[now.index].content, now.around);
    return Next::Go;
}

// The note's number: the reference mark in the running text (written by
// the note itself, so nothing here), the note's own mark at its start
// (written by its mark tag), or its number again later in the note.
Next cmd_chftn(Conversion &c, const Invocation &)
{
    NoteState &n = c.notes;
    if (n.open.empty())
        return Next::Go;
    OpenNote &open = n.open.back();
    if (!open.mark_seen) {
        open.mark_seen = true;
        return Next::Go;
    }
    const Note &note = n.notes[open.index];
    starting_text(c);
    write_atom(c, note.mark.data(), note.mark.size());
    return Next::Go;
}

void notes_group_end(Conversion &c, int depth)
{
    // Every note the group holds ends with it: a second \footnote in the
    // same group opened a note inside the first.
    NoteState &n = c.notes;
    while (!n.open.empty() && n.open.back().depth == depth) {
        blocks_note_end(c, n.open.back().around);
        n.open.pop_back();
    }
}

void notes_write(Conversion &c)
{
    if (c.notes.notes.empty())
        return;
    starting_body(c);
    write_notes(c, false);
    write_notes(c, true);
}

Next cmd_atnauthor(Conversion &c, const Invocation &w)
{
    std::string author;
    group_text(c, c.tree.next(w.word), author);
    c.notes.author = trimmed(author);
    return Next::SkipGroup;
}

// The annotation's text as a comment where it stands (nothing where the
// personality writes no comments).
Next cmd_annotation(Conversion &c, const Invocation &w)
{
    std::string content;
    group_text(c, c.tree.next(w.word), content);
    std::string author, said;
    translate_text(c, c.notes.author.c_str(), author);
    translate_text(c, trimmed(content).c_str(), said);
    flush_iconv_input(c);
    starting_body(c);
    begin_comment(c);
    put(c, &P::annotation_begin, {author});
    c.out.write(said.data(), said.size());
    put(c, &P::annotation_end, {author});
    end_comment(c);
    c.notes.author.clear();
    return Next::SkipGroup;
}

}  // namespace trovix
