// What the files of the conversion share: the walker's state, the handler
// interface of the dispatch table, and the entry points of each concern.
#ifndef TROVIX_CONVERT_INTERNAL_H
#define TROVIX_CONVERT_INTERNAL_H

#include <cstdio>
#include <string>

#include "attr.h"
#include "my_iconv.h"
#include "output.h"
#include "word.h"

enum { ALIGN_LEFT = 0, ALIGN_RIGHT, ALIGN_CENTER, ALIGN_JUSTIFY };

// ---- walker.cpp ---------------------------------------------------------
extern int within_header;
extern int have_printed_body;
extern int banner_printed;
extern int total_chars_this_line;

void word_print_core(Word w, int depth);
// Counts characters written on the output line (kept from overflowing).
void add_line_chars(size_t n);
// Depth of the group whose control word is being handled.
extern int walk_depth;
// The \ucN in force: how many characters of fallback follow a \u character.
extern int unicode_skip_count;
// Set by the \u handler when it wrote its character: the number of fallback
// characters the walker skips next.
extern int unicode_fallback;
void print_banner();
// starting_body is declared in attr.h.

// A comment in the output: comment_begin, the text, comment_end.
void write_comment(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The same, in debug mode only.
void debug_comment(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Writes document text inside a comment: every character goes through the
// personality's translation, and a comment end cannot be formed from it.
void comment_text(const char *text);

// ---- dispatch.cpp -------------------------------------------------------
using CommandHandler = int (*)(Word w, int align, char has_param, int param);

struct CommandEntry {
    const char *keyword;
    CommandHandler handler;
    const char *description;
};

const CommandEntry *find_command(const char *name, int *has_param, int *param);

int cmd_maybe_ignore(Word w, int align, char has_param, int param);
int cmd_u(Word w, int align, char has_param, int param);
int cmd_ignore(Word w, int align, char has_param, int param);
int cmd_header(Word w, int align, char has_param, int param);
int cmd_headerf(Word w, int align, char has_param, int param);
int cmd_headerl(Word w, int align, char has_param, int param);
int cmd_headerr(Word w, int align, char has_param, int param);
int cmd_footer(Word w, int align, char has_param, int param);
int cmd_footerf(Word w, int align, char has_param, int param);
int cmd_footerl(Word w, int align, char has_param, int param);
int cmd_footerr(Word w, int align, char has_param, int param);
int cmd_rtf(Word w, int align, char has_param, int param);
int cmd_s(Word w, int align, char has_param, int param);
int cmd_shppict(Word w, int align, char has_param, int param);
int cmd_shp(Word w, int align, char has_param, int param);

// ---- formatting.cpp -----------------------------------------------------
#define TROVIX_HANDLER(name) int name(Word w, int align, char has_param, int param);
#define TROVIX_FORMATTING_HANDLERS(X)                                                      \
    X(cmd_b) X(cmd_i) X(cmd_caps) X(cmd_scaps) X(cmd_super) X(cmd_up) X(cmd_sub) X(cmd_dn) \
    X(cmd_strike) X(cmd_striked) X(cmd_strikedl) X(cmd_shad) X(cmd_outl) X(cmd_emboss)     \
    X(cmd_engrave) X(cmd_ul) X(cmd_uld) X(cmd_uldb) X(cmd_ulw) X(cmd_ulth) X(cmd_ulthd)    \
    X(cmd_ulthdash) X(cmd_ulwave) X(cmd_uldash) X(cmd_uldashd) X(cmd_uldashdd)             \
    X(cmd_fnil) X(cmd_froman) X(cmd_fswiss) X(cmd_fmodern) X(cmd_fscript) X(cmd_fdecor)    \
    X(cmd_ftech) X(cmd_fs) X(cmd_cf) X(cmd_cb) X(cmd_highlight) X(cmd_expand)              \
    X(cmd_plain) X(cmd_ulnone) X(cmd_nosupersub)
TROVIX_FORMATTING_HANDLERS(TROVIX_HANDLER)

// ---- chars_breaks.cpp ---------------------------------------------------
#define TROVIX_SPECIAL_HANDLERS(X)                                                    \
    X(cmd_bullet) X(cmd_lquote) X(cmd_rquote) X(cmd_ldblquote) X(cmd_rdblquote)       \
    X(cmd_emdash) X(cmd_endash) X(cmd_nonbreaking_space) X(cmd_nonbreaking_hyphen)    \
    X(cmd_optional_hyphen) X(cmd_par) X(cmd_line) X(cmd_page) X(cmd_sect) X(cmd_tab)
TROVIX_SPECIAL_HANDLERS(TROVIX_HANDLER)

// ---- paragraphs.cpp -----------------------------------------------------
extern int within_table;
extern int coming_pars_that_are_tabular;

void starting_paragraph_align(int align);
void ending_paragraph_align(int align);
void check_for_table();
void end_table();
// starting_text is declared in attr.h.
// The walker's steps at \pard, \cell and \row.
void paragraph_end_at_pard(int align);
void cell_end();
void row_end();
TROVIX_HANDLER(cmd_intbl)

// ---- fonts.cpp ----------------------------------------------------------
struct FontEntry {
    int number;
    char *name;
    const char *encoding;
};
constexpr int MAX_FONTS = 8192;
extern FontEntry font_table[MAX_FONTS];
extern int total_fonts;
extern const char *default_encoding;
extern my_iconv_t desc;
extern char *current_encoding;

const char *cptoencoding(int codepage);
void set_current_encoding(const char *encoding);
// Changes whenever current_encoding does.
extern unsigned encoding_generation;
void process_font_table(Word w);
FontEntry *lookup_font(int number);
const char *lookup_fontname(int number);
#define TROVIX_FONT_HANDLERS(X) \
    X(cmd_ansi) X(cmd_ansicpg) X(cmd_pc) X(cmd_pca) X(cmd_mac) X(cmd_deff) X(cmd_fonttbl) X(cmd_f)
TROVIX_FONT_HANDLERS(TROVIX_HANDLER)

// ---- decode.cpp ---------------------------------------------------------
extern int iconv_cur;
void maybeopeniconv();
void accumulate_iconv_input(int byte);
void flush_iconv_input();
// The flush at the end of a group, after its attribute frame is gone: the
// bytes are converted with the group's own converter, never with one
// opened for the enclosing group.
void flush_iconv_input_at_group_end();
void print_with_special_exprs(const char *text);
// Document text outside the flow of the body (font names, link targets,
// words repeated in comments): its printable characters translated through
// the personality as ASCII text, appended to `out` or written.
void translate_text(const char *text, std::string &out);
void print_translated_text(const char *text);
// Switches the document converter to an encoding.
void open_document_converter(const char *encoding);
// The same for the encoding of the current frame, at the end of a group.
void reopen_document_converter();
// Set while the information group writes its texts into the header: they
// do not start the body.
extern int writing_header_text;

// ---- colors.cpp ---------------------------------------------------------
struct ColorEntry {
    unsigned char red, green, blue;
};
constexpr int MAX_COLORS = 1024;
extern ColorEntry color_table[MAX_COLORS];
extern int total_colors;
void process_color_table(Word w);
TROVIX_HANDLER(cmd_colortbl)

// ---- info.cpp -----------------------------------------------------------
void process_info_group(Word w);
void word_dump_date(Word w);
TROVIX_HANDLER(cmd_info)

// ---- fields.cpp ---------------------------------------------------------
extern int EndNoteCitations;
void process_index_entry(Word w);
void process_toc_entry(Word w, int include_page_num);
#define TROVIX_FIELD_HANDLERS(X) X(cmd_field) X(cmd_xe) X(cmd_tc) X(cmd_tcn)
TROVIX_FIELD_HANDLERS(TROVIX_HANDLER)

// ---- pictures.cpp -------------------------------------------------------
extern int within_picture;
extern int within_picture_depth;
// A picture data word met by the walk of a group at `depth`.
void picture_data(const char *text, int depth);
// The end-of-group check of the walk at `depth`.
void picture_group_end(int depth);
#define TROVIX_PICTURE_HANDLERS(X)                                                    \
    X(cmd_pict) X(cmd_wmetafile) X(cmd_macpict) X(cmd_pnmetafile) X(cmd_jpegblip)     \
    X(cmd_pngblip) X(cmd_emfblip) X(cmd_picw) X(cmd_pich) X(cmd_wbmbitspixel)         \
    X(cmd_picprop) X(cmd_blipuid) X(cmd_bin)
TROVIX_PICTURE_HANDLERS(TROVIX_HANDLER)

// Resets of each concern (convert_reset calls them all).
void walker_reset();
void paragraphs_reset();
void fonts_reset();
void decode_reset();
void colors_reset();
void info_reset();
void fields_reset();
void pictures_reset();

#endif
