// Character attributes: one frame of open attributes per RTF group.  Opening
// an attribute writes its begin tag at once and closing it its end tag, so
// the tags in the output nest like the groups.
#ifndef TROVIX_CONVERT_ATTR_H
#define TROVIX_CONVERT_ATTR_H

#include <cstdint>
#include <string>
#include <vector>

namespace trovix {

enum AttrKind : unsigned char {
    ATTR_NONE = 0,
    ATTR_BOLD,
    ATTR_ITALIC,
    ATTR_UNDERLINE,
    ATTR_DOUBLE_UL,
    ATTR_WORD_UL,
    ATTR_THICK_UL,
    ATTR_WAVE_UL,
    ATTR_DOT_UL,
    ATTR_DASH_UL,
    ATTR_DOT_DASH_UL,
    ATTR_2DOT_DASH_UL,
    ATTR_FONTSIZE,
    ATTR_UNUSED_13,
    ATTR_FONTFACE,
    ATTR_FOREGROUND,
    ATTR_BACKGROUND,
    ATTR_CAPS,
    ATTR_SMALLCAPS,
    ATTR_SHADOW,
    ATTR_OUTLINE,
    ATTR_EMBOSS,
    ATTR_ENGRAVE,
    ATTR_SUPER,
    ATTR_SUB,
    ATTR_STRIKE,
    ATTR_DBL_STRIKE,
    ATTR_EXPAND,
    ATTR_ENCODING,
    ATTR_LINK,       // a hyperlink; its parameter is the target, to be translated
    ATTR_LINK_SELF,  // the same, whose text is its target
    ATTR_HIDDEN,
    ATTR_KIND_COUNT
};
static_assert(ATTR_KIND_COUNT <= 64, "a frame's kinds are the bits of a word");

// A frame holds at most this many attributes.
constexpr int MAX_ATTRS = 10000;

// An entry's parameter is kept in its frame's text, from `at` to its NUL;
// `end` is where the next entry's begins.
struct AttrEntry {
    int kind;
    bool has_param;
    int below = -1;  // the next entry of the same kind further down, or -1
    size_t at = 0;
    size_t end = 0;
};

// One frame.  The topmost entry of each kind is kept at hand, so that asking
// whether a kind is open, or for its parameter, does not walk a frame of
// thousands of entries.  The parameters follow one another in one string,
// so that opening an attribute allocates nothing once the frame has held as
// much; a parameter stays readable after its entry is taken off, until the
// next push.
struct AttrStack {
    std::vector<AttrEntry> entries;
    std::string text;
    int top_of_kind[ATTR_KIND_COUNT];
    uint64_t kinds = 0;  // a bit for each kind with an entry here
    AttrStack() { forget_kinds(); }
    void forget_kinds()
    {
        for (int &t : top_of_kind)
            t = -1;
        kinds = 0;
    }
    int top() const { return static_cast<int>(entries.size()) - 1; }
};

// The frames from the bottom one to the current one.  Dropped frames keep
// their storage for the next group, so a walk of many groups allocates
// nothing.
struct AttrFrames {
    std::vector<AttrStack> frames;
    size_t count = 0;
    // The frames below this one are not written: those of the text around
    // a note, while the note is converted.
    size_t base = 0;
    AttrStack temp;
    // While a block is written, the entries it wrote, in order, as
    // positions (frame << 32 | entry): those a later entry of their kind
    // in any frame hides are held back (attrs_express_all_frames), those
    // opened meanwhile are added.
    std::vector<uint64_t> shown;
    // Kinds whose entry below one taken off may show again: written
    // before the block's next text.
    uint64_t unrevealed = 0;
    bool holding = false;  // the block held entries back
};

struct Conversion;

// Operations on the current frame.
void attrstack_push(Conversion &c);
void attrstack_drop(Conversion &c);
void attr_push(Conversion &c, int kind, const char *param);
int attr_pop(Conversion &c, int kind);
int attr_find_pop(Conversion &c, int kind);
int attr_read(Conversion &c);
// The parameter of the topmost attribute of the kind, or nullptr.
const char *attr_get_param(Conversion &c, int kind);
// Whether an attribute of the kind is open in any frame.
bool attr_open_in_any_frame(const Conversion &c, int kind);
void attr_pop_all(Conversion &c);
void attr_pop_dump(Conversion &c);
void attr_drop_all(Conversion &c);
void attrstack_express_all(Conversion &c);
// The block layer: the open attributes of every frame written (bottom
// first), but those a later one of their kind hides, or closed (top first).
void attrs_express_all_frames(Conversion &c);
void attrs_unexpress_all_frames(Conversion &c);
// Writes what shows again since entries were taken off (see `unrevealed`).
void attrs_reveal(Conversion &c);

}  // namespace trovix

#endif
