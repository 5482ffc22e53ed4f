// Footnotes and endnotes, annotations and hidden text, for a personality
// with block tags and the tags of these.  A note leaves the running text:
// a reference mark stands in its place, and its content, converted with a
// block flow of its own, is written after the body.
#ifndef TROVIX_CONVERT_NOTES_H
#define TROVIX_CONVERT_NOTES_H

#include <deque>
#include <string>
#include <vector>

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
    // Words the walk leaves out: the writer's own mark at the start of a
    // note, which the note's mark replaces, and the tabs that follow it;
    // and the word whose leading spaces it leaves out, the note's first.
    static constexpr int max_skipped = 4;
    Word skip[max_skipped] = {};
    int skipped = 0;
    Word trim_word = NO_WORD;
    // The author of the annotation to come ({\*\atnauthor Name}).
    std::string author;
};

struct Conversion;

void notes_start(Conversion &c);
// How many bytes at the end of a text word are the writer's own mark of
// the note that follows it: the note writes its reference instead.
size_t notes_mark_before(Conversion &c, Word w, const char *s, size_t len);
// The end of a group at this walk depth: a note held by it is complete.
void notes_group_end(Conversion &c, int depth);
// After the body: the notes, footnotes first.
void notes_write(Conversion &c);

}  // namespace trovix

#endif
