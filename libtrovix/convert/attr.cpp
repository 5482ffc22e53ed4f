#include "attr.h"

#include <algorithm>
#include <cstring>

#include "base/text.h"
#include "internal.h"

namespace trovix {

namespace {

bool indexed(int kind)
{
    return kind >= 0 && kind < ATTR_KIND_COUNT;
}

// Kinds of which a later entry in a frame hides an earlier one: a second
// bold inside bold, or a font inside a font, shows as the later one alone.
// (A link is its own anchor; hidden text counts its nesting.)
bool can_hide(int kind)
{
    return indexed(kind) && kind != ATTR_LINK && kind != ATTR_LINK_SELF && kind != ATTR_HIDDEN;
}

AttrStack *current(Conversion &c)
{
    return c.attrs.count ? &c.attrs.frames[c.attrs.count - 1] : nullptr;
}

// `n` is the length of param (when there is one).  The frame's text only
// grows: what lies past the last entry's end is left over, never read.
void push_entry(AttrStack &s, int kind, const char *param, size_t n)
{
    size_t at = s.entries.empty() ? 0 : s.entries.back().end;
    size_t end = at;
    if (param) {
        end = at + n + 1;  // with its NUL
        if (end > s.text.size()) {
            std::string kept(param, n + 1);  // param may lie in the text itself
            s.text.resize(2 * end);
            memcpy(s.text.data() + at, kept.data(), n + 1);
        } else {
            memmove(s.text.data() + at, param, n + 1);
        }
    }
    // Filled in place: an entry put together on the stack and copied in
    // whole is read back before its fields' stores have landed.
    AttrEntry &e = s.entries.emplace_back();
    e.kind = kind;
    e.has_param = param != nullptr;
    e.at = at;
    e.end = end;
    if (indexed(kind)) {
        e.below = s.top_of_kind[kind];
        s.top_of_kind[kind] = static_cast<int>(s.entries.size() - 1);
    }
}

AttrEntry pop_entry(AttrStack &s)
{
    AttrEntry e = s.entries.back();
    s.entries.pop_back();
    if (indexed(e.kind))
        s.top_of_kind[e.kind] = e.below;
    return e;
}

// The index of the topmost entry of the kind, or -1.
int topmost(const AttrStack &s, int kind)
{
    if (indexed(kind))
        return s.top_of_kind[kind];
    for (int i = s.top(); i >= 0; i--)
        if (s.entries[static_cast<size_t>(i)].kind == kind)
            return i;
    return -1;
}

void clear(AttrStack &s)
{
    // Only the kinds of entries still there point anywhere.
    for (const AttrEntry &e : s.entries)
        if (indexed(e.kind))
            s.top_of_kind[e.kind] = -1;
    s.entries.clear();
    s.sparse = false;  // nothing left that a block wrote
}

const char *param_of(const AttrStack &s, const AttrEntry &e)
{
    return e.has_param ? s.text.data() + e.at : nullptr;
}

// The tags of each kind: its begin and end tag, and whether the begin tag
// takes the parameter as its argument.  Kinds without tags write nothing.
struct KindTags {
    TagField begin;
    TagField end;
    bool takes_param;
};

using P = Personality;
constexpr KindTags no_tags = {nullptr, nullptr, false};
constexpr KindTags underline = {&P::underline_begin, &P::underline_end, false};

const KindTags kind_tags[] = {
    no_tags,                                                    // ATTR_NONE
    {&P::bold_begin, &P::bold_end, false},                      // ATTR_BOLD
    {&P::italic_begin, &P::italic_end, false},                  // ATTR_ITALIC
    underline,                                                  // ATTR_UNDERLINE
    {&P::dbl_underline_begin, &P::dbl_underline_end, false},    // ATTR_DOUBLE_UL
    underline,                                                  // ATTR_WORD_UL
    underline,                                                  // ATTR_THICK_UL
    underline,                                                  // ATTR_WAVE_UL
    underline,                                                  // ATTR_DOT_UL
    underline,                                                  // ATTR_DASH_UL
    underline,                                                  // ATTR_DOT_DASH_UL
    underline,                                                  // ATTR_2DOT_DASH_UL
    no_tags,                                                    // ATTR_FONTSIZE (sized tags)
    no_tags,                                                    // 13, not used
    {&P::font_begin, &P::font_end, true},                       // ATTR_FONTFACE
    {&P::foreground_begin, &P::foreground_end, true},           // ATTR_FOREGROUND
    {&P::background_begin, &P::background_end, true},           // ATTR_BACKGROUND
    no_tags,                                                    // ATTR_CAPS
    {&P::small_caps_begin, &P::small_caps_end, false},          // ATTR_SMALLCAPS
    {&P::shadow_begin, &P::shadow_end, false},                  // ATTR_SHADOW
    {&P::outline_begin, &P::outline_end, false},                // ATTR_OUTLINE
    {&P::emboss_begin, &P::emboss_end, false},                  // ATTR_EMBOSS
    {&P::engrave_begin, &P::engrave_end, false},                // ATTR_ENGRAVE
    {&P::superscript_begin, &P::superscript_end, false},        // ATTR_SUPER
    {&P::subscript_begin, &P::subscript_end, false},            // ATTR_SUB
    {&P::strikethru_begin, &P::strikethru_end, false},          // ATTR_STRIKE
    {&P::dbl_strikethru_begin, &P::dbl_strikethru_end, false},  // ATTR_DBL_STRIKE
    {&P::expand_begin, &P::expand_end, true},                   // ATTR_EXPAND
    no_tags,                                                    // ATTR_ENCODING
    no_tags,                                                    // ATTR_LINK (links.cpp)
    no_tags,                                                    // ATTR_LINK_SELF
    {&P::hidden_begin, &P::hidden_end, false},                  // ATTR_HIDDEN
};
static_assert(sizeof kind_tags / sizeof kind_tags[0] == ATTR_KIND_COUNT, "a row per kind");

const KindTags &tags_of(const Conversion &c, int kind)
{
    if (!indexed(kind))
        return no_tags;
    // Backgrounds are left out of simple output.
    if (kind == ATTR_BACKGROUND && c.opt.simple)
        return no_tags;
    return kind_tags[kind];
}

// In the block layer an attribute is written only inside a block.
bool unwritten(const Conversion &c)
{
    return c.blocks.on && !c.blocks.expressed;
}

void express_begin(Conversion &c, int kind, const char *param)
{
    if (unwritten(c))
        return;
    if (kind == ATTR_FONTSIZE) {
        begin_std_fontsize(c.out, c.p, c.diag, param ? parse_param(param) : 0);
        return;
    }
    if (kind == ATTR_LINK || kind == ATTR_LINK_SELF) {
        write_link_tag(c, kind, true, param ? param : "");
        return;
    }
    // Hidden text a personality leaves out: nothing reaches the output
    // until the attribute is closed (block tags stay outside, since a
    // block closes its attributes).
    if (kind == ATTR_HIDDEN && c.notes.hidden_omit)
        c.out.begin_discard();
    const KindTags &t = tags_of(c, kind);
    if (t.begin == nullptr)
        return;
    if (t.takes_param)
        tag1(c, t.begin, param ? param : "");
    else
        tag(c, t.begin);
}

void express_end(Conversion &c, int kind, const char *param)
{
    if (unwritten(c))
        return;
    if (kind == ATTR_FONTSIZE) {
        end_std_fontsize(c.out, c.p, c.diag, param ? parse_param(param) : 0);
        return;
    }
    if (kind == ATTR_LINK || kind == ATTR_LINK_SELF) {
        write_link_tag(c, kind, false, param ? param : "");
        return;
    }
    if (kind == ATTR_HIDDEN && c.notes.hidden_omit)
        c.out.end_discard();
    const KindTags &t = tags_of(c, kind);
    if (t.end)
        tag(c, t.end);
}

// An entry of a sparse frame just taken off: its end tag when the block
// wrote it.
__attribute__((noinline)) void close_shown(Conversion &c, AttrStack &s, const AttrEntry &e)
{
    if (!s.shown.empty() && s.shown.back() == static_cast<int>(s.entries.size())) {
        s.shown.pop_back();
        express_end(c, e.kind, param_of(s, e));
    }
}

// Closes the entry just taken off the frame (its index was the frame's
// size): its end tag, unless the block held it back.  (A frame is sparse,
// and an entry held back, only while a block is written.)
inline void close_entry(Conversion &c, AttrStack &s, const AttrEntry &e)
{
    if (__builtin_expect(s.sparse, 0))
        close_shown(c, s, e);
    else if (!e.held_back)
        express_end(c, e.kind, param_of(s, e));
}

// After an entry was taken off, the next one of its kind below shows
// again: when the block held it back, it is written now, in its place
// among the entries written above it (closed and opened again around it),
// so that the tags still nest as the frame does.
void reveal(Conversion &c, AttrStack &s, int below)
{
    if (below < 0)
        return;
    size_t at = static_cast<size_t>(below);
    if (!s.sparse) {
        if (!s.entries[at].held_back)
            return;
        for (size_t i = s.entries.size(); i-- > at + 1;)
            if (!s.entries[i].held_back)
                express_end(c, s.entries[i].kind, param_of(s, s.entries[i]));
        s.entries[at].held_back = false;
        for (size_t i = at; i < s.entries.size(); i++)
            if (!s.entries[i].held_back)
                express_begin(c, s.entries[i].kind, param_of(s, s.entries[i]));
        return;
    }
    auto pos = std::lower_bound(s.shown.begin(), s.shown.end(), below);
    if (pos != s.shown.end() && *pos == below)
        return;
    size_t from = static_cast<size_t>(pos - s.shown.begin());
    for (size_t i = s.shown.size(); i-- > from;) {
        const AttrEntry &e = s.entries[static_cast<size_t>(s.shown[i])];
        express_end(c, e.kind, param_of(s, e));
    }
    s.shown.insert(pos, below);
    for (size_t i = from; i < s.shown.size(); i++) {
        const AttrEntry &e = s.entries[static_cast<size_t>(s.shown[i])];
        express_begin(c, e.kind, param_of(s, e));
    }
}

}  // namespace

void attrstack_push(Conversion &c)
{
    AttrFrames &a = c.attrs;
    if (a.count == a.frames.size())
        a.frames.emplace_back();
    clear(a.frames[a.count]);
    a.count++;
}

void attrstack_drop(Conversion &c)
{
    AttrFrames &a = c.attrs;
    if (a.count == 0) {
        c.diag.warning("no attr-stack to drop");
        return;
    }
    attr_pop_all(c);
    clear(a.frames[a.count - 1]);
    a.count--;
}

void attr_push(Conversion &c, int kind, const char *param)
{
    AttrStack *s = current(c);
    if (s == nullptr) {
        c.diag.warning("No stack to push attribute onto");
        return;
    }
    if (s->top() > MAX_ATTRS - 2) {
        c.diag.text("Too many attributes!\n");
        return;
    }
    if (!c.blocks.on) {
        starting_body(c);
        starting_text(c);
        // The hooks may have pushed a frame for a table that opens here.
        s = current(c);
    }
    size_t n = param ? strlen(param) : 0;
    if (param)
        c.alloc.add(n + 1);
    push_entry(*s, kind, param, n);
    express_begin(c, kind, param);
    if (s->sparse)
        s->shown.push_back(s->top());
}

int attr_pop(Conversion &c, int kind)
{
    AttrStack *s = current(c);
    if (s == nullptr) {
        c.diag.warning("no stack to pop attribute from");
        return 0;
    }
    if (s->entries.empty() || s->entries.back().kind != kind)
        return 0;
    AttrEntry e = pop_entry(*s);
    close_entry(c, *s, e);
    reveal(c, *s, e.below);
    return 1;
}

int attr_find_pop(Conversion &c, int kind)
{
    AttrStack &temp = c.attrs.temp;
    clear(temp);
    AttrStack *s = current(c);
    if (s == nullptr) {
        c.diag.warning("no stack to pop attributes from");
        return 0;
    }
    if (topmost(*s, kind) < 0)
        return 0;
    for (;;) {
        AttrEntry e = pop_entry(*s);
        close_entry(c, *s, e);
        if (e.kind == kind) {
            reveal(c, *s, e.below);
            break;
        }
        const char *param = param_of(*s, e);
        push_entry(temp, e.kind, param, param ? strlen(param) : 0);
    }
    while (!temp.entries.empty()) {
        AttrEntry e = pop_entry(temp);
        attr_push(c, e.kind, param_of(temp, e));
    }
    return 1;
}

int attr_read(Conversion &c)
{
    AttrStack *s = current(c);
    if (s == nullptr) {
        c.diag.warning("no stack to read attribute from");
        return ATTR_NONE;
    }
    return s->entries.empty() ? ATTR_NONE : s->entries.back().kind;
}

const char *attr_get_param(Conversion &c, int kind)
{
    AttrStack *s = current(c);
    if (s == nullptr) {
        if (kind != ATTR_ENCODING)
            c.diag.warning("No stack to get attribute from");
        return nullptr;
    }
    int i = topmost(*s, kind);
    return i < 0 ? nullptr : param_of(*s, s->entries[static_cast<size_t>(i)]);
}

bool attr_open_in_any_frame(const Conversion &c, int kind)
{
    for (size_t f = 0; f < c.attrs.count; f++)
        if (topmost(c.attrs.frames[f], kind) >= 0)
            return true;
    return false;
}

void attr_pop_all(Conversion &c)
{
    AttrStack *s = current(c);
    if (s == nullptr) {
        c.diag.warning("no stack to pop from");
        return;
    }
    while (!s->entries.empty()) {
        AttrEntry e = pop_entry(*s);
        close_entry(c, *s, e);
    }
}

void attr_pop_dump(Conversion &c)
{
    AttrStack *s = current(c);
    if (s == nullptr)
        return;
    while (!s->entries.empty())
        attr_pop(c, s->entries.back().kind);
}

void attr_drop_all(Conversion &c)
{
    AttrStack *s = current(c);
    if (s == nullptr) {
        c.diag.warning("no stack to drop all attributes from");
        return;
    }
    clear(*s);
}

// Whether the frame holds at most one entry of each kind that no later
// entry hides, so that the topmost entry of every kind is all a block
// writes.  (Every kind an attribute is opened with is one of the kinds.)
bool one_of_each_unhidden(const AttrStack &s)
{
    for (int kind : {ATTR_LINK, ATTR_LINK_SELF, ATTR_HIDDEN}) {
        int top = s.top_of_kind[kind];
        if (top >= 0 && s.entries[static_cast<size_t>(top)].below >= 0)
            return false;
    }
    return true;
}

// A block opens every attribute open around it, but those a later entry of
// their frame hides: a writer that sets the font, size or colour anew for
// each paragraph without \plain leaves a frame of thousands of such
// entries, which every block would write again (output growing with the
// square of the document).  In a frame of more entries than kinds, those
// to write are found from the kinds, not from every entry.
void attrs_express_all_frames(Conversion &c)
{
    for (size_t f = c.attrs.base; f < c.attrs.count; f++) {
        AttrStack &s = c.attrs.frames[f];
        s.sparse = s.entries.size() > ATTR_KIND_COUNT && one_of_each_unhidden(s);
        if (!s.sparse) {
            for (size_t i = 0; i < s.entries.size(); i++) {
                AttrEntry &e = s.entries[i];
                e.held_back = can_hide(e.kind) && s.top_of_kind[e.kind] != static_cast<int>(i);
                if (!e.held_back)
                    express_begin(c, e.kind, param_of(s, e));
            }
            continue;
        }
        s.shown.clear();
        for (int kind = 0; kind < ATTR_KIND_COUNT; kind++)
            if (s.top_of_kind[kind] >= 0)
                s.shown.push_back(s.top_of_kind[kind]);
        std::sort(s.shown.begin(), s.shown.end());
        for (int i : s.shown)
            express_begin(c, s.entries[static_cast<size_t>(i)].kind,
                          param_of(s, s.entries[static_cast<size_t>(i)]));
    }
}

void attrs_unexpress_all_frames(Conversion &c)
{
    for (size_t f = c.attrs.count; f-- > c.attrs.base;) {
        AttrStack &s = c.attrs.frames[f];
        if (s.sparse) {
            for (size_t i = s.shown.size(); i-- > 0;) {
                const AttrEntry &e = s.entries[static_cast<size_t>(s.shown[i])];
                express_end(c, e.kind, param_of(s, e));
            }
            s.shown.clear();
            s.sparse = false;
            continue;
        }
        for (size_t i = s.entries.size(); i-- > 0;) {
            AttrEntry &e = s.entries[i];
            if (!e.held_back)
                express_end(c, e.kind, param_of(s, e));
            e.held_back = false;
        }
    }
}

void attrstack_express_all(Conversion &c)
{
    AttrStack *s = current(c);
    if (s == nullptr) {
        c.diag.warning("no stack to pop from");
        return;
    }
    for (size_t i = 0; i < s->entries.size(); i++)
        express_begin(c, s->entries[i].kind, param_of(*s, s->entries[i]));
}

}  // namespace trovix
