// Character attributes: one frame of open attributes per RTF group.  Opening
// an attribute writes its begin tag at once and closing it its end tag, so
// the tags in the output nest like the groups.
#ifndef TROVIX_ATTR_H
#define TROVIX_ATTR_H

#include <vector>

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
};

// A frame holds at most this many attributes.
constexpr int MAX_ATTRS = 10000;

// Kinds from 0 to this bound are indexed in each frame (all of the above).
constexpr int ATTR_INDEXED_KINDS = 32;

struct AttrEntry {
    int kind;
    char *param;     // owned by the frame, or nullptr
    int below = -1;  // the next entry of the same kind further down, or -1
};

// One frame.  It grows with its content, so entering and leaving a group
// costs nothing when the group opens no attribute.  The topmost entry of
// each kind is kept at hand, so that asking whether a kind is open, or for
// its parameter, does not walk a frame of thousands of entries.  Entries
// change only through the functions of attr.cpp, which keep the links.
struct AttrStack {
    std::vector<AttrEntry> entries;
    int top_of_kind[ATTR_INDEXED_KINDS];
    AttrStack() { forget_kinds(); }
    void forget_kinds()
    {
        for (int &t : top_of_kind)
            t = -1;
    }
    int top() const { return static_cast<int>(entries.size()) - 1; }
};

// Operations on the current frame.
void attrstack_push();
void attrstack_drop();
void attr_push(int kind, const char *param);
int attr_pop(int kind);
int attr_find_pop(int kind);
int attr_read();
const char *attr_get_param(int kind);
void attr_pop_all();
void attr_pop_dump();
void attr_drop_all();
void attrstack_express_all();
void attr_express_begin(int kind, const char *param);
void attr_express_end(int kind, const char *param);

// Operations on a given frame.
void attrstack_copy_all(AttrStack *src, AttrStack *dest);
void attrstack_unexpress_all(AttrStack *stack);
void attr_push_gen(AttrStack *stack, int kind, char *param);
void attr_pop_gen(AttrStack *stack, int *kind, char **param);
int attr_find(AttrStack *stack, int kind);

// Number of frames (for tests), and dropping every frame (between inputs).
int attrstack_depth();
void attr_reset();

// Hooks of the conversion, called before every attribute push.
void starting_body();
void starting_text();

#endif
