// The color table: {\colortbl;\red255\green0\blue0;...} defines the colors
// that \cf, \cb and \highlight name by index.
#include <cstdlib>
#include <cstring>

#include "internal.h"

namespace trovix {

namespace {

// No clamping: 65535 shifts once to 255, while 256 becomes 1.
int component(const char *digits)
{
    int v = atoi(digits);
    // 16-bit components come down to 8 bits.
    while (v > 255)
        v >>= 8;
    return v;
}

// An entry is stored only at its semicolon, so a leading bare one takes index 0 as 0,0,0 and
// \red255\green0\blue0; after it takes index 1.
void process_color_table(Conversion &c, Word w)
{
    ColorState &colors = c.colors;
    int red = 0, green = 0, blue = 0;
    for (Word cur = w; cur != NO_WORD; cur = c.tree.next(cur)) {
        const char *s = c.tree.string(cur);
        // A word without a string ends the table early; once max_colors entries are stored, the
        // rest are dropped.
        if (s == nullptr || colors.total >= ColorState::max_colors)
            break;
        if (strncmp(s, "\\red", 4) == 0) {
            red = component(s + 4);
        } else if (strncmp(s, "\\green", 6) == 0) {
            green = component(s + 6);
        } else if (strncmp(s, "\\blue", 5) == 0) {
            blue = component(s + 5);
        } else if (strcmp(s, ";") == 0) {
            ColorEntry &e = colors.table[colors.total++];
            e.red = static_cast<unsigned char>(red);
            e.green = static_cast<unsigned char>(green);
            e.blue = static_cast<unsigned char>(blue);
            debug_comment(c, "storing color entry %d: %02x%02x%02x", colors.total - 1, red, green,
                          blue);
            // Without this reset, an entry naming only some components would inherit the others
            // from the entry before.
            red = green = blue = 0;
        }
    }
    debug_comment(c, "color table had %d entries", colors.total);
}

}  // namespace

Next cmd_colortbl(Conversion &c, const Invocation &w)
{
    Word next = c.tree.next(w.word);
    if (next != NO_WORD)
        process_color_table(c, next);
    // The words were already read through the tree above, so the walk need not visit them.
    return Next::SkipGroup;
}

}  // namespace trovix
