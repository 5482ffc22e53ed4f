// Character formatting: each control word opens or closes an attribute in
// the current group's frame, which writes the begin and end tags.
#include <cstdio>

#include "error.h"
#include "internal.h"

namespace {

bool switches_off(char has_param, int param)
{
    return has_param && param == 0;
}

// Toggles: the word with parameter 0 switches its attribute off.
int toggle(int kind, bool find_pop, char has_param, int param)
{
    if (switches_off(has_param, param)) {
        if (find_pop)
            attr_find_pop(kind);
        else
            attr_pop(kind);
    } else {
        attr_push(kind, nullptr);
    }
    return 0;
}

// Emboss and engrave carry their parameter (not written by any tag).
int toggle_with_number(int kind, char has_param, int param)
{
    if (switches_off(has_param, param)) {
        attr_pop(kind);
    } else {
        char num[16];
        snprintf(num, sizeof num, "%d", has_param ? param : 0);
        attr_push(kind, num);
    }
    return 0;
}

int open_attr(int kind, const char *param)
{
    attr_push(kind, param);
    return 0;
}

bool is_underline(int kind)
{
    switch (kind) {
    case ATTR_UNDERLINE:
    case ATTR_DOUBLE_UL:
    case ATTR_WORD_UL:
    case ATTR_THICK_UL:
    case ATTR_WAVE_UL:
    case ATTR_DOT_UL:
    case ATTR_DASH_UL:
    case ATTR_DOT_DASH_UL:
    case ATTR_2DOT_DASH_UL:
        return true;
    default:
        return false;
    }
}

int color(int kind, const char *warning, char has_param, int param)
{
    if (!has_param || param < 0 || param >= total_colors) {
        warning_handler(warning);
        return 0;
    }
    const ColorEntry &c = color_table[param];
    char text[16];
    snprintf(text, sizeof text, "#%02x%02x%02x", c.red, c.green, c.blue);
    attr_push(kind, text);
    return 0;
}

}  // namespace

int cmd_b(Word, int, char hp, int p) { return toggle(ATTR_BOLD, true, hp, p); }
int cmd_i(Word, int, char hp, int p) { return toggle(ATTR_ITALIC, true, hp, p); }
int cmd_caps(Word, int, char hp, int p) { return toggle(ATTR_CAPS, false, hp, p); }
int cmd_scaps(Word, int, char hp, int p) { return toggle(ATTR_SMALLCAPS, false, hp, p); }
int cmd_super(Word, int, char hp, int p) { return toggle(ATTR_SUPER, false, hp, p); }
int cmd_up(Word, int, char hp, int p) { return toggle(ATTR_SUPER, false, hp, p); }
int cmd_sub(Word, int, char hp, int p) { return toggle(ATTR_SUB, false, hp, p); }
int cmd_dn(Word, int, char hp, int p) { return toggle(ATTR_SUB, false, hp, p); }
int cmd_strike(Word, int, char hp, int p) { return toggle(ATTR_STRIKE, false, hp, p); }
int cmd_striked(Word, int, char hp, int p) { return toggle(ATTR_DBL_STRIKE, false, hp, p); }
int cmd_strikedl(Word, int, char hp, int p) { return toggle(ATTR_DBL_STRIKE, false, hp, p); }
int cmd_shad(Word, int, char hp, int p) { return toggle(ATTR_SHADOW, false, hp, p); }
int cmd_outl(Word, int, char hp, int p) { return toggle(ATTR_OUTLINE, false, hp, p); }
int cmd_emboss(Word, int, char hp, int p) { return toggle_with_number(ATTR_EMBOSS, hp, p); }
int cmd_engrave(Word, int, char hp, int p) { return toggle_with_number(ATTR_ENGRAVE, hp, p); }

int cmd_ul(Word w, int align, char hp, int p)
{
    if (switches_off(hp, p))
        return cmd_ulnone(w, align, hp, p);
    return open_attr(ATTR_UNDERLINE, nullptr);
}

// Underline styles have no off form of their own.
int cmd_uld(Word, int, char, int) { return open_attr(ATTR_DOT_UL, nullptr); }
int cmd_uldb(Word, int, char, int) { return open_attr(ATTR_DOUBLE_UL, nullptr); }
int cmd_ulw(Word, int, char, int) { return open_attr(ATTR_WORD_UL, nullptr); }
int cmd_ulth(Word, int, char, int) { return open_attr(ATTR_THICK_UL, nullptr); }
int cmd_ulthd(Word, int, char, int) { return open_attr(ATTR_THICK_UL, nullptr); }
int cmd_ulthdash(Word, int, char, int) { return open_attr(ATTR_THICK_UL, nullptr); }
int cmd_ulwave(Word, int, char, int) { return open_attr(ATTR_WAVE_UL, nullptr); }
int cmd_uldash(Word, int, char, int) { return open_attr(ATTR_DASH_UL, nullptr); }
int cmd_uldashd(Word, int, char, int) { return open_attr(ATTR_DOT_DASH_UL, nullptr); }
int cmd_uldashdd(Word, int, char, int) { return open_attr(ATTR_2DOT_DASH_UL, nullptr); }

// Generic font families name a list of fonts of that family.
int cmd_fnil(Word, int, char, int) { return open_attr(ATTR_FONTFACE, "Times,TimesRoman,TimesNewRoman"); }
int cmd_froman(Word, int, char, int) { return open_attr(ATTR_FONTFACE, "Times,Palatino"); }
int cmd_fswiss(Word, int, char, int) { return open_attr(ATTR_FONTFACE, "Helvetica,Arial"); }
int cmd_fmodern(Word, int, char, int) { return open_attr(ATTR_FONTFACE, "Courier,Verdana"); }
int cmd_fscript(Word, int, char, int) { return open_attr(ATTR_FONTFACE, "Cursive,ZapfChancery"); }
int cmd_fdecor(Word, int, char, int) { return open_attr(ATTR_FONTFACE, "ZapfChancery"); }
int cmd_ftech(Word, int, char, int) { return open_attr(ATTR_FONTFACE, "Symbol"); }

// \fsN gives the size in half-points; the attribute holds whole points.
int cmd_fs(Word, int, char has_param, int param)
{
    if (!has_param)
        return 0;
    char num[16];
    snprintf(num, sizeof num, "%d", param / 2);
    attr_push(ATTR_FONTSIZE, num);
    return 0;
}

int cmd_cf(Word, int, char hp, int p)
{
    return color(ATTR_FOREGROUND, "font color change attempted is invalid", hp, p);
}

int cmd_cb(Word, int, char hp, int p)
{
    return color(ATTR_BACKGROUND, "font color change attempted is invalid", hp, p);
}

int cmd_highlight(Word, int, char hp, int p)
{
    return color(ATTR_BACKGROUND, "font background color change attempted is invalid", hp, p);
}

// Expansion is given in quarter-points.
int cmd_expand(Word, int, char has_param, int param)
{
    if (!has_param)
        return 0;
    char num[16];
    snprintf(num, sizeof num, "%d", param / 4);
    if (param == 0)
        attr_pop(ATTR_EXPAND);
    else
        attr_push(ATTR_EXPAND, num);
    return 0;
}

int cmd_ulnone(Word, int, char, int)
{
    while (is_underline(attr_read()))
        attr_pop(attr_read());
    return 0;
}

int cmd_nosupersub(Word, int, char, int)
{
    attr_pop(ATTR_SUPER);
    attr_pop(ATTR_SUB);
    return 0;
}

int cmd_plain(Word, int, char, int)
{
    attr_pop_all();
    return 0;
}
