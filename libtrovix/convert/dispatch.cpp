// The control-word table: every control word the walker does not handle
// itself is looked up here by name and carried out by the kind of its row.
// Also the handler that serves the table generically: \*.
#include <cctype>
#include <cstring>
#include <string_view>

#include "base/text.h"
#include "internal.h"
#include "rtf/runs.h"

namespace trovix {

namespace {

using P = Personality;

// An Accept row does nothing when run, yet it differs from having no row: find_command finds it,
// so cmd_maybe_ignore lets the group after \* be walked. That is how the contents of {\*\shppict
// ...} are reached.
constexpr ControlWord accept(const char *name, const char *description = nullptr)
{
    return {name, Kind::Accept, 0, nullptr, nullptr, nullptr, description};
}
// Running the row returns Next::SkipGroup. After \* such a word still counts as known, so
// cmd_maybe_ignore answers Go and the skipping is left to this row.
constexpr ControlWord skip(const char *name, const char *description = nullptr)
{
    return {name, Kind::Skip, 0, nullptr, nullptr, nullptr, description};
}
constexpr ControlWord toggle_row(const char *name, int attr)
{
    return {name, Kind::Toggle, attr, nullptr, nullptr, nullptr, nullptr};
}
// Differs from toggle_row only in the flag that run_command hands to toggle(): true here, false
// there.
constexpr ControlWord toggle_find(const char *name, int attr)
{
    return {name, Kind::ToggleFind, attr, nullptr, nullptr, nullptr, nullptr};
}
// `param` travels in the row's text field and reaches open_attr as its argument; the underline
// rows leave it null.
constexpr ControlWord attr(const char *name, int attr, const char *param = nullptr)
{
    return {name, Kind::Attr, attr, param, nullptr, nullptr, nullptr};
}
// The comma-separated font list goes in the text field, and the attribute is fixed to
// ATTR_FONTFACE. run_command ignores the row when the personality has a fonttable_begin.
constexpr ControlWord family(const char *name, const char *fonts)
{
    return {name, Kind::FontFamily, ATTR_FONTFACE, fonts, nullptr, nullptr, nullptr};
}
// The tag is a pointer to a member of Personality, not a string, so one compile-time row serves
// whichever personality the conversion uses.
constexpr ControlWord symbol(const char *name, TagField tag, const char *description = nullptr)
{
    return {name, Kind::Symbol, 0, nullptr, tag, nullptr, description};
}
constexpr ControlWord line_break(const char *name, TagField tag)
{
    return {name, Kind::Break, 0, nullptr, tag, nullptr, nullptr};
}
// run_command stores this pointer itself as the default encoding, so `enc` must outlive the
// conversion; the string literals of the table do.
constexpr ControlWord encoding(const char *name, const char *enc)
{
    return {name, Kind::Encoding, 0, enc, nullptr, nullptr, nullptr};
}
// The kind is carried in the int argument and cast back to PictureType by run_command, so pass
// only PICT_ values.
constexpr ControlWord picture_kind(const char *name, int kind)
{
    return {name, Kind::PictureKind, kind, nullptr, nullptr, nullptr, nullptr};
}
constexpr ControlWord picture_size(const char *name, int which)
{
    return {name, Kind::PictureSize, which, nullptr, nullptr, nullptr, nullptr};
}
constexpr ControlWord handler(const char *name, Handler h, const char *description = nullptr)
{
    return {name, Kind::Handler, 0, nullptr, nullptr, h, description};
}
// Words of the block layer.
constexpr ControlWord block_handler(const char *name, Handler h)
{
    // With Layer::Blocks the row is found only while c.blocks.on is set. Otherwise the word is
    // treated as unknown, so {\*\listtable ...} is skipped as a whole by cmd_maybe_ignore.
    return {name, Kind::Handler, 0, nullptr, nullptr, h, nullptr, Layer::Blocks};
}
constexpr ControlWord para_value(const char *name, int which)
{
    return {name, Kind::ParaValue, which, nullptr, nullptr, nullptr, nullptr, Layer::Blocks};
}
// Both forms change cells only while the block layer is on, since run_command tests it again. The
// flag decides whether the word is known without that layer: with blocks off, \clmgf is found and
// does nothing, while \clvmgf gets no row and is reported as unfamiliar in debug mode.
constexpr ControlWord cell_merge(const char *name, int which, bool blocks_only)
{
    return {name, Kind::CellMerge, which, nullptr, nullptr, nullptr, nullptr,
            blocks_only ? Layer::Blocks : Layer::Any};
}
// While the block layer is off this row is not found, so the skip is not carried out for the word.
constexpr ControlWord block_skip(const char *name)
{
    return {name, Kind::Skip, 0, nullptr, nullptr, nullptr, nullptr, Layer::Blocks};
}
// Words of notes and annotations.
constexpr ControlWord in_layer(ControlWord row, Layer layer)
{
    // The row was passed by value, so this changes a copy, and any of the builders above can be
    // wrapped without a variant for the layer.
    row.layer = layer;
    return row;
}
// The row has no layer of its own, so the word is known even when hidden text is not being marked;
// run_command then tests c.notes.hidden and either toggles ATTR_HIDDEN or just goes on.
constexpr ControlWord hidden(const char *name, const char *description)
{
    return {name, Kind::Hidden, 0, nullptr, nullptr, nullptr, description};
}

// Sorted by name (byte order), so that each name is there once.
constexpr ControlWord table[] = {
    handler("*", cmd_maybe_ignore),
    symbol("-", &P::chars_optional_hyphen, "optional hyphen"),
    symbol("_", &P::chars_nonbreaking_hyphen, "nonbreaking hyphen"),
    in_layer(handler("annotation", cmd_annotation), Layer::Annotations),
    encoding("ansi", "CP1252"),
    handler("ansicpg", cmd_ansicpg),
    in_layer(handler("atnauthor", cmd_atnauthor), Layer::Annotations),
    in_layer(skip("atndate"), Layer::Annotations),
    in_layer(skip("atnid"), Layer::Annotations),
    in_layer(skip("atnref"), Layer::Annotations),
    in_layer(skip("atrfend"), Layer::Annotations),
    in_layer(skip("atrfstart"), Layer::Annotations),
    toggle_find("b", ATTR_BOLD),
    accept("bin", "picture is binary"),
    skip("blipuid"),
    symbol("bullet", &P::chars_bullet),
    toggle_row("caps", ATTR_CAPS),
    handler("cb", cmd_cb),
    accept("cbpat", "Paragraph Shading"),
    handler("cellx", cmd_cellx, "Table Definitions"),
    handler("cf", cmd_cf),
    accept("cfpat"),
    accept("cgrid"),
    accept("charrsid", "Revision Mark (ignore)"),
    in_layer(accept("chatn"), Layer::Annotations),
    in_layer(handler("chftn", cmd_chftn), Layer::Notes),
    accept("clbgbcross"),
    accept("clbgbdiag"),
    accept("clbgbkbdiag"),
    accept("clbgbkcross"),
    accept("clbgbkdcross"),
    accept("clbgbkfdiag"),
    accept("clbgbkhor"),
    accept("clbgbkvert"),
    accept("clbgdcross"),
    accept("clbgfdiag"),
    accept("clbghoriz"),
    accept("clbgvert"),
    accept("clbrdrb"),
    accept("clbrdrl"),
    accept("clbrdrr"),
    accept("clbrdrt"),
    accept("clcbpat"),
    accept("clcfpat"),
    cell_merge("clmgf", MERGE_FIRST, false),
    cell_merge("clmrg", MERGE, false),
    accept("clshdng"),
    cell_merge("clvmgf", VMERGE_FIRST, true),
    cell_merge("clvmrg", VMERGE, true),
    handler("colortbl", cmd_colortbl, "color table"),
    accept("cols", "columns (not implemented)"),
    accept("column", "column break (not implemented)"),
    accept("cs", "character style (not implemented)"),
    handler("deff", cmd_deff, "Default Font"),
    toggle_row("dn", ATTR_SUB),
    accept("do"),
    accept("dptxbxtext"),
    handler("embo", cmd_emboss),
    symbol("emdash", &P::chars_emdash),
    picture_kind("emfblip", PICT_EMF),
    symbol("endash", &P::chars_endash),
    handler("expand", cmd_expand),
    handler("expnd", cmd_expand),
    handler("f", cmd_f),
    family("fdecor", "ZapfChancery"),
    para_value("fi", PARA_FIRST),
    handler("field", cmd_field),
    family("fmodern", "Courier,Verdana"),
    family("fnil", "Times,TimesRoman,TimesNewRoman"),
    handler("fonttbl", cmd_fonttbl, "font table"),
    handler("footer", cmd_page_part),
    handler("footerf", cmd_page_part),
    handler("footerl", cmd_page_part),
    handler("footerr", cmd_page_part),
    in_layer(handler("footnote", cmd_footnote), Layer::Notes),
    family("froman", "Times,Palatino"),
    handler("fs", cmd_fs),
    family("fscript", "Cursive,ZapfChancery"),
    family("fswiss", "Helvetica,Arial"),
    family("ftech", "Symbol"),
    in_layer(accept("ftnalt"), Layer::Notes),
    handler("header", cmd_page_part),
    handler("headerf", cmd_page_part),
    handler("headerl", cmd_page_part),
    handler("headerr", cmd_page_part),
    handler("highlight", cmd_highlight),
    skip("hl", "hyperlink within object"),
    toggle_find("i", ATTR_ITALIC),
    para_value("ilvl", PARA_ILVL),
    handler("impr", cmd_engrave),
    handler("info", cmd_info),
    accept("insrsid", "Revision Mark (ignore)"),
    handler("intbl", cmd_intbl),
    para_value("itap", PARA_ITAP),
    picture_kind("jpegblip", PICT_JPEG),
    symbol("ldblquote", &P::chars_left_dbl_quote),
    para_value("li", PARA_LEFT),
    line_break("line", &P::line_break),
    block_handler("listoverridetable", cmd_listoverridetable),
    block_handler("listtable", cmd_listtable),
    block_handler("listtext", cmd_listtext),
    symbol("lquote", &P::chars_left_quote),
    para_value("ls", PARA_LS),
    encoding("mac", "MAC"),
    picture_kind("macpict", PICT_MAC),
    block_handler("nestcell", cmd_nestcell),
    block_handler("nestrow", cmd_nestrow),
    block_handler("nesttableprops", cmd_nesttableprops),
    block_skip("nonesttables"),
    skip("nonshppict"),
    handler("nosupersub", cmd_nosupersub),
    toggle_row("outl", ATTR_OUTLINE),
    para_value("outlinelevel", PARA_OUTLINE),
    line_break("page", &P::page_break),
    handler("par", cmd_par),
    encoding("pc", "CP437"),
    encoding("pca", "CP850"),
    picture_size("pich", PICTURE_HEIGHT),
    skip("picprop", "picture properties"),
    handler("pict", cmd_pict, "picture"),
    picture_size("picw", PICTURE_WIDTH),
    handler("plain", cmd_plain),
    block_handler("pn", cmd_pn),
    picture_kind("pngblip", PICT_PNG),
    picture_kind("pnmetafile", PICT_PM),
    block_handler("pntext", cmd_listtext),
    symbol("rdblquote", &P::chars_right_dbl_quote),
    para_value("ri", PARA_RIGHT),
    symbol("rquote", &P::chars_right_quote),
    accept("rtf"),
    handler("s", cmd_s, "style"),
    para_value("sa", PARA_AFTER),
    para_value("sb", PARA_BEFORE),
    toggle_row("scaps", ATTR_SMALLCAPS),
    handler("sect", cmd_sect, "section break"),
    toggle_row("shad", ATTR_SHADOW),
    handler("shp", cmd_shp, "drawn shape"),
    handler("shpgrp", cmd_shape),
    accept("shpinst"),
    accept("shppict", "shppict wrapper"),
    handler("shprslt", cmd_shprslt),
    accept("shptxt"),
    skip("sn"),
    handler("sp", cmd_sp),
    toggle_row("strike", ATTR_STRIKE),
    toggle_row("striked", ATTR_DBL_STRIKE),
    toggle_row("strikedl", ATTR_DBL_STRIKE),
    handler("stylesheet", cmd_stylesheet, "style sheet"),
    toggle_row("sub", ATTR_SUB),
    toggle_row("super", ATTR_SUPER),
    accept("sv"),
    handler("tab", cmd_tab),
    handler("tc", cmd_tc, "TOC entry"),
    handler("tcn", cmd_tcn, "TOC entry"),
    block_handler("trhdr", cmd_trhdr),
    handler("trowd", cmd_trowd, "start new row in table"),
    handler("u", cmd_u),
    handler("ul", cmd_ul),
    attr("uld", ATTR_DOT_UL),
    attr("uldash", ATTR_DASH_UL),
    attr("uldashd", ATTR_DOT_DASH_UL),
    attr("uldashdd", ATTR_2DOT_DASH_UL),
    attr("uldb", ATTR_DOUBLE_UL),
    handler("ulnone", cmd_ulnone),
    attr("ulth", ATTR_THICK_UL),
    attr("ulthd", ATTR_THICK_UL),
    attr("ulthdash", ATTR_THICK_UL),
    attr("ulw", ATTR_WORD_UL),
    attr("ulwave", ATTR_WAVE_UL),
    toggle_row("up", ATTR_SUPER),
    handler("upr", cmd_upr),
    hidden("v", "Hidden Text"),
    picture_size("wbmbitspixel", PICTURE_BITS_PER_PIXEL),
    handler("wmetafile", cmd_wmetafile),
    handler("xe", cmd_xe, "index entry"),
    symbol("~", &P::chars_nonbreaking_space),
};
constexpr size_t table_size = sizeof table / sizeof table[0];

// Checks neighbours for strictly ascending order, which also rules out duplicates. Lookup goes by
// hash and does not need the order, but of two rows with one name it would find only the earlier,
// leaving the later one dead.
constexpr bool sorted()
{
    for (size_t i = 1; i < table_size; i++) {
        const char *a = table[i - 1].name, *b = table[i].name;
        // Stops at the first difference or at the end of a. If b is the shorter, its terminator
        // already differs from *a, so neither pointer runs past its string.
        while (*a && *a == *b)
            a++, b++;
        // For "f" before "fdecor" the loop stops with 0 against 'd', which is in order. Equal
        // names stop with 0 against 0, and >= rejects them. The casts keep the order the same
        // whether plain char is signed or not.
        if (static_cast<unsigned char>(*a) >= static_cast<unsigned char>(*b))
            return false;
    }
    return true;
}
static_assert(sorted(), "the control-word table is sorted by name");

// Letters no control word of the table begins with.
bool letter_without_words(int first)
{
    // find_command gives up on these letters before it looks at the index. A new row whose name
    // begins with one of them, in either case, stays unreachable until its letter is removed here.
    return first == 'g' || first == 'k' || first == 'q' || first == 'y' || first == 'z';
}

// The rows by a hash of their names, in a table of four times as many
// slots (open addressing), made at compile time: a document's control
// words, most of them unknown to the table (\insrsid, \rtlch, \langfe...),
// are each found or missed in a probe or two.
constexpr uint32_t hash_start = 2166136261u;
// One step per byte, shared by name_hash, which fills the index, and by the scan in find_command.
// The two must give the same value for the same name, or words present in the table are missed.
constexpr uint32_t hash_step(uint32_t h, char b)
{
    // Without the cast, a byte from 0x80 up would be sign-extended where char is signed and would
    // disturb the high bits. The unsigned product wraps modulo 2^32, which is well defined.
    return (h ^ static_cast<unsigned char>(b)) * 16777619u;
}
constexpr uint32_t name_hash(const char *s, size_t len)
{
    uint32_t h = hash_start;
    for (size_t i = 0; i < len; i++)
        h = hash_step(h, s[i]);
    return h;
}

// Two parallel arrays, filled once by the constructor and not changed afterwards. Since no entry
// is ever removed, an empty slot met while probing proves that a name is absent.
struct NameIndex {
    // Being a power of two lets `& (slots - 1)` stand for the remainder: the slot after 1023 is
    // 1024 & 1023 = 0, so probing wraps round to the start.
    static constexpr size_t slots = 1024;  // a power of two
    unsigned short row[slots];   // the row + 1; 0 for an empty slot
    unsigned char len[slots];    // the length of its name
    // The arrays must start as zeros, because a zero in `row` is what marks a slot as free for the
    // loop below.
    constexpr NameIndex() : row(), len()
    {
        for (size_t i = 0; i < table_size; i++) {
            size_t n = 0;
            while (table[i].name[n])
                n++;
            size_t at = name_hash(table[i].name, n) & (slots - 1);
            // On a collision the name moves on to the next free slot. lookup has to step in the
            // same way to find it again.
            while (row[at] != 0)
                at = (at + 1) & (slots - 1);
            // Stored one higher than the index, so that row 0, the \* handler, is not taken for an
            // empty slot.
            row[at] = static_cast<unsigned short>(i + 1);
            // The length is kept in one byte, so a name in the table must not exceed 255
            // characters; lookup refuses longer words at the outset.
            len[at] = static_cast<unsigned char>(n);
        }
    }
};
// At most 256 rows fit in the 1024 slots. This keeps probe runs short and guarantees empty slots,
// without which the search for a missing name would not end. When the table outgrows it, double
// `slots`.
static_assert(table_size * 4 <= NameIndex::slots, "the name index has room for the table");
constexpr NameIndex name_index;

// `hash` is name_hash(name, len).
const ControlWord *lookup(const char *name, size_t len, uint32_t hash)
{
    if (len == 0 || len > 255)
        return nullptr;
    // The stored length is compared first, so memcmp runs only on names of equal length and cannot
    // read past the end of a table name. It also keeps a prefix from matching: "f" does not match
    // "fs".
    for (size_t at = hash & (NameIndex::slots - 1); name_index.row[at] != 0;
         at = (at + 1) & (NameIndex::slots - 1))
        if (name_index.len[at] == len && memcmp(table[name_index.row[at] - 1].name, name, len) == 0)
            return &table[name_index.row[at] - 1];
    return nullptr;
}

// The control word as written, for the debug notices; a word of the
// document, so it goes through the personality's translation.
void unfamiliar(Conversion &c, const char *word, const char *suffix)
{
    if (!c.opt.debug)
        return;
    // The notice goes into the converted output itself, wrapped as a comment of the output format,
    // not to the diagnostics.
    begin_comment(c);
    c.out.puts("Unfamiliar RTF command: ");
    comment_text(c, word);
    c.out.puts(suffix);
    end_comment(c);
}

// Tells whether the part of the conversion that a row belongs to is switched on. Notes and
// annotations have separate switches, so \footnote can be known while \annotation is not.
bool layer_on(const Conversion &c, Layer layer)
{
    switch (layer) {
    case Layer::Any: return true;
    case Layer::Blocks: return c.blocks.on;
    case Layer::Notes: return c.notes.on;
    case Layer::Annotations: return c.notes.annotations;
    }
    return true;
}

}  // namespace

// The name runs up to the first digit or '-' after its first character;
// from there on is the numeric parameter.  Names are compared exactly.
const ControlWord *find_command(Conversion &c, const char *word, int *has_param, int *param)
{
    *has_param = 0;
    // The name ends at a digit, a '-' or the end (the first byte is always
    // part of it).
    static constexpr struct NameEnds {
        // Indexed by an unsigned byte, true where a name stops. The entry for 0 makes the scan
        // stop at the terminator of a word without a parameter.
        bool at[256];
        constexpr NameEnds() : at()
        {
            for (int b = '0'; b <= '9'; b++)
                at[b] = true;
            at[static_cast<unsigned char>('-')] = true;
            at[0] = true;
        }
    } ends;
    // The name is hashed as it is scanned.
    uint32_t hash = hash_start;
    size_t name_len = 0;
    // An empty word must not enter the loop: the do-while would take the terminator as the first
    // character and read on beyond it. With name_len left at 0, lookup returns nullptr.
    if (word[0]) {
        // "fs24" takes 'f' and 's' and stops at '2', giving the name "fs" and the parameter text
        // "24"; "li-720" gives "li" and "-720". Taking the first byte untested is what lets \- be
        // a name, although '-' otherwise ends one.
        do
            hash = hash_step(hash, word[name_len++]);
        while (!ends.at[static_cast<unsigned char>(word[name_len])]);
    }
    // (Setting the 0x20 bit lowers the five capitals and makes no other
    // byte one of the letters: no call of the locale's tolower per word.)
    if (letter_without_words(static_cast<unsigned char>(word[0]) | 0x20)) {
        // On this return, as on the other failures, *has_param is 0 and *param is left untouched,
        // so callers must not read *param without testing *has_param.
        unfamiliar(c, word, " (HashIndex not found)");
        return nullptr;
    }
    const ControlWord *row = lookup(word, name_len, hash);
    if (row && !layer_on(c, row->layer))
        row = nullptr;  // a word of a part that is off, unknown without it
    if (row == nullptr) {
        unfamiliar(c, word, "");
        return nullptr;
    }
    // Only a known word's parameter is read (most of a Word document's
    // words, \insrsidN among them, are not known).
    if (word[0] && word[name_len]) {
        *has_param = 1;
        *param = parse_param(word + name_len);
    }
    // Points into the constant table, so the caller may keep the pointer and does not own it.
    return row;
}

// A plain linear search meant for constant expressions; it returns table_size, which is not a
// valid index, when the name is missing.
constexpr size_t row_of(const char *name)
{
    for (size_t i = 0; i < table_size; i++)
        if (std::string_view(table[i].name) == name)
            return i;
    return table_size;
}

const ControlWord &unicode_row()
{
    constexpr size_t u = row_of("u");
    static_assert(u < table_size && table[u].layer == Layer::Any);
    return table[u];
}

// Carries out a row by its kind; the result says whether to go on or to skip the group. The row's
// layer is not tested here, so rows should come from find_command or unicode_row.
Next run_command(Conversion &c, const ControlWord &row, const Invocation &w)
{
    switch (row.kind) {
    case Kind::Accept: return Next::Go;
    case Kind::Skip: return Next::SkipGroup;
    case Kind::Toggle: return toggle(c, row.arg, false, w);
    case Kind::ToggleFind: return toggle(c, row.arg, true, w);
    case Kind::Attr: return open_attr(c, row.arg, row.text);
    case Kind::FontFamily:
        // A personality that names fonts by their numbers has no name for
        // a list of fonts.
        return c.p.fonttable_begin ? Next::Go : open_attr(c, row.arg, row.text);
    case Kind::Symbol: return write_symbol(c, row.tag);
    case Kind::Break: return write_break(c, row.tag);
    case Kind::Encoding:
        // This is also the fallback in EQ fields, where a font without an encoding of its own is
        // read with the default.
        c.fonts.default_encoding = row.text;
        return Next::Go;
    case Kind::PictureKind:
        c.pictures.type = static_cast<PictureType>(row.arg);
        return Next::Go;
    case Kind::PictureSize:
        set_picture_size(c, row.arg, w);
        return Next::Go;
    case Kind::ParaValue:
        set_para_value(c, row.arg, w);
        return Next::Go;
    case Kind::CellMerge:
        // Needed because \clmgf and \clmrg belong to no layer and get here with blocks off as
        // well.
        if (c.blocks.on)
            set_cell_merge(c, row.arg);
        return Next::Go;
    case Kind::Hidden: return c.notes.hidden ? toggle(c, ATTR_HIDDEN, false, w) : Next::Go;
    case Kind::Handler: return row.handler(c, w);
    }
    return Next::Go;
}

// \* marks a destination that a reader may skip when it does not know the
// control word after it.
Next cmd_maybe_ignore(Conversion &c, const Invocation &w)
{
    // Only looks ahead. On Go, the word after \* has not been carried out yet and is still to be
    // handled in its turn.
    Word next = c.tree.next(w.word);
    if (next == NO_WORD)
        return Next::SkipGroup;
    const char *s = c.tree.string(next);
    // A nested group has no string, and plain text does not start with a backslash; neither names
    // a destination, so the group is skipped.
    if (s == nullptr || s[0] != '\\')
        return Next::SkipGroup;
    if (is_unicode_run(s, c.tree.length(next)))
        return Next::Go;  // begins with \uN, which every reader knows
    // The table has no row for bkmkstart, so the group is skipped even when bookmark_start returns
    // false; the difference is that the word is then reported as unfamiliar in debug mode.
    if (!strcmp(s, "\\bkmkstart") && bookmark_start(c, next))
        return Next::SkipGroup;
    // Placeholders that find_command requires; only whether a row exists matters here, and the
    // parameter is not used.
    int has_param = 0, param = 0;
    // The name is passed without its backslash, as the table spells it. A word whose layer is off
    // counts as unknown, so {\*\atnid ...} is skipped here without annotations and by its own Skip
    // row with them.
    return find_command(c, s + 1, &has_param, &param) ? Next::Go : Next::SkipGroup;
}

}  // namespace trovix
