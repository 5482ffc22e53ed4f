/*
 * Drains the buffer into the callback and takes pieces too big for the space left, keeping the
 * column and the written total right across deliveries.
 */
#include "sink.h"

#include <cstdarg>

#include "stop.h"
#include "text.h"

namespace trovix {

void Sink::deliver(const char *s, size_t n)
{
    if (fn_ == nullptr || failed_ || discarding_ > 0 || n == 0)
        return;
    if (fn_(user_, s, n) != 0) {
        failed_ = true;
        throw Stop{1, "trovix: the output could not be written\n"};
    }
}

void Sink::drain()
{
    if (counting_) {
        carried_ = column();
        line_start_ = 0;
    }
    size_t n = used_;
    // Emptied before delivery, so that a Stop thrown there cannot leave the same bytes to be sent
    // again.
    used_ = 0;
    passed_ += n;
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
        if (counting_) {
            const void *nl = memrchr(s, '\n', n);
            // The bytes after the last newline: "ab\ncd" gives 5 - 2 - 1 = 2.
            carried_ = nl ? static_cast<size_t>(s + n - static_cast<const char *>(nl)) - 1
                          : carried_ + n;
        }
        passed_ += n;
        deliver(s, n);
        return;
    }
    memcpy(buf_, s, n);
    if (counting_)
        count(buf_, n);
    used_ = n;
}

void Sink::printf(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::string t = vformat(format, ap);
    va_end(ap);
    write(t.data(), t.size());
}

}  // namespace trovix
