#include "reader.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

#include "base/stop.h"
#include "scan.h"

namespace trovix {

namespace {

// A test build reads in tiny pieces, so that every way a token can span
// two reads is taken.
#ifndef TROVIX_READ_SIZE
#define TROVIX_READ_SIZE (1 << 16)
#endif
constexpr size_t read_size = TROVIX_READ_SIZE;

// Bytes that end a text run or need a look of their own inside one.
enum : unsigned char { RUN_PLAIN = 0, RUN_END = 1, RUN_LINE = 2, RUN_NUL = 3 };

struct RunClasses {
    unsigned char c[256];
    constexpr RunClasses() : c()
    {
        c[static_cast<unsigned char>('{')] = c[static_cast<unsigned char>('}')] = RUN_END;
        c[static_cast<unsigned char>('\\')] = c[static_cast<unsigned char>(' ')] = RUN_END;
        c[static_cast<unsigned char>('\t')] = RUN_END;
        c[static_cast<unsigned char>('\r')] = c[static_cast<unsigned char>('\n')] = RUN_LINE;
        c[0] = RUN_NUL;
    }
};
constexpr RunClasses run_classes;

// Only font and font-size words can repeat (see repeats()): most words
// end at this look.
inline bool font_word(const char *s, size_t len)
{
    return len >= 3 && s[0] == '\\' && s[1] == 'f';
}

}  // namespace

Reader::Reader(const Input &in, WordTree &tree, Allocations &alloc, const Diag *diag)
    : in_(in), tree_(tree), alloc_(alloc), diag_(diag), chains_(1)
{
    tree_.set_source(this);
}

Reader::~Reader()
{
    tree_.set_source(nullptr);
    free(input_str_);
}

bool Reader::refill()
{
    settle_pending();
    read_buf_index_ = 0;
    read_buf_end_ = 0;
    if (in_.read == nullptr) {
        // Bytes in memory are read in place, all at once.
        if (memory_given_ || in_.size == 0)
            return false;
        memory_given_ = true;
        read_buf_ = in_.data;
        read_buf_end_ = in_.size;
        return true;
    }
    if (own_buf_.empty())
        own_buf_.resize(read_size);
    read_buf_ = own_buf_.data();
    if (in_.out != nullptr)
        in_.out->flush();
    long got = in_.read(in_.user, reinterpret_cast<char *>(own_buf_.data()), read_size);
    if (got <= 0)
        return false;
    read_buf_end_ = static_cast<size_t>(got) > read_size ? read_size : static_cast<size_t>(got);
    return true;
}

// Starts a fresh word.  One buffer serves every word; the allocation figure
// still counts a 10-byte buffer per word that doubles when it fills.
void Reader::new_word()
{
    current_max_length_ = 10;
    if (input_str_ == nullptr) {
        input_str_capacity_ = 4096;
        input_str_ = static_cast<char *>(malloc(input_str_capacity_));
        if (input_str_ == nullptr)
            fatal("Cannot allocate word storage");
    }
    input_len_ = 0;
    input_has_nul_ = false;
}

void Reader::grow_word_storage(size_t needed)
{
    size_t cap = input_str_capacity_;
    while (cap < needed)
        cap *= 2;
    char *bigger = static_cast<char *>(realloc(input_str_, cap));
    if (bigger == nullptr)
        fatal("Out of memory while resizing buffer");
    input_str_ = bigger;
    input_str_capacity_ = cap;
}

__attribute__((always_inline)) inline void Reader::store(int c)
{
    if (c == 0)
        input_has_nul_ = true;
    if (input_len_ + 2 > input_str_capacity_)
        grow_word_storage(input_len_ + 2);
    input_str_[input_len_++] = static_cast<char>(c);
}

inline void Reader::store_run(const unsigned char *p, size_t n)
{
    if (input_len_ + n + 1 > input_str_capacity_)
        grow_word_storage(input_len_ + n + 1);
    memcpy(input_str_ + input_len_, p, n);
    input_len_ += n;
}

// The allocation figure counts a 10-byte buffer per word, doubled while
// the word's `n` bytes and a NUL do not fit.
inline void Reader::count_word(size_t n)
{
    alloc_.add(10);
    while (n + 1 >= current_max_length_) {
        current_max_length_ *= 2;
        alloc_.add(current_max_length_);
    }
}

__attribute__((always_inline)) inline bool Reader::finish_word()
{
    // A NUL byte in the input ends the word's text, as for any C string.
    size_t len = input_has_nul_ ? strnlen(input_str_, input_len_) : input_len_;
    return finish_word_at(input_str_, len, input_len_);
}

// The word whose `len` bytes are at `s` (the word's storage or the read
// buffer), `stored` bytes read for it: counted, and added unless it only
// repeats.
__attribute__((always_inline)) inline bool Reader::finish_word_at(const char *s, size_t len,
                                                              size_t stored)
{
    count_word(stored);
    if (simplify && font_word(s, len) && repeats(s, len))
        return false;
    add_word(s, len);
    return true;
}

// A control word's bytes after the backslash just read, `n` of them in the
// read buffer: where the word is, the backslash with them.  That is the
// buffer when the byte before them is a backslash (whether or not the one
// read came from there), else the word's storage.
__attribute__((always_inline)) inline const char *Reader::word_at(
    const unsigned char *after_backslash, size_t n)
{
    if (after_backslash > read_buf_ && after_backslash[-1] == '\\')
        return reinterpret_cast<const char *>(after_backslash - 1);
    store('\\');
    store_run(after_backslash, n);
    return input_str_;
}

// `s` holds `len` bytes, not always a NUL after them.
__attribute__((always_inline)) inline void Reader::add_word(const char *s, size_t len)
{
    if (first_of_outer_) {
        outer_is_rtf_ = len >= 4 && strncmp(s, "\\rtf", 4) == 0 &&
                        (len == 4 || isdigit(static_cast<unsigned char>(s[4])));
        first_of_outer_ = false;
    }
    note_content();
    tree_.add_text(s, len);
}

// \binN: the N bytes that follow are binary data.  Those of a picture are
// kept (the conversion saves them as the picture's bytes), others skipped.
// A count beyond the end of the input ends the input, and never more is
// kept than the input holds, so a hostile count costs nothing.
void Reader::skip_binary(uint64_t n)
{
    if (n <= read_buf_end_ - read_buf_index_) {
        read_buf_index_ += n;
        return;
    }
    uint64_t rest = n - (read_buf_end_ - read_buf_index_);
    read_buf_index_ = read_buf_end_;
    while (rest > 0 && refill()) {
        size_t here = read_buf_end_ - read_buf_index_;
        if (rest < here) {
            read_buf_index_ += rest;
            return;
        }
        rest -= here;
        read_buf_index_ = read_buf_end_;
    }
}

// The count of a \binN word just read, or false when the word is another.
bool Reader::binary_count(uint64_t *count) const
{
    if (input_len_ < 5 || memcmp(input_str_, "\\bin", 4) != 0 ||
        !isdigit(static_cast<unsigned char>(input_str_[4])))
        return false;
    uint64_t n = 0;
    for (size_t i = 4; i < input_len_ && isdigit(static_cast<unsigned char>(input_str_[i])); i++) {
        unsigned d = static_cast<unsigned>(input_str_[i] - '0');
        n = n > (UINT64_MAX - d) / 10 ? UINT64_MAX : n * 10 + d;
    }
    *count = n;
    return true;
}

// After a \binN word: its data, kept with the word when `keep` (after the
// NUL that ends the word's name, see WordTree::binary) and skipped when not.
// Returns whether the word was stored here.
bool Reader::read_binary(bool keep)
{
    uint64_t n;
    if (!binary_count(&n))
        return false;
    keep = keep && n > 0;
    if (keep) {
        count_word(input_len_);
        store(0);
    }
    // The data begins right after the count: a byte that ended the control
    // word and was pushed back is the first byte of the data.
    while (n > 0 && ungot_[0] >= 0) {
        if (keep)
            store(ungot_[0]);
        ungot_[0] = ungot_[1];
        ungot_[1] = ungot_[2];
        ungot_[2] = -1;
        n--;
    }
    if (!keep) {
        skip_binary(n);
        return false;
    }
    while (n > 0 && input_len_ < max_binary) {
        if (read_buf_index_ >= read_buf_end_ && !refill())
            break;
        size_t here = read_buf_end_ - read_buf_index_;
        size_t take = n < here ? static_cast<size_t>(n) : here;
        if (take > max_binary - input_len_)
            take = max_binary - input_len_;
        store_run(read_buf_ + read_buf_index_, take);
        read_buf_index_ += take;
        n -= take;
    }
    skip_binary(n);
    last_returned_ch_ = 0;
    add_word(input_str_, input_len_);
    return true;
}

inline int Reader::next_char()
{
    bool after_word_backslash = backslash_starts_word_;
    backslash_starts_word_ = false;
    if (ungot_[0] >= 0) {
        int c = ungot_[0];
        ungot_[0] = ungot_[1];
        ungot_[1] = ungot_[2];
        ungot_[2] = -1;
        return deliver(c);
    }
    for (;;) {
        if (read_buf_index_ >= read_buf_end_ && !refill())
            return -1;
        int c = read_buf_[read_buf_index_++];
        if (c == '\r')
            continue;
        if (c == '\n') {
            lineno++;
            if (after_word_backslash && last_returned_ch_ == '\\') {
                unget(' ');
                unget('r');
                unget('a');
                return deliver('p');
            }
            return deliver('\n');
        }
        if (c == '\t')
            c = ' ';
        return deliver(c);
    }
}

int Reader::getchar()
{
    return next_char();
}

void Reader::unget(int c)
{
    if (ungot_[2] >= 0)
        fatal("More than 3 ungot chars");
    ungot_[2] = ungot_[1];
    ungot_[1] = ungot_[0];
    ungot_[0] = c;
}

// Fast path of a text run: while nothing is pushed back, ordinary bytes are
// taken straight from the read buffer.
void Reader::read_text_run(int first)
{
    store(first);
    for (;;) {
        if (ungot_[0] < 0) {
            while (read_buf_index_ < read_buf_end_) {
                const unsigned char *start = read_buf_ + read_buf_index_;
                const unsigned char *end = read_buf_ + read_buf_end_;
                const unsigned char *p = scan::run_end(start, end);
                if (p > start) {
                    store_run(start, static_cast<size_t>(p - start));
                    last_returned_ch_ = p[-1];
                    read_buf_index_ += static_cast<size_t>(p - start);
                }
                if (p == end)
                    break;
                unsigned char c = *p;
                unsigned char cls = run_classes.c[c];
                if (cls == RUN_END)
                    return;  // left in the buffer: read again as the next word
                read_buf_index_++;
                if (cls == RUN_NUL) {
                    last_returned_ch_ = 0;
                    store(0);
                } else if (c == '\n') {
                    lineno++;
                }
            }
        }
        int c = next_char();
        if (c == -1)
            return;
        if (c == '{' || c == '}' || c == '\\' || c == ' ') {
            unget(c);
            return;
        }
        if (c == '\n')
            continue;
        store(c);
    }
}

void Reader::read_control_word(int c)
{
    // The backslash is already stored; c is the character after it.
    bool in_param = false;
    name_end_ = SIZE_MAX;
    for (;;) {
        if (c == -1)
            return;
        if (c == '{' || c == '}' || c == '\\' || c == ';') {
            unget(c);
            return;
        }
        if (c == ' ' || c == '\n')
            return;
        if (in_param) {
            if (!isdigit(c)) {
                unget(c);
                return;
            }
        } else if (isdigit(c) || c == '-') {
            in_param = true;
            name_end_ = input_len_;
        }
        store(c);
        // Plain name bytes and parameter digits come straight from the read
        // buffer; anything else takes the general path.
        if (ungot_[0] < 0 && read_buf_index_ < read_buf_end_) {
            const unsigned char *start = read_buf_ + read_buf_index_;
            const unsigned char *end = read_buf_ + read_buf_end_;
            const unsigned char *p = start;
            if (!in_param) {
                p = scan::name_end_bytewise(p, end);
                if (p < end && (*p == '-' || static_cast<unsigned>(*p - '0') < 10)) {
                    in_param = true;
                    name_end_ = input_len_ + static_cast<size_t>(p - start);
                    p++;
                }
            }
            if (in_param)
                p = scan::digits_end(p, end);
            if (p > start) {
                store_run(start, static_cast<size_t>(p - start));
                last_returned_ch_ = p[-1];
                read_buf_index_ += static_cast<size_t>(p - start);
            }
        }
        c = next_char();
    }
}

// Whether skip_spaces() has nothing to do: with nothing pushed back, a byte
// in the buffer that is no space, tab or line end.
__attribute__((always_inline)) inline bool Reader::no_spaces_next() const
{
    if (ungot_[0] >= 0 || read_buf_index_ >= read_buf_end_)
        return false;
    unsigned char b = read_buf_[read_buf_index_];
    return b != ' ' && b != '\t' && b != '\r' && b != '\n';
}

// The spaces and tabs after a space, which read as one space word with it;
// what follows them is left to be read next.
void Reader::skip_spaces()
{
    for (;;) {
        if (ungot_[0] < 0) {
            const unsigned char *p = read_buf_ + read_buf_index_;
            const unsigned char *end = read_buf_ + read_buf_end_;
            const unsigned char *q = p;
            while (q < end && (*q == ' ' || *q == '\t'))
                q++;
            if (q > p) {
                last_returned_ch_ = ' ';
                read_buf_index_ += static_cast<size_t>(q - p);
            }
            if (q < end && *q != '\r' && *q != '\n')
                return;
        }
        int c = next_char();
        if (c != ' ') {
            if (c != -1)
                unget(c);
            return;
        }
    }
}

// A run of text in a chain whose words nothing reads one by one: the text
// words and spaces up to the next control word, brace or lone ';' become
// one word (see runs.h), the same bytes the words one by one would hold.
// `first` is a space or the first byte of a text word; a ';' or a NUL byte
// where a word would begin is left for a word of its own, and the bytes
// after a NUL inside a word are left out, as that word's text ends there.
// A run that reaches the end of a read with a read's worth of bytes ends
// before the word it is in, which starts the next run: text without control
// words is held a piece at a time, not whole.
void Reader::read_run(int first)
{
    bool word_start = first == ' ';
    bool dropping = false;  // after a NUL, up to the end of its word
    const unsigned char *at = read_buf_ + read_buf_index_;
    if (read_buf_index_ > 0 && at[-1] == first) {
        pending_ = at - 1;  // (the same byte, whether read from there or pushed back)
        pending_end_ = at;
    } else {
        store(first);
    }
    if (word_start && !no_spaces_next())
        skip_spaces();
    for (;;) {
        if (ungot_[0] < 0) {
            while (read_buf_index_ < read_buf_end_) {
                const unsigned char *start = read_buf_ + read_buf_index_;
                const unsigned char *end = read_buf_ + read_buf_end_;
                if (word_start && (*start == ';' || *start == 0))
                    return;
                // Single spaces between words stay in the run as they are,
                // but for the word after a NUL, which is left out.
                const unsigned char *p =
                    dropping ? scan::run_end(start, end) : scan::text_end(start, end);
                if (p > start) {
                    if (!dropping)
                        keep(start, static_cast<size_t>(p - start));
                    last_returned_ch_ = p[-1];
                    read_buf_index_ += static_cast<size_t>(p - start);
                    word_start = false;
                }
                if (p == end) {
                    if (!dropping && cut_before(start, end))
                        return;
                    break;
                }
                unsigned char c = *p;
                if (c == '\\' || c == '{' || c == '}')
                    return;  // left in the buffer: read again as the next word
                read_buf_index_++;
                if (c == ' ' || c == '\t') {
                    last_returned_ch_ = ' ';
                    if (c == ' ') {
                        keep(p, 1);
                    } else {
                        settle_pending();
                        store(' ');
                    }
                    dropping = false;
                    word_start = true;
                    // Mostly one space between words: nothing more to skip.
                    if (no_spaces_next())
                        continue;
                    skip_spaces();
                    if (ungot_[0] >= 0)
                        break;
                } else if (c == '\n') {
                    last_returned_ch_ = '\n';
                    lineno++;
                } else if (c == 0) {
                    last_returned_ch_ = 0;
                    dropping = true;  // never at a word's start: checked above
                }
            }
        }
        settle_pending();  // what follows is stored
        int c = next_char();
        if (c == -1)
            return;
        if (c == '{' || c == '}' || c == '\\' || (word_start && (c == ';' || c == 0))) {
            unget(c);
            return;
        }
        if (c == '\n')
            continue;
        if (c == ' ') {
            store(' ');
            dropping = false;
            word_start = true;
            skip_spaces();
            continue;
        }
        word_start = false;
        if (c == 0)
            dropping = true;
        else if (!dropping)
            store(c);
    }
}

// At the end of a read: a run of a read's worth of bytes or more ends
// before its last word, which is read again as the start of the next run.
// The bytes from `from` to `end`, the buffer's end, were kept as they are
// (single spaces among them); the word began after the last space there,
// or at `from` when the byte before it was a space or a tab.  Returns
// whether the run ends there.
bool Reader::cut_before(const unsigned char *from, const unsigned char *end)
{
    size_t held = input_len_ + static_cast<size_t>(pending_end_ - pending_);
    if (held < read_size)
        return false;
    const unsigned char *word = from;
#if defined(__linux__)
    if (const void *space = memrchr(from, ' ', static_cast<size_t>(end - from)))
        word = static_cast<const unsigned char *>(space) + 1;
#else
    for (const unsigned char *q = end; q > from; q--)
        if (q[-1] == ' ') {
            word = q;
            break;
        }
#endif
    if (word == from && !(from > read_buf_ && (from[-1] == ' ' || from[-1] == '\t')))
        return false;  // the word began before: its start is not in hand
    size_t n = static_cast<size_t>(end - word);
    if (held <= n)
        return false;
    // The word's bytes are the run's last: pending in the buffer, or stored.
    if (pending_ != pending_end_)
        pending_end_ -= n;
    else
        input_len_ -= n;
    read_buf_index_ = static_cast<size_t>(word - read_buf_);
    last_returned_ch_ = ' ';
    return true;
}

// The bytes of a run at p in the read buffer, after those kept so far.
inline void Reader::keep(const unsigned char *p, size_t n)
{
    if (p == pending_end_ && input_len_ == 0) {
        pending_end_ += n;
        return;
    }
    settle_pending();
    store_run(p, n);
}

// The run's bytes taken from the buffer so far are stored.
inline void Reader::settle_pending()
{
    if (pending_ == pending_end_)
        return;
    const unsigned char *p = pending_;
    size_t n = static_cast<size_t>(pending_end_ - pending_);
    pending_ = pending_end_ = nullptr;
    store_run(p, n);
}

// A run read: from the buffer when all of it is there as it reads.
__attribute__((always_inline)) inline bool Reader::finish_run()
{
    if (pending_ != pending_end_ && input_len_ == 0) {
        const char *s = reinterpret_cast<const char *>(pending_);
        size_t n = static_cast<size_t>(pending_end_ - pending_);
        pending_ = pending_end_ = nullptr;
        return finish_word_at(s, n, n);
    }
    settle_pending();
    return finish_word();
}

// Destinations whose handlers read the words after them one by one (the
// tables, the information group, fields and their entries, pictures) and
// the groups a paragraph layer reads by name: in the rest of such a chain
// and in the groups inside it, every word stays a word of its own.
// (Inline: most words end at the first look.)
__attribute__((always_inline)) inline bool Reader::keeps_words(const char *word,
                                                             size_t word_len) const
{
    static constexpr std::string_view names[] = {
        "colortbl", "field", "fldinst", "fonttbl", "footnote", "hlinkbase", "info",
        "listoverridetable", "listtable", "listtext", "pict", "pntext", "pntxta", "pntxtb",
        "stylesheet", "tc", "tcn", "xe"};
    // For each first letter, the lengths of those names (most control
    // words end at this look) and which of them begin with it.
    static constexpr struct Lengths {
        uint32_t of[256];
        uint32_t names_of[256];
        constexpr Lengths() : of(), names_of()
        {
            for (size_t i = 0; i < std::size(names); i++) {
                of[static_cast<unsigned char>(names[i][0])] |= 1u << names[i].size();
                names_of[static_cast<unsigned char>(names[i][0])] |= 1u << i;
            }
        }
    } lengths;
    static_assert(std::size(names) <= 32);
    const char *name = word + 1;
    size_t len = (name_end_ < word_len ? name_end_ : word_len) - 1;
    unsigned char first = static_cast<unsigned char>(name[0]);
    if (len >= 32 || !(lengths.of[first] >> len & 1))
        return false;
    for (uint32_t m = lengths.names_of[first]; m != 0; m &= m - 1) {
        std::string_view n = names[__builtin_ctz(m)];
        if (n.size() == len && memcmp(n.data(), name, len) == 0)
            return true;
    }
    return false;
}

// A control word whose name, parameter and ending byte are all in the read
// buffer, with nothing pushed back, is taken from there at once (the
// backslash just read is not needed: it is written anew).  Returns -1 when
// the general path must read it (a name that a CR or NUL interrupts, \binN,
// the buffer's end), else whether a node was appended.
int Reader::read_control_word_fast()
{
    if (ungot_[0] >= 0)
        return -1;
    const unsigned char *name = read_buf_ + read_buf_index_;
    const unsigned char *end = read_buf_ + read_buf_end_;
    if (name < end && *name == '\'')
        return read_escapes_fast(name);
    if (end - name > 3 && name[0] == 'u' && !keep_words_ &&
        (static_cast<unsigned>(name[1] - '0') < 10 || name[1] == '-')) {
        int run = read_unicode_run(name);
        if (run >= 0)
            return run;
    }
    if (name >= end || (scan::classes.c[*name] & scan::NAME) || *name == '_' || *name == '~')
        return -1;  // a symbol, a digit or a byte the name cannot begin with
    const unsigned char *q = scan::name_end_bytewise(name + 1, end);
    size_t param = SIZE_MAX;
    if (q < end && (*q == '-' || static_cast<unsigned>(*q - '0') < 10)) {
        param = static_cast<size_t>(q - name) + 1;
        q = scan::digits_end(q + 1, end);
    }
    if (q >= end || *q == '\r' || *q == 0)
        return -1;
    size_t len = static_cast<size_t>(q - name);
    if (param == 4 && memcmp(name, "bin", 3) == 0)
        return -1;
    // A space, tab or line end after the word is part of it; anything else
    // is read next.
    bool ends_here = *q == ' ' || *q == '\t' || *q == '\n';
    if (*q == '\n')
        lineno++;
    last_returned_ch_ = ends_here ? ' ' : name[len - 1];
    read_buf_index_ += len + (ends_here ? 1 : 0);
    const char *word = word_at(name, len);
    name_end_ = param;
    if (len == 4 && memcmp(word, "\\pict", 5) == 0 && pict_level_ == no_pict)
        pict_level_ = open_groups_.size();
    if (!keep_words_)
        keep_words_ = keeps_words(word, len + 1);
    return finish_word_at(word, len + 1, len + 1) ? 1 : 0;
}

// \'hh after a backslash just read, with both digits in the buffer and
// nothing pushed back; where nothing reads words one by one, the escapes
// right after it that are whole in the buffer join its word, up to 1024
// of them (see runs.h).  `quote` is at the quote.  Returns -1 when the
// general path must read it, else 1.
int Reader::read_escapes_fast(const unsigned char *quote)
{
    const unsigned char *end = read_buf_ + read_buf_end_;
    auto digit = [](unsigned char b) { return run_classes.c[b] == RUN_PLAIN; };
    if (end - quote < 3 || !digit(quote[1]) || !digit(quote[2]))
        return -1;  // a line end, tab, NUL, space, brace or backslash among them
    const unsigned char *p = quote + 3;
    constexpr int most = 1024;
    for (int n = 1; n < most && !keep_words_ && end - p >= 4 && p[0] == '\\' && p[1] == '\'' &&
                    digit(p[2]) && digit(p[3]);
         n++)
        p += 4;
    return take_word(quote, p);
}

// The bytes from `from` (after a backslash just read) to `to`, taken from
// the buffer as one word, the backslash written anew.  Returns 1.
__attribute__((always_inline)) inline int Reader::take_word(const unsigned char *from,
                                                        const unsigned char *to)
{
    last_returned_ch_ = to[-1];
    read_buf_index_ = static_cast<size_t>(to - read_buf_);
    size_t n = static_cast<size_t>(to - from);
    const char *word = word_at(from, n);
    alloc_.add(10);
    add_word(word, n + 1);
    return 1;
}

// \uN and its fallback, one after another (see runs.h), after a backslash
// just read, where nothing reads words one by one: as many as are whole in
// the buffer, up to 1024, are one word.  `u` is at the u.  Returns -1 when
// not even the first is whole, else 1.
int Reader::read_unicode_run(const unsigned char *u)
{
    const unsigned char *end = read_buf_ + read_buf_end_;
    auto digit = [](unsigned char b) { return static_cast<unsigned>(b - '0') < 10; };
    auto plain = [](unsigned char b) { return run_classes.c[b] == RUN_PLAIN; };
    const unsigned char *p = u, *taken = u;
    for (int n = 0; n < 1024 && end - p >= 20; n++) {  // an element reads at most 17 bytes
        // p is at a 'u' with a digit or '-' after it
        const unsigned char *q = p + (p[1] == '-' ? 2 : 1);
        int digits = scan::leading_digits8(q);
        if (digits == 0 || digits == 8)
            break;  // no number, or a long one
        q += digits;
        if (*q == ' ')
            q++;
        if (plain(q[0]) && q[0] != ';' && (q[1] == '\\' || q[1] == '}'))
            q += 1;  // a byte, a word of its own
        else if (plain(q[0]) && q[0] != ';' && q[1] == ' ' && (q[2] == '\\' || q[2] == '}'))
            q += 2;  // a byte and a space, a word of their own
        else if (q[0] == '\\' && q[1] == '\'' && plain(q[2]) && plain(q[3]))
            q += 4;  // an escape
        else
            break;
        taken = q;
        if (!(q[0] == '\\' && q[1] == 'u' && (digit(q[2]) || q[2] == '-')))
            break;
        p = q + 1;
    }
    return taken == u ? -1 : take_word(u, taken);
}

Word Reader::read()
{
    while (read_more()) {
    }
    return tree_.first();
}

Word Reader::start()
{
    return tree_.first();
}

// The next pieces of the input: words, braces, or the end of the document,
// where the groups still open are closed and the top-level chain ends.
// Some tokens are read at once, as long as the bytes already read hold
// them (a pipe is not waited on for more than the conversion needs).  The
// tokens end where a picture begins or ends: its data may be megabytes in
// one word, which the words before it should not wait for, nor should the
// next picture be read before this one is converted.  Returns false once
// the end is past.
bool Reader::read_more()
{
    if (!started_) {
        keep_words_ = keep_all_words;
        started_ = true;
    }
    constexpr int batch = 64;
    constexpr size_t enough = 4096;  // bytes in hand for another token
    bool appended = false;
    size_t pict_level = pict_level_;
    for (int k = 0; !ended_; k++) {
        appended |= read_token();
        if (appended && (k + 1 >= batch || read_buf_end_ - read_buf_index_ < enough ||
                         pict_level_ != pict_level))
            break;
    }
    return appended;
}

void Reader::end_document()
{
    // An unclosed group is closed at the end of the input.
    unclosed_groups = open_groups_.size();
    while (!open_groups_.empty()) {
        tree_.close_group(open_groups_.back().group);
        open_groups_.pop_back();
    }
    tree_.end();
    ended_ = true;
}

// A group opens: its chain starts with the words kept apart or not as the
// chain around it, and with nothing repeated yet.
void Reader::open_group()
{
    if (first_of_outer_ || open_groups_.empty())
        outer_is_rtf_ = false;  // the outermost group starts with a group, or anew
    open_groups_.push_back(Open{tree_.open_group(), keep_words_});
    if (open_groups_.size() <= max_simplified_depth) {
        if (chains_open_ == chains_.size()) {
            chains_.emplace_back();
        } else {
            Chain &ch = chains_[chains_open_];
            ch.has_content = false;
            ch.last[0].clear();
            ch.last[1].clear();
        }
        chains_open_++;
    }
    first_of_outer_ = open_groups_.size() == 1;
}

// Returns whether the brace ended the document.
bool Reader::close_group()
{
    if (open_groups_.empty())
        return true;  // the outermost level ends here; the rest is not read
    tree_.close_group(open_groups_.back().group);
    keep_words_ = open_groups_.back().kept;
    open_groups_.pop_back();
    if (open_groups_.size() < max_simplified_depth)
        chains_open_--;
    first_of_outer_ = false;
    if (open_groups_.size() < pict_level_)
        pict_level_ = no_pict;
    // The brace that closes the \rtf group ends the document: what follows
    // it (a writer's trailing data) is no part of it.
    return open_groups_.empty() && outer_is_rtf_;
}

// The first character of a token: line ends before it are passed over.
inline int Reader::first_char()
{
    int c = next_char();
    while (c == '\n')
        c = next_char();
    return c;
}

// Reads one token.  Returns whether it appended a node to the tree (a
// skipped \bin's data or a left-out repeat appends none).
__attribute__((always_inline)) inline bool Reader::read_token()
{
    new_word();
    int c;
    if (ungot_[0] < 0 && read_buf_end_ - read_buf_index_ >= 2) {
        // One byte of text or one space before a control word (mostly the
        // fallback of a \u character, or the space between two words): its
        // word at once.
        unsigned char b = read_buf_[read_buf_index_];
        if ((run_classes.c[b] == RUN_PLAIN && b != ';') || b == ' ') {
            if (read_buf_[read_buf_index_ + 1] == '\\') {
                last_returned_ch_ = b;
                const char *at = reinterpret_cast<const char *>(read_buf_ + read_buf_index_++);
                return finish_word_at(at, 1, 1);
            }
        }
        // Any other byte but a line end or a tab: as next_char() gives it.
        if (run_classes.c[b] != RUN_LINE && b != '\t') {
            read_buf_index_++;
            backslash_starts_word_ = false;
            last_returned_ch_ = b;
            c = b;
        } else {
            c = first_char();
        }
    } else {
        c = first_char();
    }
    switch (c) {
    case -1:
        end_document();
        return true;
    case ' ':
        if (!keep_words_) {
            read_run(c);
            return finish_run();
        }
        skip_spaces();
        store(' ');
        return finish_word();
    case ';':
        store(';');
        return finish_word();
    case '{':
        note_content();
        open_group();
        return true;
    case '}':
        if (close_group())
            end_document();
        return true;
    case '\\':
        return read_after_backslash();
    default:
        break;
    }
    if (keep_words_ || c == 0) {
        read_text_run(c);
        return finish_word();
    }
    read_run(c);
    return finish_run();
}

// A backslash read: a control word or symbol, or an escaped byte.
__attribute__((always_inline)) inline bool Reader::read_after_backslash()
{
    int fast = read_control_word_fast();
    if (fast >= 0)
        return fast != 0;
    backslash_starts_word_ = true;
    store('\\');
    int c = next_char();
    if (c == '\\' || c == '{' || c == '}' || c == '_' || c == '~' || c == '-') {
        store(c);
    } else if (c == '\'') {
        store(c);
        for (int i = 0; i < 2; i++) {
            int h = next_char();
            if (h == -1)
                break;
            store(h);
        }
    } else {
        read_control_word(c);
        // The word is what comes before a NUL byte in it, as the conversion
        // reads it (finish_word): "\\fonttbl" followed by a NUL still keeps
        // the words of its table apart, wherever the reads end.
        size_t len = input_has_nul_ ? strnlen(input_str_, input_len_) : input_len_;
        if (len == 5 && memcmp(input_str_, "\\pict", 5) == 0 && pict_level_ == no_pict)
            pict_level_ = open_groups_.size();
        if (read_binary(pict_level_ != no_pict))
            return true;
        if (!keep_words_ && len > 1)
            keep_words_ = keeps_words(input_str_, len);
    }
    return finish_word();
}

// What the chain a node goes into learns from it: for the first node of a
// group too deep to simplify, the warning.  (Only there is it looked at.)
__attribute__((always_inline)) inline void Reader::note_content()
{
    if (open_groups_.size() != max_simplified_depth)
        return;
    Chain &ch = chain();
    if (simplify && !ch.has_content && diag_ != nullptr)
        diag_->warning("Max group depth reached");
    ch.has_content = true;
}

// Whether a font-size word (\fsN) or font word (\fN) only repeats the last
// value of its kind in the same chain, which the conversion may leave out.
bool Reader::repeats(const char *s, size_t len)
{
    auto starts_number = [](char c) { return isdigit(static_cast<unsigned char>(c)) || c == '-'; };
    if (len < 3 || s[0] != '\\' || s[1] != 'f')
        return false;
    int kind = len >= 4 && s[2] == 's' && starts_number(s[3]) ? 0 : starts_number(s[2]) ? 1 : -1;
    if (kind < 0 || open_groups_.size() >= max_simplified_depth)
        return false;
    std::string &last = chain().last[kind];
    if (last.size() == len && memcmp(last.data(), s, len) == 0)
        return true;
    last.assign(s, len);
    return false;
}

}  // namespace trovix
