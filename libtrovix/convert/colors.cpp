// The color table: {\colortbl;\red255\green0\blue0;...} defines the colors
// that \cf, \cb and \highlight name by index.
#include <cstdlib>
#include <cstring>

#include "error.h"
#include "internal.h"
#include "util.h"

ColorEntry color_table[MAX_COLORS];
int total_colors = 0;

static int component(const char *digits)
{
    int v = atoi(digits);
    // 16-bit components come down to 8 bits.
    while (v > 255)
        v >>= 8;
    return v;
}

void process_color_table(Word w)
{
    CHECK_PARAM_NOT_NULL("libtrovix/convert/colors", w);
    int red = 0, green = 0, blue = 0;
    for (Word cur = w; cur != NO_WORD; cur = word_next(cur)) {
        const char *s = word_string(cur);
        if (s == nullptr)
            break;
        if (total_colors >= MAX_COLORS)
            break;
        if (strncmp(s, "\\red", 4) == 0) {
            red = component(s + 4);
        } else if (strncmp(s, "\\green", 6) == 0) {
            green = component(s + 6);
        } else if (strncmp(s, "\\blue", 5) == 0) {
            blue = component(s + 5);
        } else if (strcmp(s, ";") == 0) {
            ColorEntry &c = color_table[total_colors];
            c.red = static_cast<unsigned char>(red);
            c.green = static_cast<unsigned char>(green);
            c.blue = static_cast<unsigned char>(blue);
            total_colors++;
            debug_comment("storing color entry %d: %02x%02x%02x", total_colors - 1, red, green,
                          blue);
            red = green = blue = 0;
        }
    }
    debug_comment("color table had %d entries", total_colors);
}

int cmd_colortbl(Word w, int, char, int)
{
    Word next = word_next(w);
    if (next != NO_WORD)
        process_color_table(next);
    return 1;
}

void colors_reset()
{
    total_colors = 0;
}
