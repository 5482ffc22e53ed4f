#include "sink.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "stop.h"

namespace trovix {

void Sink::deliver(const char *s, size_t n)
{
    if (fn_ == nullptr || failed_ || n == 0)
        return;
    if (fn_(user_, s, n) != 0) {
        failed_ = true;
        throw Stop{1, "trovix: the output could not be written\n"};
    }
}

void Sink::drain()
{
    size_t n = used_;
    used_ = 0;
    deliver(buf_, n);
}

void Sink::flush_quietly() noexcept
{
    try {
        drain();
    } catch (const Stop &) {
    }
}

void Sink::write_slow(const char *s, size_t n)
{
    drain();
    if (n >= size) {
        deliver(s, n);
        return;
    }
    memcpy(buf_, s, n);
    used_ = n;
}

void Sink::printf(const char *format, ...)
{
    char small[512];
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(small, sizeof small, format, ap);
    va_end(ap);
    if (n < 0)
        return;
    if (static_cast<size_t>(n) < sizeof small) {
        write(small, static_cast<size_t>(n));
        return;
    }
    std::vector<char> big(static_cast<size_t>(n) + 1);
    va_start(ap, format);
    vsnprintf(big.data(), big.size(), format, ap);
    va_end(ap);
    write(big.data(), static_cast<size_t>(n));
}

}  // namespace trovix
