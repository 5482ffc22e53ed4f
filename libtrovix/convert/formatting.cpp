// Character formatting: each control word opens or closes an attribute in
// the current group's frame, which writes the begin and end tags.  The
// plain toggles and attributes are rows of the control-word table; these
// are the words with more to them.
#include <cstdio>

#include "base/text.h"
#include "internal.h"

namespace trovix {

namespace {

bool switches_off(const Invocation &w)
{
    return w.has_param && w.param == 0;
}

// Emboss and engrave carry their parameter (not written by any tag).
Next toggle_with_number(Conversion &c, int kind, const Invocation &w)
{
    if (switches_off(w)) {
        attr_pop(c, kind);
    } else {
        char num[16];
        format_long(w.has_param ? w.param : 0, num);
        attr_push(c, kind, num);
    }
    return Next::Go;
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

Next color(Conversion &c, int kind, const char *warning, const Invocation &w)
{
    if (!w.has_param || w.param < 0 || w.param >= c.colors.total) {
        c.diag.warning(warning);
        return Next::Go;
    }
    const ColorEntry &e = c.colors.table[w.param];
    // "#rrggbb", as printf's %02x would write it: every coloured run has one.
    static constexpr char hex[] = "0123456789abcdef";
    const unsigned char rgb[3] = {e.red, e.green, e.blue};
    char text[8] = {'#'};
    for (int i = 0; i < 3; i++) {
        text[1 + 2 * i] = hex[rgb[i] >> 4];
        text[2 + 2 * i] = hex[rgb[i] & 15];
    }
    text[7] = 0;
    attr_push(c, kind, text);
    return Next::Go;
}

}  // namespace

// Toggles: the word with parameter 0 switches its attribute off.
Next toggle(Conversion &c, int kind, bool find_pop, const Invocation &w)
{
    if (switches_off(w)) {
        if (find_pop)
            attr_find_pop(c, kind);
        else
            attr_pop(c, kind);
    } else {
        attr_push(c, kind, nullptr);
    }
    return Next::Go;
}

Next open_attr(Conversion &c, int kind, const char *param)
{
    attr_push(c, kind, param);
    return Next::Go;
}

Next cmd_emboss(Conversion &c, const Invocation &w) { return toggle_with_number(c, ATTR_EMBOSS, w); }
Next cmd_engrave(Conversion &c, const Invocation &w) { return toggle_with_number(c, ATTR_ENGRAVE, w); }

Next cmd_ul(Conversion &c, const Invocation &w)
{
    if (switches_off(w))
        return cmd_ulnone(c, w);
    return open_attr(c, ATTR_UNDERLINE, nullptr);
}

// \fsN gives the size in half-points; the attribute holds whole points.
Next cmd_fs(Conversion &c, const Invocation &w)
{
    if (!w.has_param)
        return Next::Go;
    char num[24];  // room for any long, which the compiler cannot rule out
    format_long(w.param / 2, num);
    attr_push(c, ATTR_FONTSIZE, num);
    return Next::Go;
}

Next cmd_cf(Conversion &c, const Invocation &w)
{
    return color(c, ATTR_FOREGROUND, "font color change attempted is invalid", w);
}

Next cmd_cb(Conversion &c, const Invocation &w)
{
    return color(c, ATTR_BACKGROUND, "font color change attempted is invalid", w);
}

Next cmd_highlight(Conversion &c, const Invocation &w)
{
    return color(c, ATTR_BACKGROUND, "font background color change attempted is invalid", w);
}

// Expansion is given in quarter-points.
Next cmd_expand(Conversion &c, const Invocation &w)
{
    if (!w.has_param)
        return Next::Go;
    char num[16];
    format_long(w.param / 4, num);
    if (w.param == 0)
        attr_pop(c, ATTR_EXPAND);
    else
        attr_push(c, ATTR_EXPAND, num);
    return Next::Go;
}

Next cmd_ulnone(Conversion &c, const Invocation &)
{
    while (is_underline(attr_read(c)))
        attr_pop(c, attr_read(c));
    return Next::Go;
}

Next cmd_nosupersub(Conversion &c, const Invocation &)
{
    attr_pop(c, ATTR_SUPER);
    attr_pop(c, ATTR_SUB);
    return Next::Go;
}

Next cmd_plain(Conversion &c, const Invocation &)
{
    attr_pop_all(c);
    return Next::Go;
}

}  // namespace trovix
