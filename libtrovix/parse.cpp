// Lexical rules: groups in braces; control words with an optional numeric
// parameter, ended by a space (consumed), a newline, a brace, a backslash or
// ';'; control symbols \\ \{ \} \_ \~ \-; hex escapes \'hh; runs of text;
// a run of spaces as one space word; a lone ';'.  Carriage returns vanish,
// tabs read as spaces, and a backslash that starts a control word followed
// by a line end reads as \par.  \binN skips N bytes of binary data.
#include "parse.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "error.h"
#include "malloc.h"
#include "util.h"

namespace {

unsigned char *read_buf = nullptr;
size_t buffer_size = 0;
size_t read_buf_index = 0;
size_t read_buf_end = 0;

int ungot_char = -1, ungot_char2 = -1, ungot_char3 = -1;
int last_returned_ch = 0;
// Set when the last character delivered was a backslash that starts a
// control word: only such a backslash turns a following line end into \par.
bool backslash_starts_word = false;

// The word being read; one buffer reused for every word.
char *input_str = nullptr;
size_t input_len = 0;
size_t current_max_length = 0;
size_t input_str_capacity = 0;
bool input_has_nul = false;
Table64K<uint32_t> &hex_word_ids = *new Table64K<uint32_t>;

bool refill(FILE *f)
{
    if (read_buf == nullptr) {
        buffer_size = 2048;
        read_buf = static_cast<unsigned char *>(malloc(buffer_size));
        if (read_buf == nullptr) {
            buffer_size = 512;
            read_buf = static_cast<unsigned char *>(malloc(buffer_size));
            if (read_buf == nullptr)
                error_handler("Cannot allocate read buffer");
        }
    }
    read_buf_index = 0;
    read_buf_end = fread(read_buf, 1, buffer_size, f);
    return read_buf_end > 0;
}

inline int deliver(int c)
{
    last_returned_ch = c;
    return c;
}

// Starts a fresh word.  One buffer serves every word; the allocation count
// still records a 10-byte buffer per word that doubles when it fills.
void new_word()
{
    current_max_length = 10;
    if (input_str == nullptr) {
        input_str_capacity = 4096;
        input_str = static_cast<char *>(malloc(input_str_capacity));
        if (input_str == nullptr)
            error_handler("Cannot allocate word storage");
    }
    input_len = 0;
    input_has_nul = false;
}

void grow_word_storage(size_t needed)
{
    size_t cap = input_str_capacity;
    while (cap < needed)
        cap *= 2;
    char *bigger = static_cast<char *>(realloc(input_str, cap));
    if (bigger == nullptr)
        error_handler("Out of memory while resizing buffer");
    input_str = bigger;
    input_str_capacity = cap;
}

__attribute__((always_inline)) inline void store(int c)
{
    if (c == 0)
        input_has_nul = true;
    if (input_len + 2 > input_str_capacity)
        grow_word_storage(input_len + 2);
    input_str[input_len++] = static_cast<char>(c);
}

inline void store_run(const unsigned char *p, size_t n)
{
    if (input_len + n + 1 > input_str_capacity)
        grow_word_storage(input_len + n + 1);
    memcpy(input_str + input_len, p, n);
    input_len += n;
}

Word finish_word()
{
    count_malloced(10);
    while (input_len + 1 >= current_max_length)
        expand_word_buffer();
    input_str[input_len] = 0;
    // A NUL byte in the input ends the word's text, as for any C string.
    size_t len = input_has_nul ? strnlen(input_str, input_len) : input_len;
    return word_new(input_str, len);
}

// \binN: the N bytes that follow are binary data and are skipped.  An input
// that cannot seek (a pipe) is read through; a count beyond the end of the
// input ends the input.
void skip_binary(FILE *f, uint64_t n)
{
    if (n <= read_buf_end - read_buf_index) {
        read_buf_index += n;
        return;
    }
    uint64_t rest = n - (read_buf_end - read_buf_index);
    read_buf_index = read_buf_end = 0;
    if (rest <= static_cast<uint64_t>(INT64_MAX) &&
        fseeko(f, static_cast<off_t>(rest), SEEK_CUR) == 0)
        return;
    clearerr(f);
    unsigned char sink[8192];
    while (rest > 0) {
        size_t want = rest < sizeof sink ? static_cast<size_t>(rest) : sizeof sink;
        size_t got = fread(sink, 1, want, f);
        if (got == 0)
            return;
        rest -= got;
    }
}

void check_bin(FILE *f)
{
    if (input_len < 5 || memcmp(input_str, "\\bin", 4) != 0 ||
        !isdigit(static_cast<unsigned char>(input_str[4])))
        return;
    uint64_t n = 0;
    for (size_t i = 4; i < input_len && isdigit(static_cast<unsigned char>(input_str[i])); i++) {
        unsigned d = static_cast<unsigned>(input_str[i] - '0');
        n = n > (UINT64_MAX - d) / 10 ? UINT64_MAX : n * 10 + d;
    }
    // The data begins right after the count: a byte that ended the control
    // word and was pushed back is the first byte of the data.
    while (n > 0 && ungot_char >= 0) {
        ungot_char = ungot_char2;
        ungot_char2 = ungot_char3;
        ungot_char3 = -1;
        n--;
    }
    skip_binary(f, n);
}

}  // namespace

void parse_reset()
{
    hex_word_ids.clear();
    read_buf_index = read_buf_end = 0;
    ungot_char = ungot_char2 = ungot_char3 = -1;
    last_returned_ch = 0;
    backslash_starts_word = false;
}

namespace {

inline int next_char(FILE *f)
{
    bool after_word_backslash = backslash_starts_word;
    backslash_starts_word = false;
    if (ungot_char >= 0) {
        int c = ungot_char;
        ungot_char = ungot_char2;
        ungot_char2 = ungot_char3;
        ungot_char3 = -1;
        return deliver(c);
    }
    for (;;) {
        if (read_buf_index >= read_buf_end && !refill(f))
            return -1;
        int c = read_buf[read_buf_index++];
        if (c == '\r')
            continue;
        if (c == '\n') {
            lineno++;
            if (after_word_backslash && last_returned_ch == '\\') {
                my_unget_char(' ');
                my_unget_char('r');
                my_unget_char('a');
                return deliver('p');
            }
            return deliver('\n');
        }
        if (c == '\t')
            c = ' ';
        return deliver(c);
    }
}

}  // namespace

int my_getchar(FILE *f)
{
    CHECK_PARAM_NOT_NULL("libtrovix/parse", f);
    return next_char(f);
}

void my_unget_char(int c)
{
    if (ungot_char3 >= 0)
        error_handler("More than 3 ungot chars");
    ungot_char3 = ungot_char2;
    ungot_char2 = ungot_char;
    ungot_char = c;
}

int expand_word_buffer()
{
    size_t doubled = current_max_length * 2;
    count_malloced(doubled);
    if (doubled > input_str_capacity)
        grow_word_storage(doubled);
    current_max_length = doubled;
    return 1;
}

namespace {

// Fast path of a text run: while nothing is pushed back, ordinary bytes are
// taken straight from the read buffer.
// Bytes that end a text run or need a look of their own inside one.
enum : unsigned char { RUN_PLAIN = 0, RUN_END = 1, RUN_LINE = 2, RUN_NUL = 3 };
struct RunClasses {
    unsigned char c[256];
    RunClasses() : c()
    {
        c[static_cast<unsigned char>('{')] = c[static_cast<unsigned char>('}')] = RUN_END;
        c[static_cast<unsigned char>('\\')] = c[static_cast<unsigned char>(' ')] = RUN_END;
        c[static_cast<unsigned char>('\t')] = RUN_END;
        c[static_cast<unsigned char>('\r')] = c[static_cast<unsigned char>('\n')] = RUN_LINE;
        c[0] = RUN_NUL;
    }
};
const RunClasses run_classes;

void read_text_run(FILE *f, int first)
{
    store(first);
    for (;;) {
        if (ungot_char < 0) {
            while (read_buf_index < read_buf_end) {
                const unsigned char *start = read_buf + read_buf_index;
                const unsigned char *end = read_buf + read_buf_end;
                const unsigned char *p = start;
                while (p < end && run_classes.c[*p] == RUN_PLAIN)
                    p++;
                if (p > start) {
                    store_run(start, static_cast<size_t>(p - start));
                    last_returned_ch = p[-1];
                    read_buf_index += static_cast<size_t>(p - start);
                }
                if (p == end)
                    break;
                unsigned char c = *p;
                unsigned char cls = run_classes.c[c];
                if (cls == RUN_END)
                    return;  // left in the buffer: read again as the next word
                read_buf_index++;
                if (cls == RUN_NUL) {
                    last_returned_ch = 0;
                    store(0);
                } else if (c == '\n') {
                    lineno++;
                }
            }
        }
        int c = next_char(f);
        if (c == -1)
            return;
        if (c == '{' || c == '}' || c == '\\' || c == ' ') {
            my_unget_char(c);
            return;
        }
        if (c == '\n')
            continue;
        store(c);
    }
}

void read_control_word(FILE *f, int c)
{
    // The backslash is already stored; c is the character after it.
    bool in_param = false;
    for (;;) {
        if (c == -1)
            return;
        if (c == '{' || c == '}' || c == '\\' || c == ';') {
            my_unget_char(c);
            return;
        }
        if (c == ' ' || c == '\n')
            return;
        if (in_param) {
            if (!isdigit(c)) {
                my_unget_char(c);
                return;
            }
        } else if (isdigit(c) || c == '-') {
            in_param = true;
        }
        store(c);
        // Plain name letters and parameter digits come straight from the
        // read buffer; anything else takes the general path.
        if (ungot_char < 0) {
            while (read_buf_index < read_buf_end) {
                unsigned char b = read_buf[read_buf_index];
                if (in_param) {
                    if (!isdigit(b))
                        break;
                } else if (isdigit(b) || b == '-') {
                    in_param = true;
                } else if (run_classes.c[b] != RUN_PLAIN || b == ';') {
                    break;
                }
                read_buf_index++;
                last_returned_ch = b;
                store(b);
            }
        }
        c = next_char(f);
    }
}

}  // namespace

Word word_read(FILE *f)
{
    CHECK_PARAM_NOT_NULL("libtrovix/parse", f);
    Word first = word_tree_begin();
    std::vector<Word> open_groups;
    for (;;) {
        new_word();
        int c = next_char(f);
        while (c == '\n')
            c = next_char(f);
        if (c == -1)
            break;
        if (c == ' ') {
            do {
                c = next_char(f);
            } while (c == ' ');
            if (c != -1)
                my_unget_char(c);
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
            open_groups.push_back(word_group_open());
            continue;
        }
        if (c == '}') {
            if (open_groups.empty())
                break;  // the outermost level ends here; the rest is not read
            word_group_close(open_groups.back());
            open_groups.pop_back();
            continue;
        }
        if (c == '\\') {
            backslash_starts_word = true;
            store('\\');
            c = next_char(f);
            if (c == '\\' || c == '{' || c == '}' || c == '_' || c == '~' || c == '-') {
                store(c);
            } else if (c == '\'') {
                store(c);
                if (ungot_char < 0 && read_buf_end - read_buf_index >= 2 &&
                    run_classes.c[read_buf[read_buf_index]] != RUN_LINE &&
                    read_buf[read_buf_index] != '\t' &&
                    run_classes.c[read_buf[read_buf_index + 1]] != RUN_LINE &&
                    read_buf[read_buf_index + 1] != '\t') {
                    // The usual case: both digits in the buffer.  The 65536
                    // possible escapes are stored once each and then found
                    // by their two bytes.
                    unsigned pair = read_buf[read_buf_index] << 8 | read_buf[read_buf_index + 1];
                    last_returned_ch = read_buf[read_buf_index + 1];
                    if (hex_word_ids[pair] != 0 && read_buf[read_buf_index] != 0 &&
                        read_buf[read_buf_index + 1] != 0) {
                        read_buf_index += 2;
                        count_malloced(10);
                        word_new_id(hex_word_ids[pair] - 1);
                        continue;
                    }
                    store(read_buf[read_buf_index]);
                    store(read_buf[read_buf_index + 1]);
                    read_buf_index += 2;
                    Word hw = finish_word();
                    if (!input_has_nul)
                        hex_word_ids[pair] = word_text_id(hw) + 1;
                    continue;
                }
                for (int i = 0; i < 2; i++) {
                    int h = next_char(f);
                    if (h == -1)
                        break;
                    store(h);
                }
            } else {
                read_control_word(f, c);
                check_bin(f);
            }
            finish_word();
            continue;
        }
        read_text_run(f, c);
        finish_word();
    }
    // An unclosed group is closed at the end of the input.
    while (!open_groups.empty()) {
        word_group_close(open_groups.back());
        open_groups.pop_back();
    }
    return word_tree_end(first);
}
