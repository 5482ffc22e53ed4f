// Footnotes and endnotes, annotations and hidden text.  A note's group
// ({\footnote ...} as Word writes it, {\*\footnote ...} as LibreOffice
// does, with \ftnalt for an endnote) is converted into a buffer of its own;
// its reference mark stays in the running text, and the notes follow the
// body, footnotes first.  An annotation becomes a comment in place.
#include "notes.h"

#include <cctype>
#include <cerrno>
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

// (Inline: asked after every text word that a group follows.)
__attribute__((always_inline)) inline bool is_control(const char *s, const char *name)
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
// {\*\footnote\ftnalt $\pard...} for a note marked "$"); so are up to
// four characters given as \uN, each with its fallback or none
// ({\*\footnote \u8224\'86\pard...} for one marked with a dagger).
struct Opening {
    bool endnote = false;
    Word own_mark = NO_WORD;
    Word mark_last = NO_WORD;  // the last word of a mark of characters
    int params[4] = {};        // their \uN numbers, as written
    int count = 0;
};

// The unit of a word \uN (0 to 65535), or -1; *param its number.
int unicode_unit(const char *s, size_t len, int *param = nullptr)
{
    if (len < 3 || s[0] != '\\' || s[1] != 'u')
        return -1;
    size_t i = s[2] == '-' ? 3 : 2;
    if (i == len || len - i > 6)
        return -1;
    long v = 0;
    for (; i < len; i++) {
        if (static_cast<unsigned>(s[i] - '0') >= 10)
            return -1;
        v = v * 10 + (s[i] - '0');
    }
    if (s[2] == '-')
        v = -v;
    if (v < -32768 || v > 65535)
        return -1;
    if (param)
        *param = static_cast<int>(v);
    return static_cast<int>(v < 0 ? v + 65536 : v);
}

// A \uN character's fallback, as the reader keeps it in a note: an
// escaped byte or a byte of text.
bool fallback_word(const char *s, size_t len)
{
    return (len == 4 && s[0] == '\\' && s[1] == '\'') ||
           (len == 1 && s[0] != ' ' && s[0] != '\t' && s[0] != '\\');
}

// The characters from w on up to the note's \pard, when they are all a
// mark may be and the personality writes each of them.
bool character_mark(Conversion &c, Word w, Opening &o)
{
    for (; w != NO_WORD; w = c.tree.next(w)) {
        const char *s = c.tree.string(w);
        if (s == nullptr)
            return false;
        if (is_control(s, "pard"))
            return o.count > 0;
        int param;
        if (unicode_unit(s, c.tree.length(w), &param) < 0 || o.count == 4 ||
            !unicode_char_written(c, param))
            return false;
        if (o.count == 0)
            o.own_mark = w;
        o.params[o.count++] = param;
        o.mark_last = w;
        Word f = c.tree.next(w);
        const char *fs = f != NO_WORD ? c.tree.string(f) : nullptr;
        if (fs && fallback_word(fs, c.tree.length(f)))
            o.mark_last = w = f;
    }
    return false;
}

// \footnote, with a parameter or without: a note of its own.
bool is_footnote(const char *s)
{
    return s[0] == '\\' && strncmp(s + 1, "footnote", 8) == 0 &&
           (s[9] == 0 || s[9] == '-' || isdigit(static_cast<unsigned char>(s[9])));
}

Opening opening(Conversion &c, Word footnote)
{
    Opening o;
    for (Word w = c.tree.next(footnote); w != NO_WORD; w = c.tree.next(w)) {
        const char *s = c.tree.string(w);
        if (s == nullptr)
            break;  // a group: the note's content
        if (s[0] == '\\' && s[1] == 'u' && unicode_unit(s, c.tree.length(w)) >= 0) {
            Opening m = o;
            if (character_mark(c, w, m))
                return m;
            continue;
        }
        if (s[0] != '\\') {
            Word after = c.tree.next(w);
            if (c.tree.length(w) <= 8 && strpbrk(s, " \t\r\n") == nullptr && after != NO_WORD &&
                is_control(c.tree.string(after), "pard"))
                o.own_mark = w;
            break;
        }
        if (is_control(s, "ftnalt"))
            o.endnote = true;
        else if (is_control(s, "chftn") || is_control(s, "pard") || is_footnote(s))
            break;  // (a \footnote after it opens a note of its own, inside this one)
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
        if (is_footnote(s))
            return false;  // the text after it is the inner note's (which looks for itself)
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

// The notes put aside, as write_notes writes those held.
void write_spilled(Conversion &c, bool endnotes)
{
    Spill &s = c.notes.spilled[endnotes];
    if (s.records() == 0)
        return;
    std::string number, mark, content;
    bool read = s.rewind();
    for (size_t i = 0; read && i < s.records(); i++) {
        read = s.next_part(number) && s.next_part(mark) && s.next_part(content);
        if (read) {
            put(c, endnotes ? &P::endnote_begin : &P::note_begin, {number, mark});
            c.out.write(content.data(), content.size());
            put(c, endnotes ? &P::endnote_end : &P::note_end, {number, mark});
        }
    }
    if (!read)
        c.diag.printf("trovix: cannot read back the output put aside in a temporary file: %s\n",
                      strerror(errno));
}

void write_notes(Conversion &c, bool endnotes)
{
    bool any = c.notes.spilled[endnotes].records() > 0;
    for (const Note &n : c.notes.notes)
        any = any || n.endnote == endnotes;
    if (!any)
        return;
    put(c, endnotes ? &P::endnotes_begin : &P::notes_begin, {});
    write_spilled(c, endnotes);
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

// The \footnote word that a group's first word `first` is, or that
// follows it after \*; NO_WORD when the group holds no note.
__attribute__((always_inline)) inline Word footnote_word(Conversion &c, Word first)
{
    const char *head = first != NO_WORD ? c.tree.string(first) : nullptr;
    if (head && head[0] == '\\' && head[1] == '*' && head[2] == 0) {
        first = c.tree.next(first);
        head = first != NO_WORD ? c.tree.string(first) : nullptr;
    }
    return is_control(head, "footnote") ? first : NO_WORD;
}

}  // namespace

size_t notes_mark_before(Conversion &c, Word first, const char *s, size_t len)
{
    first = footnote_word(c, first);
    if (first == NO_WORD)
        return 0;
    Opening o = opening(c, first);
    if (o.own_mark == NO_WORD || o.count > 0)
        return 0;
    size_t n = c.tree.length(o.own_mark);
    return n <= len && memcmp(s + len - n, c.tree.string(o.own_mark), n) == 0 ? n : 0;
}

void notes_mark_ahead(Conversion &c, Word w, bool lone)
{
    NoteState &n = c.notes;
    n.mark_checked = w;
    // A mark has at most eight words (four characters and their
    // fallbacks): the group must come within them.
    bool after_unit = lone;  // a lone \uN: its fallback may follow
    Word at = w;
    for (int words = 1;; words++) {
        size_t len;
        const char *s = c.tree.text_after(at, &len);
        if (s != nullptr) {
            at++;
        } else {
            at = c.tree.next(at);
            if (at == NO_WORD || (s = c.tree.string(at)) == nullptr)
                break;  // the chain's end, or a group
            len = c.tree.length(at);
        }
        if (words > 8)
            return;
        if (s[0] != '\\') {
            if (!after_unit || !fallback_word(s, len))
                return;
            after_unit = false;
        } else {
            bool one = unicode_unit(s, len) >= 0;
            if (!one && !(after_unit && fallback_word(s, len)) &&
                !(s[1] == 'u' && is_unicode_run(s, len)))
                return;
            after_unit = one;
        }
    }
    const Word group = at;
    if (group == NO_WORD)
        return;
    Word first = footnote_word(c, c.tree.child(group));
    if (first == NO_WORD)
        return;
    Opening o = opening(c, first);
    if (o.count == 0)
        return;
    // The units from w to the group: their count and the last four.
    long total = 0;
    int last[4] = {};
    for (Word v = w; v != group; v = c.tree.next(v)) {
        const char *s = c.tree.string(v);
        size_t len = c.tree.length(v);
        if (int u = unicode_unit(s, len); u >= 0)
            last[total++ % 4] = u;
        else if (s[0] == '\\' && s[1] == 'u')
            for_each_unicode(s, len, [&](const UnicodeChar &ch) {
                last[total++ % 4] = (ch.param + 65536) % 65536;
            });
    }
    if (total < o.count)
        return;
    for (int i = 0; i < o.count; i++)
        if (last[(total - o.count + i) % 4] != (o.params[i] + 65536) % 65536)
            return;
    n.mark_pre = static_cast<int>(total - o.count);
    n.mark_drop = o.count;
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
    Word after = w.word;
    if (o.count > 0) {
        // Its characters as the body writes them; its words, in order
        // between the first and the last, are left out.
        for (int i = 0; i < o.count; i++) {
            int u = (o.params[i] + 65536) % 65536;
            int next = i + 1 < o.count ? (o.params[i + 1] + 65536) % 65536 : 0;
            if (u >= 0xD800 && u <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
                int32_t cp = 0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00);
                code_point_into(c, cp, cp, note.mark);
                i++;
            } else if (u >= 0xD800 && u <= 0xDFFF) {
                code_point_into(c, 0xFFFD, 0xFFFD, note.mark);
            } else {
                code_point_into(c, o.params[i], u, note.mark);
            }
        }
        for (Word m = o.own_mark; m != NO_WORD; m = c.tree.next(m)) {
            n.skip[n.skipped++] = m;
            if (m == o.mark_last)
                break;
        }
        after = o.mark_last;
    } else if (o.own_mark != NO_WORD) {
        translate_text(c, c.tree.string(o.own_mark), note.mark);
        n.skip[n.skipped++] = o.own_mark;
        after = o.own_mark;
    }
    leading(c, c.tree.next(after), n);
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

namespace {

// The notes are written after the body: a book with a note on every page
// would hold them all (a quarter of its output).  Once those held pass
// these, and no note is open, they go to a temporary file; where none can
// be written they stay in memory.
constexpr size_t most_notes_held = size_t(4) << 20;
constexpr size_t most_notes = 16384;

void spill(Conversion &c)
{
    NoteState &n = c.notes;
    if (!n.open.empty() || (n.held < most_notes_held && n.notes.size() < most_notes))
        return;
    while (!n.notes.empty()) {
        const Note &note = n.notes.front();
        if (!n.spilled[note.endnote].put({std::to_string(note.number), note.mark, note.content}))
            return;
        n.held -= note.content.size();
        n.notes.pop_front();
    }
}

}  // namespace

void notes_group_end(Conversion &c, int depth)
{
    // Every note the group holds ends with it: a second \footnote in the
    // same group opened a note inside the first.
    NoteState &n = c.notes;
    while (!n.open.empty() && n.open.back().depth == depth) {
        blocks_note_end(c, n.open.back().around);
        n.held += n.notes[n.open.back().index].content.size();
        n.open.pop_back();
    }
    spill(c);
}

void notes_write(Conversion &c)
{
    if (c.notes.notes.empty() && c.notes.spilled[0].records() == 0 &&
        c.notes.spilled[1].records() == 0)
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
