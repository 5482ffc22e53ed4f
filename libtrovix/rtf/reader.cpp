#include "reader.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/stop.h"
#include "scan.h"

namespace trovix {

namespace {

constexpr size_t read_size = 1 << 16;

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

}  // namespace

// Whether a group's first word is \rtf (with or without its version).
bool Reader::is_rtf_group(Word group) const
{
    Word first = tree_.child(group);
    const char *s = first != NO_WORD ? tree_.string(first) : nullptr;
    return s && strncmp(s, "\\rtf", 4) == 0 &&
           (s[4] == 0 || isdigit(static_cast<unsigned char>(s[4])));
}

Reader::Reader(const Input &in, WordTree &tree, Allocations &alloc)
    : in_(in), tree_(tree), alloc_(alloc)
{
}

Reader::~Reader()
{
    free(input_str_);
}

bool Reader::refill()
{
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
    several_words_ = false;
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

void Reader::expand_word_buffer()
{
    size_t doubled = current_max_length_ * 2;
    alloc_.add(doubled);
    if (doubled > input_str_capacity_)
        grow_word_storage(doubled);
    current_max_length_ = doubled;
}

void Reader::finish_word()
{
    alloc_.add(10);
    while (input_len_ + 1 >= current_max_length_)
        expand_word_buffer();
    input_str_[input_len_] = 0;
    // A NUL byte in the input ends the word's text, as for any C string.
    size_t len = input_has_nul_ ? strnlen(input_str_, input_len_) : input_len_;
    // Short runs ("? " after \u, " a ") come again and again; long ones
    // seldom do.
    if (several_words_ && len > 16)
        tree_.add_run(input_str_, len);
    else
        tree_.add_text(input_str_, len);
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
        alloc_.add(10);
        while (input_len_ + 1 >= current_max_length_)
            expand_word_buffer();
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
    tree_.add_text(input_str_, input_len_);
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
void Reader::read_run(int first)
{
    bool word_start = first == ' ';
    bool dropping = false;  // after a NUL, up to the end of its word
    several_words_ = word_start;
    store(first);
    if (word_start)
        skip_spaces();
    for (;;) {
        if (ungot_[0] < 0) {
            while (read_buf_index_ < read_buf_end_) {
                const unsigned char *start = read_buf_ + read_buf_index_;
                const unsigned char *end = read_buf_ + read_buf_end_;
                if (word_start && (*start == ';' || *start == 0))
                    return;
                const unsigned char *p = scan::run_end(start, end);
                if (p > start) {
                    if (!dropping)
                        store_run(start, static_cast<size_t>(p - start));
                    last_returned_ch_ = p[-1];
                    read_buf_index_ += static_cast<size_t>(p - start);
                    word_start = false;
                }
                if (p == end)
                    break;
                unsigned char c = *p;
                if (c == '\\' || c == '{' || c == '}')
                    return;  // left in the buffer: read again as the next word
                read_buf_index_++;
                if (c == ' ' || c == '\t') {
                    last_returned_ch_ = ' ';
                    store(' ');
                    several_words_ = true;
                    dropping = false;
                    word_start = true;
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
            several_words_ = true;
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

// Destinations whose handlers read the words after them one by one (the
// tables, the information group, fields and their entries, pictures) and
// the groups a paragraph layer reads by name: in the rest of such a chain
// and in the groups inside it, every word stays a word of its own.
bool Reader::keeps_words() const
{
    static constexpr std::string_view names[] = {
        "colortbl", "field",  "fldinst",  "fonttbl",  "hlinkbase", "info",   "listoverridetable",
        "listtable", "listtext", "pict", "pntext",   "pntxta",    "pntxtb", "stylesheet",
        "tc",        "tcn",    "xe",
    };
    const char *name = input_str_ + 1;
    switch (name[0]) {
    case 'c': case 'f': case 'h': case 'i': case 'l': case 'p': case 's': case 't': case 'x':
        break;
    default:
        return false;
    }
    size_t len = input_len_ - 1;
    for (size_t i = 1; i < len; i++)
        if (name[i] == '-' || static_cast<unsigned>(name[i] - '0') < 10) {
            len = i;
            break;
        }
    for (std::string_view n : names)
        if (n.size() == len && memcmp(n.data(), name, len) == 0)
            return true;
    return false;
}

// \'hh with both digits in the buffer: the word is found by its two bytes.
// Returns false when the general path must read it.
bool Reader::read_hex_escape_fast()
{
    if (ungot_[0] >= 0 || read_buf_end_ - read_buf_index_ < 2)
        return false;
    unsigned char a = read_buf_[read_buf_index_], b = read_buf_[read_buf_index_ + 1];
    if (run_classes.c[a] == RUN_LINE || a == '\t' || run_classes.c[b] == RUN_LINE || b == '\t')
        return false;
    unsigned pair = a << 8 | b;
    last_returned_ch_ = b;
    read_buf_index_ += 2;
    uint32_t known = hex_word_ids_.get(pair);
    if (known != 0 && a != 0 && b != 0) {
        alloc_.add(10);
        tree_.add_id(known - 1);
        return true;
    }
    store(a);
    store(b);
    finish_word();
    if (!input_has_nul_)
        hex_word_ids_[pair] = tree_.text_id(static_cast<Word>(tree_.size() - 1)) + 1;
    return true;
}

Word Reader::read()
{
    std::vector<Word> open_groups;
    // How many groups were open where the picture being read began
    // (\pict); none outside pictures.
    constexpr size_t no_pict = SIZE_MAX;
    size_t pict_level = no_pict;
    // For each open group, whether its enclosing chain kept its words.
    std::vector<bool> kept;
    keep_words_ = keep_all_words;
    for (;;) {
        new_word();
        int c = next_char();
        while (c == '\n')
            c = next_char();
        if (c == -1)
            break;
        if (c == ' ' && !keep_words_) {
            read_run(c);
            finish_word();
            continue;
        }
        if (c == ' ') {
            skip_spaces();
            store(' ');
            finish_word();
            continue;
        }
        if (c == ';') {
            store(';');
            finish_word();
            continue;
        }
        if (c == '{') {
            open_groups.push_back(tree_.open_group());
            kept.push_back(keep_words_);
            continue;
        }
        if (c == '}') {
            if (open_groups.empty())
                break;  // the outermost level ends here; the rest is not read
            Word group = open_groups.back();
            tree_.close_group(group);
            open_groups.pop_back();
            keep_words_ = kept.back();
            kept.pop_back();
            if (open_groups.size() < pict_level)
                pict_level = no_pict;
            // The brace that closes the \rtf group ends the document: what
            // follows it (a writer's trailing data) is no part of it.
            if (open_groups.empty() && is_rtf_group(group))
                break;
            continue;
        }
        if (c == '\\') {
            backslash_starts_word_ = true;
            store('\\');
            c = next_char();
            if (c == '\\' || c == '{' || c == '}' || c == '_' || c == '~' || c == '-') {
                store(c);
            } else if (c == '\'') {
                store(c);
                if (read_hex_escape_fast())
                    continue;
                for (int i = 0; i < 2; i++) {
                    int h = next_char();
                    if (h == -1)
                        break;
                    store(h);
                }
            } else {
                read_control_word(c);
                if (input_len_ == 5 && memcmp(input_str_, "\\pict", 5) == 0 && pict_level == no_pict)
                    pict_level = open_groups.size();
                if (read_binary(pict_level != no_pict))
                    continue;
                if (!keep_words_ && input_len_ > 1)
                    keep_words_ = keeps_words();
            }
            finish_word();
            continue;
        }
        if (keep_words_ || c == 0)
            read_text_run(c);
        else
            read_run(c);
        finish_word();
    }
    // An unclosed group is closed at the end of the input.
    unclosed_groups = open_groups.size();
    while (!open_groups.empty()) {
        tree_.close_group(open_groups.back());
        open_groups.pop_back();
    }
    return tree_.end();
}

}  // namespace trovix
