// The RTF tokenizer: reads the input byte by byte and builds the word tree.
// Lexical rules: groups in braces; control words with an optional numeric
// parameter, ended by a space (consumed), a newline, a brace, a backslash or
// ';'; control symbols \\ \{ \} \_ \~ \-; hex escapes \'hh; runs of text;
// a run of spaces as one space word; a lone ';'.  Where nothing reads them
// one by one, the text words and spaces between two other words are kept
// as one run, escapes that follow one another as one word, and so \uN words
// with their one-character fallbacks (runs.h).  Carriage returns vanish,
// tabs read as spaces, and a backslash that starts a control word followed
// by a line end reads as \par.  \binN is followed by N bytes of binary data:
// inside a picture they are kept with the word, elsewhere skipped.
// The input ends at the brace that closes the outermost group when that
// group is the \rtf group: bytes after the document are not read.
#ifndef TROVIX_RTF_READER_H
#define TROVIX_RTF_READER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/alloc.h"
#include "base/diag.h"
#include "base/sink.h"
#include "trovix/trovix.h"
#include "tree.h"

namespace trovix {

// Where the document comes from: bytes in memory, or a read callback.
struct Input {
    const unsigned char *data = nullptr;
    size_t size = 0;
    trovix_read_fn read = nullptr;
    void *user = nullptr;
    // Output handed on before each read, so that what is converted reaches
    // the caller while the input is still coming (a pipe, a socket).
    Sink *out = nullptr;
};

// The reader is the tree's source: it reads as far as the tree is looked
// at, a token at a time.
class Reader final : public NodeSource {
public:
    // Warnings (a group too deep to simplify) go to `diag` when given.
    Reader(const Input &in, WordTree &tree, Allocations &alloc, const Diag *diag = nullptr);
    ~Reader();
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    // Reads the whole input into the tree and returns the first word of the
    // top-level chain (NO_WORD when the input held no word).
    Word read();
    // The first word of the top-level chain, reading no more than it takes:
    // the rest is read as the tree is looked at.
    Word start();
    bool read_more() override;

    // The character reader: the next character (-1 at the end of the input,
    // which is not sticky), and pushing one back (at most three).
    int getchar();
    void unget(int c);

    // Newlines read so far.
    int lineno = 0;
    // Set, every text word and space stays a word of its own, as in the
    // chains that keep them (the tests compare both ways).
    bool keep_all_words = false;
    // Groups still open when the input ended (a document cut short); the
    // reader closes them there.
    size_t unclosed_groups = 0;
    // Set, a font-size word (\fsN) or font word (\fN) that only repeats the
    // last value of its kind in the same chain is left out, in the chains
    // down to depth 1000; a deeper group with words gets a warning.
    bool simplify = false;

private:
    bool refill();
    int next_char();
    int first_char();
    int deliver(int c)
    {
        last_returned_ch_ = c;
        return c;
    }
    void new_word();
    void grow_word_storage(size_t needed);
    void store(int c);
    void store_run(const unsigned char *p, size_t n);
    void count_word(size_t n);
    bool finish_word();
    bool finish_word_at(const char *s, size_t len, size_t stored);
    void add_word(const char *s, size_t len);
    bool read_token();
    bool read_after_backslash();
    void end_document();
    void open_group();
    bool close_group();
    void note_content();
    bool repeats(const char *s, size_t len);
    void skip_binary(uint64_t n);
    bool binary_count(uint64_t *count) const;
    bool read_binary(bool keep);
    void skip_spaces();
    bool no_spaces_next() const;
    void read_text_run(int first);
    void read_run(int first);
    bool cut_before(const unsigned char *from, const unsigned char *end);
    bool finish_run();
    void keep(const unsigned char *p, size_t n);
    void settle_pending();
    // The bytes of the run being read while they are the read buffer's
    // own, one after another: taken from there, not stored (until the run
    // breaks from the buffer, or the buffer is refilled).
    const unsigned char *pending_ = nullptr;
    const unsigned char *pending_end_ = nullptr;
    bool keeps_words(const char *word, size_t len) const;
    // Where the name of the control word just read ends (its parameter
    // begins), SIZE_MAX for none.
    size_t name_end_ = SIZE_MAX;
    void read_control_word(int c);
    int read_control_word_fast();
    int read_escapes_fast(const unsigned char *quote);
    const char *word_at(const unsigned char *after_backslash, size_t n);
    int read_unicode_run(const unsigned char *u);
    int take_word(const unsigned char *from, const unsigned char *to);

    Input in_;
    WordTree &tree_;
    Allocations &alloc_;
    const Diag *diag_;

    // The groups open, and whether the chain around each kept its words.
    struct Open {
        Word group;
        bool kept;
    };
    std::vector<Open> open_groups_;
    // The chains simplified (the top-level one first, then those of the
    // open groups down to depth 1000): the last \fsN and \fN word of each.
    // The first `chains_open_` are in use; the rest keep their storage for
    // the next groups.
    struct Chain {
        bool has_content = false;
        std::string last[2];
    };
    std::vector<Chain> chains_;
    size_t chains_open_ = 1;
    Chain &chain() { return chains_[chains_open_ - 1]; }
    static constexpr size_t max_simplified_depth = 1000;
    // How many groups were open where the picture being read began
    // (\pict); none outside pictures.
    static constexpr size_t no_pict = SIZE_MAX;
    size_t pict_level_ = no_pict;
    // The outermost group's first word is \rtf: its closing brace ends the
    // document.  first_of_outer_: that word is the next one.
    bool outer_is_rtf_ = false;
    bool first_of_outer_ = false;
    bool started_ = false;
    bool ended_ = false;

    std::vector<unsigned char> own_buf_;
    const unsigned char *read_buf_ = nullptr;
    size_t read_buf_index_ = 0;
    size_t read_buf_end_ = 0;
    bool memory_given_ = false;

    int ungot_[3] = {-1, -1, -1};  // the pushback stack, top first
    int last_returned_ch_ = 0;
    // Set when the last character delivered was a backslash that starts a
    // control word: only such a backslash turns a following line end into \par.
    bool backslash_starts_word_ = false;
    // Whether the words of the current chain are kept apart (see runs.h).
    bool keep_words_ = false;

    // The word being read; one buffer serves every word.
    char *input_str_ = nullptr;
    size_t input_len_ = 0;
    size_t current_max_length_ = 0;  // what the allocation figure counts
    size_t input_str_capacity_ = 0;
    bool input_has_nul_ = false;
    // The most binary data one \bin word keeps, as the word holds it
    // whole; more is skipped.
    static constexpr size_t max_binary = 0x7fffffff;
};

}  // namespace trovix

#endif
