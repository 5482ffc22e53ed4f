/*
 * Tracks the text attributes in force during a conversion and writes their begin and end tags. The
 * state is a stack of frames, each of them a stack of attributes: attrstack_push opens a frame,
 * attr_push and the pop functions work on the topmost one, and attrstack_drop ends what is left in
 * it and closes it. Each entry owns its parameter, which moves with it between stacks and is freed
 * after its end tag is written. Each stack also remembers the topmost entry of the common kinds,
 * so entries must be added and removed through push_entry and pop_entry to keep that index true.
 * The frames are file-wide, and attr_reset empties them without writing tags.
 */
#include "attr.h"

#include <cstdio>
#include <cstdlib>

#include "error.h"
#include "malloc.h"
#include "output.h"
#include "util.h"

namespace {

// Frames from the bottom one to the current one.  Dropped frames keep their
// storage for the next group, so a walk of many groups allocates nothing.
std::vector<AttrStack> &frames = *new std::vector<AttrStack>;
// Frames below this count are live; any above it in the vector are spare storage, so
// `frames.size()` is not the depth.
size_t n_frames = 0;
// Holds the entries attr_find_pop lifts off to reach a buried one; it is empty again when that
// function returns.
AttrStack &temp_stack = *new AttrStack;

// The result points into a vector that may move when attrstack_push adds a frame, so fetch it
// again after any call that can open one.
AttrStack *current()
{
    return n_frames ? &frames[n_frames - 1] : nullptr;
}

bool indexed(int kind)
{
    return kind >= 0 && kind < ATTR_INDEXED_KINDS;
}

// Takes over `param` without copying it. For an indexed kind, `below` links to the previous entry
// of that kind: with bold at 0, italic at 1 and bold pushed at 2, the new entry has `below` 0 and
// top_of_kind for bold becomes 2. The index is read before push_back, while size() still equals
// the new position.
void push_entry(AttrStack &s, int kind, char *param)
{
    AttrEntry e{kind, param};
    if (indexed(kind)) {
        e.below = s.top_of_kind[kind];
        s.top_of_kind[kind] = static_cast<int>(s.entries.size());
    }
    s.entries.push_back(e);
}

// The stack must not be empty. The caller receives the parameter and has to free it or hand it on;
// restoring `below` makes the next lower entry of the kind the topmost again.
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
    // Kinds outside the index are legal but cost a search from the top down.
    for (int i = s.top(); i >= 0; i--)
        if (s.entries[static_cast<size_t>(i)].kind == kind)
            return i;
    return -1;
}

// Frees the parameters without writing any end tag. The kind index is reset along with the
// entries, as it would otherwise point at positions that no longer exist.
void release_params(AttrStack &s)
{
    for (auto &e : s.entries)
        if (e.param)
            my_free(e.param);
    s.entries.clear();
    s.forget_kinds();
}

}  // namespace

void attrstack_push()
{
    if (n_frames == frames.size())
        frames.emplace_back();
    // Clearing does not free parameters, so a reused frame must have been released beforehand, as
    // attrstack_drop and attr_reset do.
    frames[n_frames].entries.clear();
    frames[n_frames].forget_kinds();
    n_frames++;
}

void attrstack_drop()
{
    if (n_frames == 0) {
        warning_handler("no attr-stack to drop");
        return;
    }
    // Must come before the count goes down, because attr_pop_all works on the current frame and
    // would otherwise end the attributes of the one below.
    attr_pop_all();
    release_params(frames[n_frames - 1]);
    n_frames--;
}

namespace {

// The tags of each kind: its begin and end tag, and whether the begin tag
// takes the parameter as its argument.  Kinds without tags write nothing.
struct KindTags {
    TagField begin;
    TagField end;
    bool takes_param;
};

using P = OutputPersonality;
// With both fields null, the begin and end functions write nothing.
const KindTags no_tags = {nullptr, nullptr, false};
const KindTags underline = {&P::underline_begin, &P::underline_end, false};

// Indexed by the kind's number, so the rows must stay in the order of the ATTR_ values; the row
// for the unused 13 keeps those after it in place.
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
    {&P::background_begin, &P::background_end, true},          // ATTR_BACKGROUND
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
};

const KindTags &tags_of(int kind)
{
    if (kind < 0 || kind >= static_cast<int>(sizeof kind_tags / sizeof kind_tags[0]))
        return no_tags;
    // Backgrounds are left out of simple output.
    if (kind == ATTR_BACKGROUND && simple_mode)
        return no_tags;
    return kind_tags[kind];
}

}  // namespace

void attr_express_begin(int kind, const char *param)
{
    // Font sizes go through calls of their own that take a number: "24" gives 24, and a missing
    // parameter gives 0.
    if (kind == ATTR_FONTSIZE) {
        op_begin_std_fontsize(op, param ? atoi(param) : 0);
        return;
    }
    const KindTags &t = tags_of(kind);
    if (t.begin == nullptr)
        return;
    if (t.takes_param)
        write_tag1(t.begin, param ? param : "");
    else
        write_tag(t.begin);
}

void attr_express_end(int kind, const char *param)
{
    // The closing call needs the size as well, which is why callers free a parameter only after
    // this function has run.
    if (kind == ATTR_FONTSIZE) {
        op_end_std_fontsize(op, param ? atoi(param) : 0);
        return;
    }
    const KindTags &t = tags_of(kind);
    if (t.end)
        write_tag(t.end);
}

void attr_push(int kind, const char *param)
{
    AttrStack *s = current();
    if (s == nullptr) {
        warning_handler("No stack to push attribute onto");
        return;
    }
    // A frame holds at most MAX_ATTRS entries: with that many, top() is MAX_ATTRS - 1 and the push
    // is refused, with neither an entry nor a tag.
    if (s->top() > MAX_ATTRS - 2) {
        fprintf(stderr, "Too many attributes!\n");
        return;
    }
    starting_body();
    starting_text();
    // The hooks may have pushed a frame for a table that opens here.
    s = current();
    // The stack keeps its own copy, so the caller still owns the text it passed.
    push_entry(*s, kind, param ? my_strdup(param) : nullptr);
    attr_express_begin(kind, param);
}

int attr_pop(int kind)
{
    AttrStack *s = current();
    if (s == nullptr) {
        warning_handler("no stack to pop attribute from");
        return 0;
    }
    // Only the topmost entry can be popped here. If another kind is on top, nothing is written and
    // 0 is returned; attr_find_pop reaches deeper ones.
    if (s->entries.empty() || s->entries.back().kind != kind)
        return 0;
    AttrEntry e = pop_entry(*s);
    attr_express_end(e.kind, e.param);
    if (e.param)
        my_free(e.param);
    return 1;
}

int attr_find_pop(int kind)
{
    release_params(temp_stack);
    AttrStack *s = current();
    if (s == nullptr) {
        warning_handler("no stack to pop attributes from");
        return 0;
    }
    // Without this test the loop below would pop from an empty stack when the kind is absent.
    if (topmost(*s, kind) < 0)
        return 0;
    // Keeps the tags nested while removing a buried attribute. With bold, italic and underline
    // open, removing bold ends underline, italic and bold, then begins italic and underline again.
    // Moving the entries through the second stack reverses them twice, which restores their order.
    // Of several entries of the kind only the topmost goes.
    for (;;) {
        AttrEntry e = pop_entry(*s);
        attr_express_end(e.kind, e.param);
        if (e.kind == kind) {
            if (e.param)
                my_free(e.param);
            break;
        }
        push_entry(temp_stack, e.kind, e.param);
    }
    while (!temp_stack.entries.empty()) {
        AttrEntry e = pop_entry(temp_stack);
        // attr_push writes the begin tag and stores a copy, so the lifted parameter is freed here.
        attr_push(e.kind, e.param);
        if (e.param)
            my_free(e.param);
    }
    return 1;
}

int attr_read()
{
    AttrStack *s = current();
    if (s == nullptr) {
        warning_handler("no stack to read attribute from");
        return ATTR_NONE;
    }
    // ATTR_NONE stands for an empty frame as well as for no frame at all.
    return s->entries.empty() ? ATTR_NONE : s->entries.back().kind;
}

const char *attr_get_param(int kind)
{
    AttrStack *s = current();
    if (s == nullptr) {
        // The encoding may be asked for while no frame is open, so that case gives no warning.
        if (kind != ATTR_ENCODING)
            warning_handler("No stack to get attribute from");
        return nullptr;
    }
    // The innermost entry wins: after sizes "24" and "32" the answer is "32". Lower frames are not
    // searched, and null can also mean an entry without a parameter. The text still belongs to the
    // stack and is gone once its entry is popped.
    int i = topmost(*s, kind);
    return i < 0 ? nullptr : s->entries[static_cast<size_t>(i)].param;
}

void attr_pop_all()
{
    AttrStack *s = current();
    if (s == nullptr) {
        warning_handler("no stack to pop from");
        return;
    }
    // Ends the attributes from the top down, so the tags close in the reverse of their opening
    // order. The frame itself stays open.
    while (!s->entries.empty()) {
        AttrEntry e = pop_entry(*s);
        attr_express_end(e.kind, e.param);
        if (e.param)
            my_free(e.param);
    }
}

void attr_pop_dump()
{
    AttrStack *s = current();
    if (s == nullptr)
        return;
    // Passing the top entry's own kind makes each attr_pop succeed, so the loop comes to an end.
    while (!s->entries.empty())
        attr_pop(s->entries.back().kind);
}

void attr_drop_all()
{
    AttrStack *s = current();
    if (s == nullptr) {
        warning_handler("no stack to drop all attributes from");
        return;
    }
    // Forgets the attributes without ending them in the output; the frame remains.
    release_params(*s);
}

void attrstack_express_all()
{
    AttrStack *s = current();
    if (s == nullptr) {
        warning_handler("no stack to pop from");
        return;
    }
    // Goes from the bottom up to repeat the original nesting, and leaves the entries in place.
    for (size_t i = 0; i < s->entries.size(); i++)
        attr_express_begin(s->entries[i].kind, s->entries[i].param);
}

void attrstack_copy_all(AttrStack *src, AttrStack *dest)
{
    CHECK_PARAM_NOT_NULL("libtrovix/attr", src);
    CHECK_PARAM_NOT_NULL("libtrovix/attr", dest);
    // Old parameters in `dest` are not freed here, so it must not own any when passed in.
    dest->entries.clear();
    dest->forget_kinds();
    // Copies each parameter so that both stacks can free their own, and rebuilds the kind index
    // through push_entry. No tags are written.
    for (auto &e : src->entries)
        push_entry(*dest, e.kind, e.param ? my_strdup(e.param) : nullptr);
}

void attrstack_unexpress_all(AttrStack *stack)
{
    CHECK_PARAM_NOT_NULL("libtrovix/attr", stack);
    // Writes the end tags from the top down but keeps the entries, so the same attributes can be
    // begun again later.
    for (int i = stack->top(); i >= 0; i--) {
        const AttrEntry &e = stack->entries[static_cast<size_t>(i)];
        attr_express_end(e.kind, e.param);
    }
}

// Works on a stack the caller supplies, takes over `param` as it is and writes no tag.
void attr_push_gen(AttrStack *stack, int kind, char *param)
{
    push_entry(*stack, kind, param);
}

void attr_pop_gen(AttrStack *stack, int *kind, char **param)
{
    // The stack must hold an entry; the caller becomes the owner of the parameter.
    AttrEntry e = pop_entry(*stack);
    *kind = e.kind;
    *param = e.param;
}

int attr_find(AttrStack *stack, int kind)
{
    // Searches from the bottom, so with bold, italic, bold it gives 0 for bold, where topmost()
    // gives 2.
    for (size_t i = 0; i < stack->entries.size(); i++)
        if (stack->entries[i].kind == kind)
            return static_cast<int>(i);
    return -1;
}

int attrstack_depth()
{
    return static_cast<int>(n_frames);
}

void attr_reset()
{
    // Covers the live frames only and writes no end tags; the vector keeps its storage for later
    // use.
    for (size_t i = 0; i < n_frames; i++)
        release_params(frames[i]);
    n_frames = 0;
    release_params(temp_stack);
}
