// One conversion: everything that lives for one document, from its reader
// to the output, in one object passed first to every function of the
// conversion.  Destroying it is the reset.
#ifndef TROVIX_CONVERT_CONVERSION_H
#define TROVIX_CONVERT_CONVERSION_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "attr.h"
#include "blocks.h"
#include "notes.h"
#include "base/alloc.h"
#include "base/diag.h"
#include "base/sink.h"
#include "output/tags.h"
#include "output/translate.h"
#include "personality/charmap.h"
#include "personality/personality.h"
#include "rtf/tree.h"

namespace trovix {

struct Options {
    bool verbose = false;
    bool debug = false;
    bool simple = false;
    bool inline_mode = false;
    bool nopict = false;
    bool noremap = false;
    // Comments and document information even under a personality that
    // turns them off.
    bool comments = false;
};

enum Align { ALIGN_LEFT = 0, ALIGN_RIGHT, ALIGN_CENTER, ALIGN_JUSTIFY };

// Where pictures go: files in a directory, or a callback; what their names
// begin with, and the directory the output links them in.
struct PictureTarget {
    std::string directory;  // "" for the current directory
    std::string prefix;     // never holds '/'
    std::string link_directory;  // "" to link by the name alone
    trovix_picture_fn callback = nullptr;
    void *user = nullptr;
    // Pictures after this many are dropped (a document of 100,000 tiny
    // pictures would otherwise make as many files).
    unsigned long limit = 10000;
};

// The document frame, the body and the line (walker.cpp).
struct WalkState {
    bool within_header = true;
    bool have_printed_body = false;
    bool banner_printed = false;
    int total_chars_this_line = 0;
    int depth = 0;  // of the group whose control word is being handled
    // The \ucN in force: how many characters of fallback follow a \u
    // character; and, set by the \u handler when it wrote its character,
    // how many the walker skips next.
    int unicode_skip_count = 1;
    int unicode_fallback = 0;
    // A \u high surrogate waiting for the low one that completes it (0: none).
    int high_surrogate = 0;
    // The output line length past which document text gets the
    // personality's long_line_break (0: no limit).
    size_t long_line = 0;
    // Whether unisymbol_print has exactly one placeholder, which the
    // translation's text of each character fills as the tag would.
    bool unisymbol_usable = false;
};

// Tables announced paragraph by paragraph (paragraphs.cpp).
struct TableState {
    bool within_table = false;
    int coming_pars_that_are_tabular = 0;
    bool have_printed_row_begin = false;
    bool have_printed_row_end = false;
    bool have_printed_cell_begin = false;
    bool have_printed_cell_end = false;
};

struct FontEntry {
    int number;
    std::string name;
    const char *encoding;  // a constant encoding name, or nullptr
    // The parameter of its font attribute (the name translated, or the
    // number for a personality that names fonts by number), made once;
    // a symbol font gets no font attribute.
    std::string shown;
    bool symbol;
};

// The font table and the encodings (fonts.cpp, decode.cpp).
struct FontState {
    static constexpr int max_fonts = 8192;
    std::vector<FontEntry> table;
    // Where each font number first occurs in the table.
    std::unordered_map<int, int> index;
    const char *default_encoding = "CP1252";
    bool had_ansicpg = false;
    int default_font_number = 0;
    // The converter of the document's escaped bytes and its encoding.
    Converter desc;
    std::string current_encoding;
    // A constant encoding name (the default's) found to be current_encoding:
    // while that stays, the pointer says so without a comparison.
    const char *current_is = nullptr;
    unsigned encoding_generation = 1;  // changes with current_encoding
};

// The multibyte code pages of iconv hold no state from one character to
// the next: a character is a byte, or a lead byte and the byte after it.
// What the converter makes of each byte alone, and of each lead byte with
// each byte after it, is found out as they come; a sequence it treats in
// any other way leaves the run to the converter.
struct PairTable {
    static constexpr uint32_t unknown = 0xFFFFFFFFu, rejected = 0xFFFFFFFEu,
                              lead = 0xFFFFFFFDu, odd = 0xFFFFFFFCu;
    uint32_t single[256];
    std::vector<uint32_t> pair;  // lead << 8 | next, made at the first lead byte
};

// What each byte of a one-byte encoding decodes to on its own, found out
// byte by byte as the escapes come: a code point, or one of the marks.
// Once a byte turns out to begin a longer sequence or to be held back for
// what follows (the multibyte and the composing code pages), the encoding
// stays with its converter (the multibyte ones with their pair table).
struct ByteTable {
    static constexpr uint32_t unknown = 0xFFFFFFFFu, rejected = 0xFFFFFFFEu;
    std::string encoding;
    bool usable = true;
    uint32_t cp[256];
    // For the multibyte code pages: what their characters decode to.
    std::unique_ptr<PairTable> pairs;
};

struct DecodeState {
    static constexpr int buffer_size = 10240;
    char iconv_buffer[buffer_size];
    int iconv_cur = 0;
    // The translation of a run of decoded characters.
    std::string text;
    // Whether the document converter was used since it was last reset.
    bool converter_used = false;
    // Off, every run goes through the converter (the tests compare both).
    bool use_byte_tables = true;
    std::vector<std::unique_ptr<ByteTable>> byte_tables;
    ByteTable *current_bytes = nullptr;
    unsigned bytes_generation = 0;
    // The encoding whose converter could not be opened, so that it is not
    // searched for again before every word.
    std::string failed_encoding;
    // Set while the information group writes its texts into the header:
    // they do not start the body.
    bool writing_header_text = false;
    CharTable *current_table = nullptr;
    unsigned table_generation = 0;
};

struct ColorEntry {
    unsigned char red, green, blue;
};

struct ColorState {
    static constexpr int max_colors = 1024;
    ColorEntry table[max_colors];
    int total = 0;
};

// The groups after the first \field of a group, listed once per walk depth
// (fields.cpp).
struct FieldGroups {
    int endnote = 0;
    Word from = NO_WORD;  // the \field word the list starts after
    Word last = NO_WORD;  // the last word of the group listed so far
    // The groups are listed as far as a field looks (a result may hold a
    // whole document, which is read only as the walk gets to it): `scan`
    // is the word the listing goes on after, NO_WORD at the group's end.
    Word scan = NO_WORD;
    std::vector<Word> groups;
    // Towards the first group at or after i that can act: i itself when it
    // can, a later index when it cannot (shortened as it is followed).
    std::vector<uint32_t> up;
};

// What a HYPERLINK field makes, decided at the first \field word of its
// group; the later \field words of the group (between `from` and `last`,
// not inside the groups passed over) share it (links.cpp).
struct LinkDecision {
    Word from = NO_WORD, last = NO_WORD;
    std::vector<Word> passed;
    int kind = -1;  // -1 no HYPERLINK, 0 no link (the result as text), else the attribute
    std::string plain;  // the target, to be translated
};

struct FieldState {
    int end_note_citations = 0;
    std::vector<FieldGroups> lists;
    LinkDecision link;
};

enum PictureType { PICT_NONE, PICT_WMF, PICT_MAC, PICT_PM, PICT_DI, PICT_JPEG, PICT_PNG, PICT_EMF };

struct PictureState {
    bool within = false;
    int within_depth = 0;
    PictureType type = PICT_NONE;
    int width = 0, height = 0, bits_per_pixel = 1;
    const char *wmetafile_type = nullptr;
    std::string path;  // the name of the last picture file
    int file_number = 1;
    unsigned long failed = 0;  // pictures that could not be written
    // The depth of the group that holds \pict: the picture ends with that
    // group, whatever groups its data came in.
    int group_depth = 0;
    // The picture being written: to a new file under a name of its own,
    // renamed when complete, or into memory for a callback.
    FILE *file = nullptr;
    std::string temp_path;
    std::string data;
    bool open = false;
    // Pictures past the limit: how many, and whether the one met now is.
    unsigned long dropped = 0;
    bool dropping = false;
    ~PictureState();
};

// Shapes (shapes.cpp): the \shprslt groups of shapes whose text or
// picture is written from the shape itself, so that they are left out.
struct ShapeState {
    std::vector<Word> results_left_out;
};

// Page headers and footers (headers.cpp): the one of each written, the
// header where it stands (the body begins there) and the footer after the
// body.
struct PageState {
    Word header = NO_WORD;  // the \header... word of the header written
    Word footer = NO_WORD;
    int footer_depth = 0;   // of the words of the footer's group
};

struct Conversion {
    Conversion(const Personality &personality, const Options &options, const Diag &diagnostics);
    ~Conversion();
    Conversion(const Conversion &) = delete;
    Conversion &operator=(const Conversion &) = delete;

    const Personality &p;
    const Options opt;
    // Whether comments and the document information are written: not when
    // the personality defines "comments" as "none", unless opt.comments.
    const bool comments;
    const Diag diag;
    Allocations alloc;
    Sink out;
    PlainTags plain_tags;
    PictureTarget picture_target;

    WordTree tree;
    Charmaps charmaps;
    Translation tr;

    WalkState walk;
    AttrFrames attrs;
    BlockState blocks;
    NoteState notes;
    TableState tables;
    FontState fonts;
    DecodeState decode;
    ColorState colors;
    FieldState fields;
    PictureState pictures;
    ShapeState shapes;
    PageState pages;
};

// Writing tags of the conversion's personality.
void write_tag_present(Conversion &c, TagField f);
inline void tag(Conversion &c, TagField f)
{
    if (c.p.*f)
        write_tag_present(c, f);
}
void tag1(Conversion &c, TagField f, const char *arg);

}  // namespace trovix

#endif
