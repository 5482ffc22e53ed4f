#include "diag.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace trovix {

void Diag::text(const char *s, size_t n, trovix_diagnostic_kind kind) const
{
    if (fn)
        fn(user, kind, s, n);
}

void Diag::text(const char *s) const
{
    text(s, strlen(s));
}

void Diag::printf(const char *format, ...) const
{
    if (fn == nullptr)
        return;
    char small[512];
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(small, sizeof small, format, ap);
    va_end(ap);
    if (n < 0)
        return;
    if (static_cast<size_t>(n) < sizeof small) {
        text(small, static_cast<size_t>(n));
        return;
    }
    std::vector<char> big(static_cast<size_t>(n) + 1);
    va_start(ap, format);
    vsnprintf(big.data(), big.size(), format, ap);
    va_end(ap);
    text(big.data(), static_cast<size_t>(n));
}

}  // namespace trovix
