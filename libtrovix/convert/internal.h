// What the files of the conversion share: the handler interface of the
// control-word table and the entry points of each concern.
#ifndef TROVIX_CONVERT_INTERNAL_H
#define TROVIX_CONVERT_INTERNAL_H

#include <string>
#include <string_view>

#include "conversion.h"
#include "output/tags.h"

namespace trovix {

// ---- the control-word table (dispatch.cpp) --------------------------------

// What a handler tells the walker to do next.
enum class Next { Go, SkipGroup, SkipNextWord };

// A control word as the walker hands it to its handler: the word itself
// (its following words are the rest of its group), the group's alignment
// and the numeric parameter.
struct Invocation {
    Word word;
    int align;
    bool has_param;
    int param;
};

using Handler = Next (*)(Conversion &c, const Invocation &w);

// What a row of the table does.  Most rows are data: the walker carries
// them out by kind; the others name a handler.
enum class Kind : unsigned char {
    Accept,       // the word has no effect
    Skip,         // a destination left out whole: the rest of the group is skipped
    Toggle,       // an attribute switched on, or off by the parameter 0
    ToggleFind,   // the same, switched off wherever it lies in the frame
    Attr,         // an attribute opened with a fixed parameter (or none)
    FontFamily,   // a font family outside the font table: a font attribute of its fonts' names
    Symbol,       // a typographic character: a tag
    Break,        // a line or page break: a tag
    Encoding,     // the document's default encoding
    PictureKind,  // the kind of the picture
    PictureSize,  // the picture's width, height or bits per pixel
    ParaValue,    // a paragraph property with its value (the block layer)
    CellMerge,    // a cell of the next \cellx merged with its neighbour (the block layer)
    Hidden,       // hidden text, where the personality marks it or leaves it out
    Handler,      // its handler does the work
};

// The part of the conversion a word belongs to: where that part is off
// (the personality lacks its tags), the word is unknown, as it always was.
enum class Layer : unsigned char { Any, Blocks, Notes, Annotations };

struct ControlWord {
    const char *name;
    Kind kind;
    int arg;             // the attribute, picture kind or picture size
    const char *text;    // the attribute's parameter, or the encoding
    TagField tag;        // the tag of a symbol or break
    Handler handler;     // for Kind::Handler
    const char *description;  // the debug comment, or nullptr
    Layer layer = Layer::Any;
};

// The row of a control word (the text after its backslash), with its
// parameter; nullptr for a word the table does not know (noted in debug
// mode), whose parameter is not read.
const ControlWord *find_command(Conversion &c, const char *name, int *has_param, int *param);
// The row of \uN.
const ControlWord &unicode_row();
// Carries out a row.
Next run_command(Conversion &c, const ControlWord &row, const Invocation &w);

Next cmd_maybe_ignore(Conversion &c, const Invocation &w);

// ---- the block layer's words (styles.cpp) ----------------------------------

enum ParaValue { PARA_LEFT, PARA_RIGHT, PARA_FIRST, PARA_BEFORE, PARA_AFTER, PARA_OUTLINE,
                 PARA_LS, PARA_ILVL, PARA_ITAP };
enum CellMerge { MERGE_FIRST, MERGE, VMERGE_FIRST, VMERGE };
void set_para_value(Conversion &c, int which, const Invocation &w);
void set_cell_merge(Conversion &c, int which);
Next cmd_stylesheet(Conversion &c, const Invocation &w);
Next cmd_listtable(Conversion &c, const Invocation &w);
Next cmd_listoverridetable(Conversion &c, const Invocation &w);
Next cmd_pn(Conversion &c, const Invocation &w);
Next cmd_s(Conversion &c, const Invocation &w);
Next cmd_listtext(Conversion &c, const Invocation &w);
Next cmd_trowd(Conversion &c, const Invocation &w);
Next cmd_cellx(Conversion &c, const Invocation &w);
Next cmd_trhdr(Conversion &c, const Invocation &w);
Next cmd_nestcell(Conversion &c, const Invocation &w);
Next cmd_nestrow(Conversion &c, const Invocation &w);
Next cmd_nesttableprops(Conversion &c, const Invocation &w);
Next cmd_par(Conversion &c, const Invocation &w);

// ---- notes and annotations (notes.cpp) -------------------------------------

Next cmd_footnote(Conversion &c, const Invocation &w);
Next cmd_chftn(Conversion &c, const Invocation &w);
Next cmd_annotation(Conversion &c, const Invocation &w);
Next cmd_atnauthor(Conversion &c, const Invocation &w);

// ---- the walker (walker.cpp) ----------------------------------------------

void convert_tree(Conversion &c, Word root);
// Walks a chain of words (the contents of a group) as a group at `depth`
// from inside a handler, so that a part of the document can be written in
// an order of its own (a page header, a field inside an instruction).  The
// walk around it goes on as it was.
void walk_chain(Conversion &c, Word first, int depth);
void starting_body(Conversion &c);
// Counts characters written on the output line (kept from overflowing).
void add_line_chars(Conversion &c, size_t n);
void print_banner(Conversion &c);
// The frame of every comment: the comment tags, and under a personality
// that writes no comments ("comments" defined as "none") nothing at all of
// the comment, its text included.
void begin_comment(Conversion &c);
void end_comment(Conversion &c);
// A comment in the output: comment_begin, the text, comment_end; the same in
// debug mode only; and document text inside a comment (translated, so that
// a comment end cannot be formed from it).
void write_comment(Conversion &c, const char *format, ...) __attribute__((format(printf, 2, 3)));
void debug_comment(Conversion &c, const char *format, ...) __attribute__((format(printf, 2, 3)));
void comment_text(Conversion &c, const char *text);

// ---- characters by code point (unicode_chars.cpp) --------------------------

// Writes a character named by its code point: the personality's alias of
// `key` (the number as the document wrote it, which may be negative), its
// notation (unisymbol_print; above U+FFFF unisymbol_pair_print when the
// personality has it), above 255 its UTF-8, and a printable ASCII
// character, where the personality has no notation, as itself.  False when
// nothing is written: the writer's fallback stands for the character then.
bool write_code_point(Conversion &c, int32_t key, int32_t cp);
// A printable ASCII character named by its code point, in a personality
// without a notation for code points: written as the document's own text
// writes it (the writer's fallback, often "?", would lose it).
inline bool ascii_as_itself(const Personality &p, int32_t cp)
{
    return cp >= 0x20 && cp < 0x7f && p.unisymbol_print == nullptr;
}
// The same character's text appended to `out` (nothing where nothing would
// be written), for text that goes into a tag's argument.
void code_point_into(Conversion &c, int32_t key, int32_t cp, std::string &out);
// Whether a \u unit (0 to 65535) is a character of the Basic Multilingual
// Plane above 255 and no surrogate half: written as it is, with no checks.
inline bool plain_unit(int unit)
{
    return unit > 255 && (unit < 0xD800 || unit > 0xDFFF);
}
// The character of \uN (N a signed 16-bit unit as RTF writes it): a high
// surrogate waits for the low one that completes it, a half without its
// partner is U+FFFD, once.  Whether anything is written for it, so that the
// writer's fallback is skipped (nothing is for a character up to 255 that
// the personality has neither an alias nor a notation for).
void unicode_char(Conversion &c, int param);
bool unicode_char_written(const Conversion &c, int param);
// A high surrogate that no low one completes: U+FFFD, in the body.
void write_lone_surrogate(Conversion &c);
inline void settle_surrogate(Conversion &c)
{
    if (c.walk.high_surrogate)
        write_lone_surrogate(c);
}
// Whether a word is \uN or \ucN, which do not break a surrogate pair.
inline bool names_unicode(const char *s)
{
    return s[0] == '\\' && s[1] == 'u' &&
           (s[2] == '-' || (s[2] >= '0' && s[2] <= '9') || (s[2] == 'c' && s[3] >= '0' && s[3] <= '9'));
}
Next cmd_u(Conversion &c, const Invocation &w);
// {\upr{...}{\*\ud{...}}}: the first word after the \ud of the Unicode
// alternative that follows w; *found false when there is none.
Word unicode_alternative(const WordTree &t, Word w, bool *found);
Next cmd_upr(Conversion &c, const Invocation &w);

// ---- typographic characters and breaks (chars_breaks.cpp) -----------------

Next write_symbol(Conversion &c, TagField f);
Next write_break(Conversion &c, TagField f);
Next cmd_sect(Conversion &c, const Invocation &w);
Next cmd_tab(Conversion &c, const Invocation &w);

// ---- formatting (formatting.cpp) ------------------------------------------

Next toggle(Conversion &c, int kind, bool find_pop, const Invocation &w);
Next open_attr(Conversion &c, int kind, const char *param);
Next cmd_emboss(Conversion &c, const Invocation &w);
Next cmd_engrave(Conversion &c, const Invocation &w);
Next cmd_ul(Conversion &c, const Invocation &w);
Next cmd_ulnone(Conversion &c, const Invocation &w);
Next cmd_fs(Conversion &c, const Invocation &w);
Next cmd_cf(Conversion &c, const Invocation &w);
Next cmd_cb(Conversion &c, const Invocation &w);
Next cmd_highlight(Conversion &c, const Invocation &w);
Next cmd_expand(Conversion &c, const Invocation &w);
Next cmd_plain(Conversion &c, const Invocation &w);
Next cmd_nosupersub(Conversion &c, const Invocation &w);

// ---- paragraphs and tables (paragraphs.cpp) -------------------------------

void starting_paragraph_align(Conversion &c, int align);
void ending_paragraph_align(Conversion &c, int align);
void check_for_table(Conversion &c);
void end_table(Conversion &c);
void starting_text(Conversion &c);
// The walker's steps at \pard, \cell and \row.
void paragraph_end_at_pard(Conversion &c, int align);
void cell_end(Conversion &c);
void row_end(Conversion &c);
Next cmd_intbl(Conversion &c, const Invocation &w);

// ---- fonts and encodings (fonts.cpp) --------------------------------------

const char *cptoencoding(int codepage);
void set_current_encoding(Conversion &c, const char *encoding);
const FontEntry *lookup_font(const Conversion &c, int number);
Next cmd_ansicpg(Conversion &c, const Invocation &w);
Next cmd_deff(Conversion &c, const Invocation &w);
Next cmd_fonttbl(Conversion &c, const Invocation &w);
Next cmd_f(Conversion &c, const Invocation &w);

// ---- decoding the document's text (decode.cpp) ----------------------------

void maybeopeniconv(Conversion &c);
void accumulate_iconv_input(Conversion &c, int byte);
void flush_iconv_input(Conversion &c);
// The flush at the end of a group, after its attribute frame is gone: the
// bytes are converted with the group's own converter, never with one
// opened for the enclosing group.
void flush_iconv_input_at_group_end(Conversion &c);
// `len` bytes from `text` are readable; the text ends at its NUL.
void print_with_special_exprs(Conversion &c, const char *text, size_t len);
// Writes a piece of document text that may not be split (a character and
// its alias), first breaking the line when it has grown too long.
inline void break_long_line(Conversion &c)
{
    if (c.walk.long_line && c.out.column() >= c.walk.long_line)
        tag(c, &Personality::long_line_break);
}
// The first text of a line, which may need an escape (decode.cpp).
void write_line_start(Conversion &c, const char *s, size_t n);
inline void write_atom(Conversion &c, const char *s, size_t n)
{
    break_long_line(c);
    if (c.blocks.line_start_at == c.out.written())
        write_line_start(c, s, n);
    else
        c.out.write(s, n);
}
// Document text outside the flow of the body (font names, link targets,
// words repeated in comments): its printable characters translated through
// the personality as ASCII text, appended to `out` or written.
void translate_text(Conversion &c, const char *text, std::string &out);
void print_translated_text(Conversion &c, const char *text);
// Switches the document converter to an encoding; the same for the
// encoding of the current frame, at the end of a group.
void open_document_converter(Conversion &c, const char *encoding);
void reopen_document_converter(Conversion &c);

// ---- the colour table, the information group (colors.cpp, info.cpp) -------

Next cmd_colortbl(Conversion &c, const Invocation &w);
Next cmd_info(Conversion &c, const Invocation &w);

// ---- fields (fields.cpp) ---------------------------------------------------

// The {\*\fldinst ...} group of the field whose \field word is given (the
// first group of the field), or NO_WORD.
Word field_instruction(const WordTree &t, Word field);
// Whether the field of that instruction has a result that shows something:
// after the instruction, or inside it as LibreOffice writes EQ fields.
bool field_result_shows(const WordTree &t, Word instruction);
// An EQ field with an empty result: what its equation shows is written
// (equations.cpp).  False for any other field.
bool write_equation(Conversion &c, Word field);
Next cmd_field(Conversion &c, const Invocation &w);
Next cmd_xe(Conversion &c, const Invocation &w);
Next cmd_tc(Conversion &c, const Invocation &w);
Next cmd_tcn(Conversion &c, const Invocation &w);
// Whether a link to the target may be made (the document's text of it).
bool allowed_link(Conversion &c, const std::string &target);

// ---- hyperlinks and bookmarks with their own tags (links.cpp) ---------------

// A field whose instruction is HYPERLINK, under a personality with link
// tags: true when it is handled, with what the walker does next.
bool hyperlink_field(Conversion &c, Word field, Next &next);
// {\*\bkmkstart NAME}: the word after \*.  True when it is written.
bool bookmark_start(Conversion &c, Word bkmkstart);
// The begin or end tag of an open link.
void write_link_tag(Conversion &c, int kind, bool begin, const std::string &target);

// ---- shapes (shapes.cpp) --------------------------------------------------

Next cmd_shp(Conversion &c, const Invocation &w);
Next cmd_shape(Conversion &c, const Invocation &w);
Next cmd_shprslt(Conversion &c, const Invocation &w);
Next cmd_sp(Conversion &c, const Invocation &w);

// ---- page headers and footers (headers.cpp) --------------------------------

// Finds the header and footer of the first page, when the personality
// writes them.
void find_page_parts(Conversion &c, Word root);
Next cmd_page_part(Conversion &c, const Invocation &w);
// After the body: the first page's footer.
void write_page_footer(Conversion &c);

// ---- pictures (pictures.cpp) ----------------------------------------------

// A picture data word met by the walk of a group at `depth`.
void picture_data(Conversion &c, const char *text, int depth);
// The bytes of a \binN word in a picture, which the reader kept with the
// word: the picture's bytes as they are.
void picture_binary(Conversion &c, std::string_view data, int depth);
// The end-of-group check of the walk at `depth`.
void picture_group_end(Conversion &c, int depth);
// At the end of the document: how many pictures the limit dropped.
void report_dropped_pictures(Conversion &c);
Next cmd_pict(Conversion &c, const Invocation &w);
Next cmd_wmetafile(Conversion &c, const Invocation &w);
enum PictureSize { PICTURE_WIDTH, PICTURE_HEIGHT, PICTURE_BITS_PER_PIXEL };
void set_picture_size(Conversion &c, int which, const Invocation &w);

}  // namespace trovix

#endif
