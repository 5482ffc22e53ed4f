/*
 * Expands the tag strings of a Personality, picked by member pointer, and sends the result to a
 * Sink, a std::string or a caller's buffer. safe_printf and write_block_tag_into insert text
 * arguments and scan the tag themselves, while placeholders and both assemble_into functions share
 * walk_tag, the latter two inserting integers. The font size functions first choose a tag that is
 * present, then write it through write_tag, which passes it to safe_printf and reports a shortage
 * of arguments. Nothing is remembered between calls.
 */
#include "tags.h"

#include <cstdio>
#include <cstring>

#include "base/stop.h"
#include "base/text.h"

namespace trovix {

namespace {

// Walks a tag as it is written: `literal` gets every character that stands
// for itself, `placeholder` is called at every '%' that is not escaped.  A
// backslash right before '%' is dropped, and that '%' is a literal one.
template <class Literal, class Placeholder>
void walk_tag(const char *tag, Literal literal, Placeholder placeholder)
{
    // An escaped '%' is recognised by looking back one character, so no state is carried: `a\%b%`
    // yields the literals a, % and b, then one placeholder.
    for (size_t i = 0; tag[i]; i++) {
        char c = tag[i];
        if (c == '\\' && tag[i + 1] == '%')
            continue;
        if (c == '%' && !(i > 0 && tag[i - 1] == '\\'))
            placeholder();
        else
            literal(c);
    }
}

}  // namespace

int safe_printf(Sink &out, int n, const char *tag, const char *const *args)
{
    if (tag == nullptr)
        return 0;
    // The literal text between placeholders goes out in pieces, not byte
    // by byte (a tag is written for every \uN of a document).
    int used_args = 0;
    bool too_many = false;
    const char *p = strpbrk(tag, "%\\");
    if (p == nullptr) {
        out.puts(tag);  // most tags are plain
        return 0;
    }
    // span is the first byte not yet written. For `a\%b%c` the pieces are `a`, then `%b`, then the
    // argument, then `c`.
    const char *span = tag;
    for (; *p; p++) {
        if (*p != '%' && *p != '\\')
            continue;
        if (*p == '\\') {
            if (p[1] != '%')
                continue;  // a literal backslash
            out.write(span, static_cast<size_t>(p - span));
            span = ++p;  // the backslash is dropped, the '%' after it is literal
            continue;
        }
        out.write(span, static_cast<size_t>(p - span));
        span = p + 1;
        if (used_args < n)
            out.puts(args[used_args++]);
        else
            too_many = true;
    }
    out.write(span, static_cast<size_t>(p - span));
    return too_many ? -1 : 0;
}

void write_tag(Sink &out, const Personality &p, const Diag &diag, TagField f, int n,
               const char *const *args)
{
    if (safe_printf(out, n, p.*f, args) != 0)
        diag.printf("Tag name \"%s\" do not take so many arguments", tag_config_name(f));
}

int placeholders(const char *tag)
{
    int n = 0;
    if (tag != nullptr)
        walk_tag(tag, [](char) {}, [&] { n++; });
    return n;
}

void write_block_tag_into(std::string &out, const Personality &p, const Diag &diag, TagField f,
                          std::initializer_list<std::string_view> args)
{
    const char *tag = p.*f;
    if (tag == nullptr)
        return;
    const std::string_view *a = args.begin();
    size_t n = args.size(), next = 0;
    bool too_many = false;
    for (size_t i = 0; tag[i]; i++) {
        char ch = tag[i];
        if (ch == '\\' && tag[i + 1] == '%') {
            out += '%';
            // Steps over the escaped '%', which would otherwise be taken as a placeholder on the
            // next round.
            i++;
            continue;
        }
        if (ch != '%') {
            out += ch;
            continue;
        }
        // The counter advances at a numbered placeholder too: with arguments x and y, `%2%` writes
        // y twice.
        size_t which = next++;
        if (tag[i + 1] >= '1' && tag[i + 1] <= '9')
            which = static_cast<size_t>(tag[++i] - '1');
        if (which < n)
            out.append(a[which]);
        else
            too_many = true;
    }
    if (too_many)
        diag.printf("Tag name \"%s\" do not take so many arguments", tag_config_name(f));
}

// The tag must not be null, as walk_tag reads it at once. An int needs at most 11 characters
// (-2147483648), and the returned length leaves out the closing NUL.
size_t assemble_into(const char *tag, int value, char *out)
{
    size_t o = 0;
    bool filled = false;
    walk_tag(
        tag, [&](char c) { out[o++] = c; },
        [&] {
            if (!filled)
                o += static_cast<size_t>(format_long(value, out + o));
            filled = true;
        });
    out[o] = 0;
    return o;
}

size_t assemble_into(const char *tag, const int *values, int n, char *out)
{
    size_t o = 0;
    int filled = 0;
    walk_tag(
        tag, [&](char c) { out[o++] = c; },
        [&] {
            if (filled < n)
                o += static_cast<size_t>(format_long(values[filled], out + o));
            // Counts on past n, so surplus placeholders write nothing.
            filled++;
        });
    out[o] = 0;
    return o;
}

bool assemble_string(const char *tag, int value, Allocations &alloc, std::string &out)
{
    if (tag == nullptr)
        return false;
    size_t len = strlen(tag);
    alloc.add(len + 13);
    // The full room must exist before assemble_into writes; the next resize cuts it to the real
    // length. With `&#%;` and 8364, 17 bytes shrink to the 7 of `&#8364;`.
    out.resize(len + 13);
    out.resize(assemble_into(tag, value, out.data()));
    return true;
}

namespace {

// The sizes and the two tag arrays share one index, so their order must agree: index 3 is 14
// points in all three.
const int std_sizes[8] = {8, 10, 12, 14, 18, 24, 36, 48};
const TagField size_begin[8] = {
    &Personality::fontsize8_begin,  &Personality::fontsize10_begin, &Personality::fontsize12_begin,
    &Personality::fontsize14_begin, &Personality::fontsize18_begin, &Personality::fontsize24_begin,
    &Personality::fontsize36_begin, &Personality::fontsize48_begin};
const TagField size_end[8] = {
    &Personality::fontsize8_end,  &Personality::fontsize10_end, &Personality::fontsize12_end,
    &Personality::fontsize14_end, &Personality::fontsize18_end, &Personality::fontsize24_end,
    &Personality::fontsize36_end, &Personality::fontsize48_end};
// Indexes into the arrays above, not point sizes, in the order they are tried.
const int fallback_sizes[5] = {2, 3, 1, 4, 0};  // 12, 14, 10, 18, 8

int size_index(int size)
{
    for (int i = 0; i < 8; i++)
        if (std_sizes[i] == size)
            return i;
    return -1;
}

// A size halfway between two standard ones goes to the larger: 16 gives index 4 (18 points), 42
// gives 7 (48 points).
int nearest_index(int size)
{
    if (size <= 8) return 0;
    if (size <= 10) return 1;
    if (size <= 12) return 2;
    if (size <= 15) return 3;
    if (size <= 20) return 4;
    if (size <= 29) return 5;
    if (size <= 41) return 6;
    return 7;
}

// The tag of one family (begin or end tags) that stands for the size.
TagField choose(const Personality &p, int size, const TagField tags[8], TagField generic)
{
    int idx = size_index(size);
    if (idx >= 0 && p.*tags[idx])
        return tags[idx];
    if (p.*generic)
        return generic;
    // A standard size without its own tag starts at the next larger one, except that 36 and 48 go
    // straight to the fallbacks. Other sizes start at the nearest: 13 tries 14, 18, 24 and 36,
    // then the fallbacks from 12 on.
    int start = idx >= 0 ? (idx >= 6 ? -1 : idx + 1) : nearest_index(size);
    if (start >= 0) {
        for (int i = start; i <= 6; i++)
            if (p.*tags[i])
                return tags[i];
        if (size > 40 && p.*tags[7])
            return tags[7];
    }
    for (int i : fallback_sizes)
        if (p.*tags[i])
            return tags[i];
    // fatal must not return, since there is no tag to hand back here.
    fatal("output personality lacks sufficient font size change capability");
}

void std_fontsize(Sink &out, const Personality &p, const Diag &diag, int size,
                  const TagField tags[8], TagField generic)
{
    TagField f = choose(p, size, tags, generic);
    // A tag for one fixed size gets no argument; only the generic tag takes the number.
    if (f != generic) {
        write_tag(out, p, diag, f);
        return;
    }
    char num[16];
    format_long(size, num);
    const char *arg = num;
    write_tag(out, p, diag, f, 1, &arg);
}

}  // namespace

void begin_std_fontsize(Sink &out, const Personality &p, const Diag &diag, int size)
{
    std_fontsize(out, p, diag, size, size_begin, &Personality::fontsize_begin);
}

// The end tag is chosen apart from the begin tag, by the same rules, so the two match only if the
// personality defines both families for the same sizes.
void end_std_fontsize(Sink &out, const Personality &p, const Diag &diag, int size)
{
    std_fontsize(out, p, diag, size, size_end, &Personality::fontsize_end);
}

}  // namespace trovix
