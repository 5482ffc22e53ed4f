// Footnotes and endnotes, annotations and hidden text, for a personality
// with block tags and the tags of these.  A note leaves the running text:
// a reference mark stands in its place, and its content, converted with a
// block flow of its own, is written after the body.
#ifndef TROVIX_CONVERT_NOTES_H
#define TROVIX_CONVERT_NOTES_H

#include <deque>
#include <string>
#include <vector>

#include "base/spill.h"
#include "blocks.h"
#include "rtf/tree.h"

namespace trovix {

struct Note {
    bool endnote = false;
    int number = 0;
    std::string mark;     // as written: the number, or the writer's own mark
    std::string content;  // the converted note
};

// A note being converted: the group that holds it, and the flow of the
// text around it.
struct OpenNote {
    int depth = 0;
    size_t index = 0;  // in NoteState::notes
    bool mark_seen = false;  // its first \chftn, its own mark, is written already
    SavedFlow around;
};

struct NoteState {
    bool on = false;           // notes
    bool annotations = false;  // annotations as comments
    bool hidden = false;       // \v marked or left out
    bool hidden_omit = false;  // left out
    int footnotes = 0, endnotes = 0;
    // A deque: a note inside a note adds one while the outer one's content
    // is being written to.
    std::deque<Note> notes;
    std::vector<OpenNote> open;
    // The notes that came before those in `notes`, footnotes and endnotes,
    // put aside once the notes held passed a few megabytes; and the bytes
    // of content of the notes held, once each note is complete.
    Spill spilled[2];
    size_t held = 0;
    // Words the walk leaves out: the writer's own mark at the start of a
    // note (a text, or up to four characters as \uN and their fallbacks),
    // which the note's mark replaces, and the tabs that follow it; and the
    // word whose leading spaces it leaves out, the note's first.
    static constexpr int max_skipped = 12;
    Word skip[max_skipped] = {};
    int skipped = 0;
    Word trim_word = NO_WORD;
    // A mark of characters in the running text right before its note,
    // which the note's reference replaces: of the \uN characters from the
    // word looked at last, `mark_pre` are written, the `mark_drop` after
    // them left out with their fallbacks.
    Word mark_checked = NO_WORD;
    int mark_pre = 0, mark_drop = 0;
    // The author of the annotation to come ({\*\atnauthor Name}).
    std::string author;
};

struct Conversion;

void notes_start(Conversion &c);
// How many bytes at the end of a text word are the writer's own mark of
// the note that follows it: the note writes its reference instead.
// `first`: the first word of the group right after the text
// (WordTree::first_of_group_after, asked first since most texts are
// followed by none).
size_t notes_mark_before(Conversion &c, Word first, const char *s, size_t len);
// Whether the group whose first word is `first` may be a note (begins with
// \* or \footnote), for the walk to ask before notes_mark_before().
inline bool notes_may_open(const WordTree &t, Word first)
{
    const char *s = t.string(first);
    return s != nullptr && s[0] == '\\' && (s[1] == '*' || s[1] == 'f');
}
// Called at a word \uN (`lone`) or a run of them `w`, before its first
// character: whether its characters, with the ones right after it, end in
// the own mark of the note that follows them (mark_pre and mark_drop say).
void notes_mark_ahead(Conversion &c, Word w, bool lone);
// Whether the words right after w may go on with a mark, so that
// notes_mark_ahead() must look: not when text follows (the common case,
// looked at here), but for a lone \uN's fallback; nor when text follows
// the control word after w, but for a fallback.
inline bool notes_mark_may_follow(const WordTree &t, Word w, bool lone)
{
    auto fallback = [](const char *s, size_t len) { return len == 1 && s[0] != ' ' && s[0] != '\t'; };
    size_t len;
    const char *s = t.text_after(w, &len);
    if (s == nullptr)
        return true;
    if (s[0] != '\\')
        return lone && fallback(s, len);
    s = t.text_after(w + 1, &len);
    return s == nullptr || s[0] == '\\' || fallback(s, len);
}
// For each \uN character while a mark waits: whether it is the mark's,
// left out.
inline bool notes_drop_unit(NoteState &n)
{
    if (n.mark_pre > 0) {
        n.mark_pre--;
        return false;
    }
    if (n.mark_drop == 0)
        return false;
    n.mark_drop--;
    return true;
}
// The end of a group at this walk depth: a note held by it is complete.
void notes_group_end(Conversion &c, int depth);
// After the body: the notes, footnotes first.
void notes_write(Conversion &c);

}  // namespace trovix

#endif
