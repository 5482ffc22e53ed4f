// The output personality: the named tag strings and character aliases that
// decide every piece of markup trovix writes, and the buffered stream that
// carries the converted document to standard output.
#ifndef TROVIX_OUTPUT_H
#define TROVIX_OUTPUT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "util.h"

// ---- The output stream --------------------------------------------------

namespace out_detail {
constexpr size_t buffer_size = 1 << 16;
// The bytes below `used` are waiting to be written, and `used` stays between 0 and buffer_size.
// The inline writers below rely on that range for their tests, so other code should add output
// through them and not touch these directly.
extern char buffer[buffer_size];
extern size_t used;
// Passes the waiting bytes to the stream and sets `used` to 0. The stream itself is not flushed,
// so they may still sit in stdio's own buffer afterwards.
void drain();
}  // namespace out_detail

// Sends the converted document to `f` (standard output unless changed).
void out_set_stream(FILE *f);
// Falls back to stdout, so the result is not null. Anything written to it directly comes out ahead
// of text still in the buffer, unless out_flush is called first.
FILE *out_stream();
// Writes out a partly filled buffer and then flushes the stream. It must follow the last piece of
// output, because stdio knows nothing of the bytes in out_detail::buffer and will not write them
// at exit.
void out_flush();
// The attribute lets the compiler check the arguments against the format. When formatting fails,
// nothing is written.
void out_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
void out_write_slow(const char *s, size_t n);

inline void out_putc(int c)
{
    // A full buffer is drained before the next byte is stored, not after the last one, so `used`
    // may equal buffer_size between calls.
    if (out_detail::used == out_detail::buffer_size)
        out_detail::drain();
    out_detail::buffer[out_detail::used++] = static_cast<char>(c);
}

inline void out_write(const char *s, size_t n)
{
    // Comparing n with the space left, instead of adding n to `used`, keeps a huge n from wrapping
    // around. The difference cannot wrap either, as `used` does not exceed buffer_size.
    if (n <= out_detail::buffer_size - out_detail::used) {
        char *d = out_detail::buffer + out_detail::used;
        if (n <= 8) {
            // Most pieces are a word or a tag of a few bytes.
            for (size_t i = 0; i < n; i++)
                d[i] = s[i];
        } else {
            __builtin_memcpy(d, s, n);
        }
        out_detail::used += n;
    } else {
        out_write_slow(s, n);
    }
}

// The string must not be null; a tag that may be undefined has to go through write_tag or be
// tested first.
inline void out_puts(const char *s)
{
    out_write(s, __builtin_strlen(s));
}

// ---- The personality ----------------------------------------------------

// Every tag with a name in personality files, in the order names are matched.
#define TROVIX_TAGS(X)                                                   \
    X(comment_begin, "comment_begin")                                    \
    X(comment_end, "comment_end")                                        \
    X(document_begin, "document_begin")                                  \
    X(document_end, "document_end")                                      \
    X(header_begin, "header_begin")                                      \
    X(header_end, "header_end")                                          \
    X(document_title_begin, "document_title_begin")                      \
    X(document_title_end, "document_title_end")                          \
    X(document_keywords_begin, "document_keywords_begin")                \
    X(document_keywords_end, "document_keywords_end")                    \
    X(document_author_begin, "document_author_begin")                    \
    X(document_author_end, "document_author_end")                        \
    X(document_changedate_begin, "document_changedate_begin")            \
    X(document_changedate_end, "document_changedate_end")                \
    X(body_begin, "body_begin")                                          \
    X(body_end, "body_end")                                              \
    X(word_begin, "word_begin")                                          \
    X(word_end, "word_end")                                              \
    X(paragraph_begin, "paragraph_begin")                                \
    X(paragraph_end, "paragraph_end")                                    \
    X(center_begin, "center_begin")                                      \
    X(center_end, "center_end")                                          \
    X(align_left_begin, "align_left_begin")                              \
    X(align_left_end, "align_left_end")                                  \
    X(align_right_begin, "align_right_begin")                            \
    X(align_right_end, "align_right_end")                                \
    X(justify_begin, "justify_begin")                                    \
    X(justify_end, "justify_end")                                        \
    X(forced_space, "forced_space")                                      \
    X(line_break, "line_break")                                          \
    X(page_break, "page_break")                                          \
    X(hyperlink_begin, "hyperlink_begin")                                \
    X(hyperlink_end, "hyperlink_end")                                    \
    X(imagelink_begin, "imagelink_begin")                                \
    X(imagelink_end, "imagelink_end")                                    \
    X(table_begin, "table_begin")                                        \
    X(table_end, "table_end")                                            \
    X(table_row_begin, "table_row_begin")                                \
    X(table_row_end, "table_row_end")                                    \
    X(table_cell_begin, "table_cell_begin")                              \
    X(table_cell_end, "table_cell_end")                                  \
    X(font_begin, "font_begin")                                          \
    X(font_end, "font_end")                                              \
    X(fontsize_begin, "fontsize_begin")                                  \
    X(fontsize_end, "fontsize_end")                                      \
    X(fontsize8_begin, "fontsize8_begin")                                \
    X(fontsize8_end, "fontsize8_end")                                    \
    X(fontsize10_begin, "fontsize10_begin")                              \
    X(fontsize10_end, "fontsize10_end")                                  \
    X(fontsize12_begin, "fontsize12_begin")                              \
    X(fontsize12_end, "fontsize12_end")                                  \
    X(fontsize14_begin, "fontsize14_begin")                              \
    X(fontsize14_end, "fontsize14_end")                                  \
    X(fontsize18_begin, "fontsize18_begin")                              \
    X(fontsize18_end, "fontsize18_end")                                  \
    X(fontsize24_begin, "fontsize24_begin")                              \
    X(fontsize24_end, "fontsize24_end")                                  \
    X(fontsize36_begin, "fontsize36_begin")                              \
    X(fontsize36_end, "fontsize36_end")                                  \
    X(fontsize48_begin, "fontsize48_begin")                              \
    X(fontsize48_end, "fontsize48_end")                                  \
    X(smaller_begin, "smaller_begin")                                    \
    X(smaller_end, "smaller_end")                                        \
    X(bigger_begin, "bigger_begin")                                      \
    X(bigger_end, "bigger_end")                                          \
    X(foreground_begin, "foreground_begin")                              \
    X(foreground_end, "foreground_end")                                  \
    X(background_begin, "background_begin")                              \
    X(background_end, "background_end")                                  \
    X(bold_begin, "bold_begin")                                          \
    X(bold_end, "bold_end")                                              \
    X(italic_begin, "italic_begin")                                      \
    X(italic_end, "italic_end")                                          \
    X(underline_begin, "underline_begin")                                \
    X(underline_end, "underline_end")                                    \
    X(dbl_underline_begin, "dbl_underline_begin")                        \
    X(dbl_underline_end, "dbl_underline_end")                            \
    X(superscript_begin, "superscript_begin")                            \
    X(superscript_end, "superscript_end")                                \
    X(subscript_begin, "subscript_begin")                                \
    X(subscript_end, "subscript_end")                                    \
    X(strikethru_begin, "strikethru_begin")                              \
    X(strikethru_end, "strikethru_end")                                  \
    X(dbl_strikethru_begin, "dbl_strikethru_begin")                      \
    X(dbl_strikethru_end, "dbl_strikethru_end")                          \
    X(emboss_begin, "emboss_begin")                                      \
    X(emboss_end, "emboss_end")                                          \
    X(engrave_begin, "engrave_begin")                                    \
    X(engrave_end, "engrave_end")                                        \
    X(shadow_begin, "shadow_begin")                                      \
    X(shadow_end, "shadow_end")                                          \
    X(outline_begin, "outline_begin")                                    \
    X(outline_end, "outline_end")                                        \
    X(small_caps_begin, "small_caps_begin")                              \
    X(small_caps_end, "small_caps_end")                                  \
    X(pointlist_begin, "pointlist_begin")                                \
    X(pointlist_end, "pointlist_end")                                    \
    X(pointlist_item_begin, "pointlist_item_begin")                      \
    X(pointlist_item_end, "pointlist_item_end")                          \
    X(numericlist_begin, "numericlist_begin")                            \
    X(numericlist_end, "numericlist_end")                                \
    X(numericlist_item_begin, "numericlist_item_begin")                  \
    X(numericlist_item_end, "numericlist_item_end")                      \
    X(expand_begin, "expand_begin")                                      \
    X(expand_end, "expand_end")                                          \
    X(toc_entry_begin, "toc_entry_begin")                                \
    X(toc_entry_end, "toc_entry_end")                                    \
    X(index_entry_begin, "index_entry_begin")                            \
    X(index_entry_end, "index_entry_end")                                \
    X(chars_right_quote, "chars.right_quote")                            \
    X(chars_left_quote, "chars.left_quote")                              \
    X(chars_right_dbl_quote, "chars.right_dbl_quote")                    \
    X(chars_left_dbl_quote, "chars.left_dbl_quote")                      \
    X(chars_endash, "chars.endash")                                      \
    X(chars_emdash, "chars.emdash")                                      \
    X(chars_bullet, "chars.bullet")                                      \
    X(chars_lessthan, "chars.lessthan")                                  \
    X(chars_greaterthan, "chars.greaterthan")                            \
    X(chars_amp, "chars.amp")                                            \
    X(chars_copyright, "chars.copyright")                                \
    X(chars_trademark, "chars.trademark")                                \
    X(chars_nonbreaking_space, "chars.nonbreaking_space")                \
    X(unisymbol_print, "unisymbol_print")                                \
    X(utf8_encoding, "utf8_encoding")                                    \
    X(fonttable_begin, "fonttable_begin")                                \
    X(fonttable_end, "fonttable_end")                                    \
    X(fonttable_fontnr, "fonttable_fontnr")                              \
    X(fonttable_fontname, "fonttable_fontname")

// A null pointer means that the personality does not define the tag. An empty string also writes
// nothing, but std_fontsize takes it as present and looks no further. The record has to stay a
// plain struct of pointers, because op_create fills it with zero bytes and op_free releases it
// without running a destructor.
struct OutputPersonality {
// Each row of TROVIX_TAGS becomes a field here and a row of tag_names, so a tag added to the list
// appears in both.
#define TROVIX_TAG_FIELD(field, name) char *field;
    TROVIX_TAGS(TROVIX_TAG_FIELD)
#undef TROVIX_TAG_FIELD
    // No personality file can name these two, so they stay empty.
    char *chars_nonbreaking_hyphen;
    char *chars_optional_hyphen;
    // Null when there are no aliases. add_alias keeps an index beside this list, so single aliases
    // should be added or replaced through that function.
    Collection *aliases;
};

using TagField = char *OutputPersonality::*;

// Pairs the name from a personality file with the member that holds the tag. The two can differ:
// "chars.right_quote" belongs to chars_right_quote.
struct TagName {
    const char *name;
    TagField field;
};
// There is no closing row, so a loop over the array must stop at tag_name_count.
extern const TagName tag_names[];
extern const size_t tag_name_count;

// The personality of the run.
extern OutputPersonality *op;

// The new record has its tags and alias list null, so nothing is written for a tag until it is
// set.
OutputPersonality *op_create();
// Releases the record alone; the tag strings and the alias list it points to are not freed with
// it.
void op_free(OutputPersonality *p);

// Writes a tag with `n` string arguments in place of its '%' placeholders.
// Returns -1 when the tag has more placeholders than arguments.
int safe_printf(int n, const char *tag, ...);

// Writes tag `f` of the current personality with no or one argument; a
// placeholder mismatch is reported with the tag's name on standard error.
void write_tag_present(TagField f);
// An undefined tag is accepted and writes nothing. The argument must not be null when the tag has
// a placeholder.
void write_tag1(TagField f, const char *arg);
// The current personality must be set before this is called. Testing the tag inline spares a
// function call for each undefined one.
inline void write_tag(TagField f)
{
    if (op->*f)
        write_tag_present(f);
}
// Meant for messages: it gives the name as a personality file spells it, or "?" for a field it
// does not know.
const char *tag_config_name(TagField f);

// TAG(bold_begin) becomes write_tag(&OutputPersonality::bold_begin), so a misspelt tag name fails
// to compile.
#define TAG(field) write_tag(&OutputPersonality::field)
#define TAG1(field, arg) write_tag1(&OutputPersonality::field, (arg))

// A copy of the tag with its first placeholder replaced by the integer.
char *assemble_string(const char *tag, int value);

// Adds an alias or replaces the text of an existing one. It also drops the cached translations, so
// an OpCharTable pointer fetched earlier must not be used afterwards.
void add_alias(OutputPersonality *p, int32_t code_point, const char *text);
// Returns nullptr when the code point has no alias. The text is not a copy, so the caller must not
// free it.
const char *get_alias(OutputPersonality *p, int32_t code_point);

// The text to write for byte `ch` of the encoding, or nullptr.
const char *op_translate_char(OutputPersonality *p, const char *encoding, int ch);

// How each byte 0 to 255 of one encoding is written: filled lazily by
// op_char_table_get.  A table stays valid for the whole run.
struct OpCharTable {
    // Null both for a byte not yet looked up and for one without any text; `state` tells the two
    // apart.
    const char *text[256];
    // Length of the text in bytes, held at 65535 for anything longer, and 0 where the text is
    // null.
    uint16_t len[256];
    uint8_t state[256];  // 0 unknown, 1 none, 2 text, 3 text owned by the table
    // Can be 1 only for bytes 0x20 to 0x7f, which op_char_table fills when it makes the table. An
    // alias for a byte turns it to 0.
    uint8_t plain[256];  // 1 when the character is written as itself
    // The table's own copy of the name. op_char_table compares it without regard to case, so
    // "CP1252" and "cp1252" share one table.
    char *encoding;
};
// Makes the table on the first call for a personality and encoding and returns the same one later.
// op_reset_translation frees it, so the pointer must be fetched again after a reset.
OpCharTable *op_char_table(OutputPersonality *p, const char *encoding);
// Meant for an entry in state 0: filling one again would overwrite a text the table owns without
// freeing it. The table must come from op_char_table, through which its converter is found.
const char *op_char_table_fill(OpCharTable *t, OutputPersonality *p, int ch);
// The byte is not checked here and must lie between 0 and 255; op_translate_char makes that check
// before it calls this.
inline const char *op_char_table_get(OpCharTable *t, OutputPersonality *p, int ch, size_t *len)
{
    // Filling leaves the state at 1, 2 or 3, so later requests for the byte only read the arrays.
    if (t->state[ch] == 0)
        op_char_table_fill(t, p, ch);
    *len = t->len[ch];
    return t->text[ch];
}

// Translates a run of UTF-32BE code units; the caller frees the result.
char *op_translate_buffer(OutputPersonality *p, const char *units, int bytes);

// Without the generic tag, a personality needs at least one of the tags for 8, 10, 12, 14 or 18 in
// each family; with one of them, any size finds a tag.
void op_begin_std_fontsize(OutputPersonality *p, int size);
// Pass the size that was begun. The end tag is chosen separately from the begin tag, so the two
// are sure to match when the personality defines the same sizes, and the generic tag, on both
// sides.
void op_end_std_fontsize(OutputPersonality *p, int size);

// Forgets cached translations (after the personality's aliases or tags
// changed) and the converter they were made with.
void op_reset_translation();

#endif
