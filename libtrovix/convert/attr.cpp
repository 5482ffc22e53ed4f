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
        s.kinds |= uint64_t(1) << kind;
    }
}

AttrEntry pop_entry(AttrStack &s)
{
    AttrEntry e = s.entries.back();
    s.entries.pop_back();
    if (indexed(e.kind)) {
        s.top_of_kind[e.kind] = e.below;
        if (e.below < 0)
            s.kinds &= ~(uint64_t(1) << e.kind);
    }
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
    for (uint64_t m = s.kinds; m != 0; m &= m - 1)
        s.top_of_kind[__builtin_ctzll(m)] = -1;
    s.entries.clear();
    s.kinds = 0;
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

// Whether a block is being written, with the attributes open in it.
bool tracking(const Conversion &c)
{
    return c.blocks.on && c.blocks.expressed;
}

uint64_t position(size_t frame, size_t entry)
{
    return static_cast<uint64_t>(frame) << 32 | entry;
}

const AttrEntry &entry_at(const AttrFrames &a, uint64_t pos)
{
    return a.frames[pos >> 32].entries[pos & 0xffffffffu];
}

// The kinds of which only the topmost entry is written in a block.
constexpr uint64_t hiding_kinds()
{
    uint64_t m = 0;
    for (int k = 0; k < ATTR_KIND_COUNT; k++)
        if (k != ATTR_LINK && k != ATTR_LINK_SELF && k != ATTR_HIDDEN)
            m |= uint64_t(1) << k;
    return m;
}

// Whether the block being written keeps the list of what it wrote: only
// when it held entries back.  (Mostly it did not: then every entry of its
// frames, and every entry opened since, is written.)
bool listing(const Conversion &c)
{
    return c.attrs.holding && tracking(c);
}

// Closes the entry just taken off the current frame (its index was the
// frame's size): its end tag, unless the block held it back.
inline void close_entry(Conversion &c, const AttrStack &s, const AttrEntry &e)
{
    if (listing(c)) {
        std::vector<uint64_t> &shown = c.attrs.shown;
        if (shown.empty() || shown.back() != position(c.attrs.count - 1, s.entries.size()))
            return;
        shown.pop_back();
    }
    express_end(c, e.kind, param_of(s, e));
}

// The topmost entry of the kind in the frames written, if any.
bool topmost_written(const AttrFrames &a, int kind, uint64_t *pos)
{
    for (size_t f = a.count; f-- > a.base;) {
        const AttrStack &s = a.frames[f];
        if (s.kinds >> kind & 1) {
            *pos = position(f, static_cast<size_t>(s.top_of_kind[kind]));
            return true;
        }
    }
    return false;
}

// After entries of these kinds were taken off, the next one of each kind
// below shows again: when the block held it back, it is written before
// the next text (attrs_reveal), not at once, as nothing may follow it.
void reveal(Conversion &c, uint64_t kinds)
{
    if (listing(c))
        c.attrs.unrevealed |= kinds & hiding_kinds();
}

}  // namespace

void attrs_reveal(Conversion &c)
{
    AttrFrames &a = c.attrs;
    uint64_t kinds = a.unrevealed;
    a.unrevealed = 0;
    if (kinds == 0 || !listing(c))
        return;
    uint64_t found[ATTR_KIND_COUNT];
    size_t n = 0;
    for (uint64_t m = kinds; m != 0; m &= m - 1) {
        uint64_t pos;
        if (topmost_written(a, __builtin_ctzll(m), &pos) &&
            !std::binary_search(a.shown.begin(), a.shown.end(), pos))
            found[n++] = pos;
    }
    if (n == 0)
        return;
    std::sort(found, found + n);
    size_t from = static_cast<size_t>(
        std::lower_bound(a.shown.begin(), a.shown.end(), found[0]) - a.shown.begin());
    for (size_t i = a.shown.size(); i-- > from;) {
        const AttrEntry &e = entry_at(a, a.shown[i]);
        express_end(c, e.kind, param_of(a.frames[a.shown[i] >> 32], e));
    }
    a.shown.insert(a.shown.end(), found, found + n);
    std::inplace_merge(a.shown.begin() + static_cast<long>(from),
                       a.shown.end() - static_cast<long>(n), a.shown.end());
    for (size_t i = from; i < a.shown.size(); i++) {
        const AttrEntry &e = entry_at(a, a.shown[i]);
        express_begin(c, e.kind, param_of(a.frames[a.shown[i] >> 32], e));
    }
}

namespace {

// An entry just pushed while the block lists what it wrote.  What shows
// again is written first, below it (it hides one of its own kind).
__attribute__((noinline)) void push_listed(Conversion &c, int kind, const char *param)
{
    AttrFrames &a = c.attrs;
    if (a.unrevealed != 0) {
        if (indexed(kind))
            a.unrevealed &= ~(uint64_t(1) << kind);
        attrs_reveal(c);
    }
    express_begin(c, kind, param);
    a.shown.push_back(position(a.count - 1, a.frames[a.count - 1].entries.size() - 1));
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
    if (__builtin_expect(listing(c), 0))
        push_listed(c, kind, param);
    else
        express_begin(c, kind, param);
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
    reveal(c, uint64_t(1) << kind);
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
            reveal(c, uint64_t(1) << kind);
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
    if (s->entries.empty())
        return;
    if (!listing(c)) {
        for (size_t i = s->entries.size(); i-- > 0;)
            express_end(c, s->entries[i].kind, param_of(*s, s->entries[i]));
        clear(*s);
        return;
    }
    uint64_t kinds = s->kinds;
    while (!s->entries.empty()) {
        AttrEntry e = pop_entry(*s);
        close_entry(c, *s, e);
    }
    reveal(c, kinds);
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

namespace {

// The entries of a frame a block writes: the topmost of each kind that a
// later entry hides, every link and hidden entry.  (From the kinds, not
// from every entry: a writer that sets the font, size or colour anew for
// each paragraph without \plain leaves a frame of thousands of entries.)
void frame_shown(const AttrStack &s, size_t f, uint64_t kinds, std::vector<uint64_t> &out)
{
    for (uint64_t m = s.kinds & kinds; m != 0; m &= m - 1) {
        int kind = __builtin_ctzll(m);
        bool all = !(hiding_kinds() >> kind & 1);
        for (int i = s.top_of_kind[kind]; i >= 0; i = all ? s.entries[static_cast<size_t>(i)].below : -1)
            out.push_back(position(f, static_cast<size_t>(i)));
    }
}

// Past this many, a block writes one entry of each kind.
constexpr size_t most_shown = 2 * ATTR_KIND_COUNT;

// Groups nested a thousand deep, each with its formatting, would have every
// block write all of it again (output a thousand times the document's
// size): past `most_shown`, a block writes only the topmost entry of each
// kind that hides, the outermost hidden entry and every link.
void topmost_of_kinds(const AttrFrames &a, std::vector<uint64_t> &out)
{
    out.clear();
    uint64_t seen = 0;  // kinds found in the frames above
    for (size_t f = a.count; f-- > a.base;) {
        frame_shown(a.frames[f], f, ~seen & ~(uint64_t(1) << ATTR_HIDDEN), out);
        seen |= a.frames[f].kinds & hiding_kinds();
    }
    for (size_t f = a.base; f < a.count; f++) {
        const AttrStack &s = a.frames[f];
        if (s.kinds >> ATTR_HIDDEN & 1) {
            int i = s.top_of_kind[ATTR_HIDDEN];
            while (s.entries[static_cast<size_t>(i)].below >= 0)
                i = s.entries[static_cast<size_t>(i)].below;
            out.push_back(position(f, static_cast<size_t>(i)));
            break;
        }
    }
}

}  // namespace

// A block opens the attributes open around it, bottom first, but those a
// later entry of their kind in their frame hides (past `most_shown`, in
// any frame above).
void attrs_express_all_frames(Conversion &c)
{
    AttrFrames &a = c.attrs;
    a.shown.clear();
    a.unrevealed = 0;
    size_t entries = 0;
    for (size_t f = a.base; f < a.count && a.shown.size() <= most_shown; f++) {
        frame_shown(a.frames[f], f, ~uint64_t(0), a.shown);
        entries += a.frames[f].entries.size();
    }
    if (a.shown.size() > most_shown)
        topmost_of_kinds(a, a.shown);
    a.holding = a.shown.size() < entries;  // (what was left out, nothing else, may show again)
    std::sort(a.shown.begin(), a.shown.end());
    for (uint64_t pos : a.shown) {
        const AttrEntry &e = entry_at(a, pos);
        express_begin(c, e.kind, param_of(a.frames[pos >> 32], e));
    }
}

void attrs_unexpress_all_frames(Conversion &c)
{
    AttrFrames &a = c.attrs;
    if (a.holding) {
        for (size_t i = a.shown.size(); i-- > 0;) {
            const AttrEntry &e = entry_at(a, a.shown[i]);
            express_end(c, e.kind, param_of(a.frames[a.shown[i] >> 32], e));
        }
    } else {
        // Every entry was written (the list is not kept up).
        for (size_t f = a.count; f-- > a.base;) {
            const AttrStack &s = a.frames[f];
            for (size_t i = s.entries.size(); i-- > 0;)
                express_end(c, s.entries[i].kind, param_of(s, s.entries[i]));
        }
    }
    a.shown.clear();
    a.unrevealed = 0;
    a.holding = false;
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
