/*
 * Reports a null parameter by throwing Stop, its text cut at 255 characters.
 */
#include "stop.h"

#include <cstdio>

namespace trovix {

void internal_null_param(const char *module, int line)
{
    char text[256];
    snprintf(text, sizeof text, "internal error: null pointer param in %s at %d\n", module, line);
    throw Stop{1, text};
}

}  // namespace trovix
