// Writing a personality's tags: a bare '%' in a tag is a placeholder for the
// next argument, a backslash before '%' makes it a literal '%'.  An absent
// tag writes nothing.
#ifndef TROVIX_OUTPUT_TAGS_H
#define TROVIX_OUTPUT_TAGS_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/alloc.h"
#include "base/diag.h"
#include "base/sink.h"
#include "personality/personality.h"

namespace trovix {

// Writes `tag` with `n` arguments in place of its placeholders.  Returns -1
// when the tag has more placeholders than arguments (the rest of the tag is
// still written), else 0.
int safe_printf(Sink &out, int n, const char *tag, const char *const *args);

// Writes tag `f` of the personality; a placeholder mismatch is reported
// with the tag's name ("Tag name \"%s\" do not take so many arguments",
// without a newline).
void write_tag(Sink &out, const Personality &p, const Diag &diag, TagField f, int n = 0,
               const char *const *args = nullptr);

// How many placeholders a tag has (0 for an absent one).
int placeholders(const char *tag);

// The tags of a conversion that have no escaped '%' and at most one
// placeholder, with their lengths and the placeholder's place, found by
// their text's address: most of a document's tags are the same few written
// again and again, which then cost a copy or two.
class PlainTags {
public:
    struct Shape {
        long len = -1;   // -1: an escaped '%' or more placeholders than one
        long hole = -1;  // where the placeholder is, or -1
    };
    const Shape &shape(const char *tag)
    {
        Slot &s = slots_[(reinterpret_cast<uintptr_t>(tag) >> 3) % 64];
        if (s.tag != tag) {
            s.tag = tag;
            s.shape = shape_of(tag);
        }
        return s.shape;
    }

private:
    static Shape shape_of(const char *tag)
    {
        Shape s;
        if (strstr(tag, "\\%") != nullptr)
            return s;  // a backslash escapes only a '%' (LaTeX tags hold many)
        const char *hole = strchr(tag, '%');
        if (hole != nullptr && strchr(hole + 1, '%') != nullptr)
            return s;
        s.len = static_cast<long>(strlen(tag));
        s.hole = hole ? hole - tag : -1;
        return s;
    }
    struct Slot {
        const char *tag = nullptr;
        Shape shape;
    };
    Slot slots_[64];
};

// A tag of the block layer, appended to a text: there `%1` to `%9` stand
// for the argument of that position, and a bare '%' for the next one.
void write_block_tag_into(std::string &out, const Personality &p, const Diag &diag, TagField f,
                          std::initializer_list<std::string_view> args = {});

// The tag with its escapes undone and the integer in place of its first
// placeholder (later ones are dropped); false for an absent tag.  The
// figure counts a buffer of the tag's length plus 13.
bool assemble_string(const char *tag, int value, Allocations &alloc, std::string &out);
// The same into a buffer with room for the tag's length plus 12; returns
// the length.
size_t assemble_into(const char *tag, int value, char *out);
// The same with `n` integers for the first `n` placeholders, into a buffer
// with room for the tag's length plus 12 for each integer, plus 1.
size_t assemble_into(const char *tag, const int *values, int n, char *out);

// Exactly one tag that opens (closes) text of the size in points: the
// size's own tag, fontsize_begin with the size, or the nearest standard
// size the personality has.  A personality without any of them is a fatal
// error.
void begin_std_fontsize(Sink &out, const Personality &p, const Diag &diag, int size);
void end_std_fontsize(Sink &out, const Personality &p, const Diag &diag, int size);

}  // namespace trovix

#endif
