/*
 * Passes messages to the caller's callback, every form ending in the sized text(), which counts
 * them.
 */
#include "diag.h"

#include <cstdarg>
#include <cstring>

#include "text.h"

namespace trovix {

void Diag::text(const char *s, size_t n, trovix_diagnostic_kind kind) const
{
    if (fn) {
        messages++;
        fn(user, kind, s, n);
    }
}

void Diag::text(const char *s) const
{
    text(s, strlen(s));
}

void Diag::printf(const char *format, ...) const
{
    // Without a callback the formatting work is skipped too.
    if (fn == nullptr)
        return;
    va_list ap;
    va_start(ap, format);
    std::string t = vformat(format, ap);
    va_end(ap);
    text(t.data(), t.size());
}

}  // namespace trovix
