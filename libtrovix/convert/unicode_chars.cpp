// Characters named by their Unicode code point: \uN, after which the walker
// skips the writer's fallback for readers that do not know \u; the UTF-16
// surrogate pairs (\u-10179?\u-8704?) that name one character above U+FFFF;
// and \upr, which holds a destination twice, in the code page and under
// \*\ud in Unicode.
#include <cstring>
#include <string>

#include "base/text.h"
#include "internal.h"

namespace trovix {

namespace {

using P = Personality;

bool is_high_surrogate(int unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(int unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// As the characters of escaped text are written: the alias, the notation
// (of the surrogate pair, in a format that has one) or UTF-8.
void translated_into(Conversion &c, int32_t cp, std::string &out)
{
    const char unit[4] = {static_cast<char>((cp >> 24) & 0xff), static_cast<char>((cp >> 16) & 0xff),
                          static_cast<char>((cp >> 8) & 0xff), static_cast<char>(cp & 0xff)};
    c.tr.translate_units(unit, 4, out);
}

void write_translated(Conversion &c, int32_t cp)
{
    std::string out;
    translated_into(c, cp, out);
    write_atom(c, out.data(), out.size());
}

// Whether the character of the word \uN w is (the start of) the own mark
// of the note that follows, left out.  Out of the way of cmd_u's own.
__attribute__((noinline)) bool note_mark_unit(Conversion &c, Word w)
{
    NoteState &n = c.notes;
    if ((n.mark_pre | n.mark_drop) == 0 && notes_mark_may_follow(c.tree, w, true))
        notes_mark_ahead(c, w, true);
    n.mark_checked = w;
    return notes_drop_unit(n);
}

}  // namespace

void code_point_into(Conversion &c, int32_t key, int32_t cp, std::string &out)
{
    char utf8[4];
    if (const char *alias = c.p.alias(key)) {
        out += alias;
    } else if (size_t n = c.tr.unaliased_utf8(cp, utf8)) {
        out.append(utf8, n > sizeof utf8 ? sizeof utf8 : n);
    } else if (ascii_as_itself(c.p, cp)) {
        out += c.tr.as_itself(cp);
    } else if (cp > 0xFFFF || (cp > 255 && c.p.unisymbol_print == nullptr)) {
        translated_into(c, cp, out);
    } else if (c.walk.unisymbol_usable) {
        size_t n;
        const char *ref = c.tr.unisymbol_text(cp, &n);
        out.append(ref, n);
    } else if (c.p.unisymbol_print) {
        char num[24];
        format_long(cp, num);
        write_block_tag_into(out, c.p, c.diag, &P::unisymbol_print, {num});
    }
}

bool write_code_point(Conversion &c, int32_t key, int32_t cp)
{
    if (const char *alias = c.p.alias(key)) {
        write_atom(c, alias, strlen(alias));
        return true;
    }
    char utf8[4];
    if (size_t n = c.tr.unaliased_utf8(cp, utf8)) {
        // At most four bytes: said here, where inlining no longer shows it,
        // so that the compiler drops (and stops warning about) the output
        // buffer's copy of 16 bytes or more.
        if (n > sizeof utf8)
            __builtin_unreachable();
        write_atom(c, utf8, n);
        return true;
    }
    // Above U+FFFF, or without a notation above 255: as the translation of
    // document text writes such a character.
    if (cp > 0xFFFF || (cp > 255 && c.p.unisymbol_print == nullptr)) {
        write_translated(c, cp);
        return true;
    }
    if (c.p.unisymbol_print == nullptr) {
        if (!ascii_as_itself(c.p, cp))
            return false;
        const char *t = c.tr.as_itself(cp);
        write_atom(c, t, strlen(t));
        return true;
    }
    break_long_line(c);
    if (c.walk.unisymbol_usable) {
        // The reference is the translation's, made once for each character.
        size_t n;
        const char *ref = c.tr.unisymbol_text(cp, &n);
        c.out.write(ref, n);
    } else {
        char num[24];
        format_long(cp, num);
        tag1(c, &P::unisymbol_print, num);
    }
    return true;
}

Word unicode_alternative(const WordTree &t, Word w, bool *found)
{
    *found = false;
    for (Word g = t.next(w); g != NO_WORD; g = t.next(g)) {
        if (!t.is_group(g))
            continue;
        Word e = t.child(g);
        const char *s = e != NO_WORD ? t.string(e) : nullptr;
        if (s && !strcmp(s, "\\*")) {
            e = t.next(e);
            s = e != NO_WORD ? t.string(e) : nullptr;
        }
        if (s && !strcmp(s, "\\ud")) {
            *found = true;
            return t.next(e);
        }
    }
    return NO_WORD;
}

void write_lone_surrogate(Conversion &c)
{
    c.walk.high_surrogate = 0;
    starting_body(c);
    starting_text(c);
    write_code_point(c, 0xFFFD, 0xFFFD);
}

void unicode_char(Conversion &c, int param)
{
    int unit = param < 0 ? param + 65536 : param;
    int high = c.walk.high_surrogate;
    c.walk.high_surrogate = 0;
    if (is_high_surrogate(unit)) {
        if (high)
            write_code_point(c, 0xFFFD, 0xFFFD);
        c.walk.high_surrogate = unit;
    } else if (is_low_surrogate(unit)) {
        int32_t cp = high ? 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00) : 0xFFFD;
        write_code_point(c, cp, cp);
    } else {
        if (high)
            write_code_point(c, 0xFFFD, 0xFFFD);
        write_code_point(c, param, unit);
    }
}

bool unicode_char_written(const Conversion &c, int param)
{
    int unit = param < 0 ? param + 65536 : param;
    char utf8[4];
    return is_high_surrogate(unit) || is_low_surrogate(unit) || unit > 255 || c.p.alias(param) ||
           c.p.unisymbol_print || c.tr.unaliased_utf8(unit, utf8) > 0 ||
           ascii_as_itself(c.p, unit);
}

// A Unicode character.  When it is written, the walker skips the fallback
// that follows it (as many characters as \ucN says, one by default).
Next cmd_u(Conversion &c, const Invocation &w)
{
    // A word of its own (a run's characters were looked at with it), or
    // a mark waiting.
    const NoteState &n = c.notes;
    if (((n.mark_pre | n.mark_drop) != 0 || n.mark_checked != w.word) && n.on &&
        note_mark_unit(c, w.word)) {
        // The note's reference stands for it: it and its fallback go.
        c.walk.unicode_fallback = c.walk.unicode_skip_count;
        return Next::Go;
    }
    // Most characters are one of the plane's own, with no surrogate
    // before: written, and written as themselves, without the checks.
    int unit = w.param < 0 ? w.param + 65536 : w.param;
    bool plain = plain_unit(unit) && !c.walk.high_surrogate;
    if (!plain && !unicode_char_written(c, w.param)) {
        settle_surrogate(c);
        return Next::Go;  // the fallback is written instead
    }
    starting_body(c);
    starting_text(c);
    if (plain)
        write_code_point(c, w.param, unit);
    else
        unicode_char(c, w.param);
    c.walk.unicode_fallback = c.walk.unicode_skip_count;
    return Next::Go;
}

// {\upr{...}{\*\ud{...}}}: the destination in the code page, then the same
// in Unicode.  The Unicode one is written, the other left out.
Next cmd_upr(Conversion &c, const Invocation &w)
{
    bool found;
    Word first = unicode_alternative(c.tree, w.word, &found);
    if (!found)
        return Next::Go;
    walk_chain(c, first, c.walk.depth + 1);
    return Next::SkipGroup;
}

}  // namespace trovix
