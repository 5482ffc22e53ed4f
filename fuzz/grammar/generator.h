// The grammar: turns the fuzzer's bytes into an RTF document.  Each byte is
// a choice (which construct comes next, which control word, which
// parameter), so that a mutation of the bytes changes the document's
// structure rather than breaking its syntax.  When the bytes run out every
// choice is the first one, which closes what is open and ends the document.
#ifndef TROVIX_FUZZ_GRAMMAR_GENERATOR_H
#define TROVIX_FUZZ_GRAMMAR_GENERATOR_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace grammar {

class Choices {
public:
    Choices(const uint8_t *data, size_t size) : p_(data), end_(data + size) {}
    // A number below n; 0 once the bytes are used up.
    unsigned pick(unsigned n)
    {
        if (n <= 1 || p_ == end_)
            return 0;
        unsigned v = *p_++;
        if (n > 256 && p_ != end_)
            v = v << 8 | *p_++;
        return v % n;
    }
    // True one time in n, never once the bytes are used up.
    bool chance(unsigned n) { return p_ != end_ && pick(n) == 0; }
    bool empty() const { return p_ == end_; }
    uint8_t byte() { return p_ == end_ ? 0 : *p_++; }

    template <typename T, size_t N>
    const T &one_of(const T (&list)[N])
    {
        return list[pick(N)];
    }

private:
    const uint8_t *p_;
    const uint8_t *end_;
};

// The document the choices make, at most about `max_size` bytes.
std::string generate_document(Choices &choices, size_t max_size);

}  // namespace grammar

#endif
