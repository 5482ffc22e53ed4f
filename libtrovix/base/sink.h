// The buffered byte stream that carries output to the caller's callback.
#ifndef TROVIX_BASE_SINK_H
#define TROVIX_BASE_SINK_H

#include <cstddef>
#include <cstring>

#include "base/copy.h"
#include "trovix/trovix.h"

namespace trovix {

class Sink {
public:
    Sink() = default;
    Sink(const Sink &) = delete;
    Sink &operator=(const Sink &) = delete;

    void set_target(trovix_write_fn fn, void *user)
    {
        fn_ = fn;
        user_ = user;
    }
    trovix_write_fn target() const { return fn_; }
    void *target_user() const { return user_; }

    void putc(int c)
    {
        if (used_ == size)
            drain();
        buf_[used_++] = static_cast<char>(c);
        if (counting_ && c == '\n')
            newline_at(used_);
    }

    void write(const char *s, size_t n)
    {
        if (n <= size - used_) {
            char *d = buf_ + used_;
            if (n < 16)
                copy_small(d, s, n);  // most pieces are a word or a tag
            else
                memcpy(d, s, n);
            if (counting_)
                count(d, n);
            used_ += n;
        } else {
            write_slow(s, n);
        }
    }

    void puts(const char *s) { write(s, strlen(s)); }

    // With lines counted, column() is the number of bytes written since the
    // last newline.  Counting costs a scan of every piece, so it is asked for.
    void count_lines() { counting_ = true; }
    size_t column() const { return carried_ + (used_ - line_start_); }
    // How many bytes were written so far, delivered or not: a position in
    // the output that grows with every write.
    unsigned long long written() const { return passed_ + used_; }
    void printf(const char *format, ...) __attribute__((format(printf, 2, 3)));
    // Hands everything buffered to the callback.  A callback that refuses
    // ends the conversion (Stop, status 1).
    void flush() { drain(); }
    // The same, where a refusal can no longer be reported.
    void flush_quietly() noexcept;

    // Between these two calls nothing written reaches the callback (a
    // personality that writes no comments); what was written before is
    // delivered first.  Pairs of them may nest.  The buffer's fast paths
    // stay as they are: only a delivery looks at the count.
    void begin_discard()
    {
        if (discarding_ == 0)
            drain();
        discarding_++;
    }
    void end_discard()
    {
        if (--discarding_ == 0) {
            passed_ += used_;
            used_ = 0;
        }
    }

private:
    static constexpr size_t size = 1 << 16;
    void drain();
    void write_slow(const char *s, size_t n);
    void deliver(const char *s, size_t n);
    void newline_at(size_t pos)
    {
        line_start_ = pos;
        carried_ = 0;
    }
    // The newline nearest the end of a piece just copied to d.
    void count(const char *d, size_t n)
    {
        if (const void *nl = memrchr(d, '\n', n))
            newline_at(static_cast<size_t>(static_cast<const char *>(nl) - buf_) + 1);
    }

    char buf_[size];
    size_t used_ = 0;
    // The line goes on from buf_[line_start_], after carried_ bytes that
    // were on it before (already delivered).
    size_t line_start_ = 0;
    size_t carried_ = 0;
    unsigned long long passed_ = 0;  // bytes that left the buffer
    bool counting_ = false;
    trovix_write_fn fn_ = nullptr;
    void *user_ = nullptr;
    bool failed_ = false;
    int discarding_ = 0;
};

}  // namespace trovix

#endif
