// The font table and the code pages: \ansi, \ansicpg, \pc, \pca and \mac in
// the document header and \fcharset or \cpg per font give the encoding of
// the document's 8-bit text; \fN switches font and encoding.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "internal.h"

namespace trovix {

namespace {

using P = Personality;

// Reads the font table into c.fonts and turns code page and charset numbers into the encoding
// names that converters are opened with. cmd_fonttbl hands the table to process_font_table, which
// has read_font gather each entry, writes it through the font table tags and stores it in
// fonts.table, with fonts.index leading from font number to position. Later each \fN goes through
// lookup_font in cmd_f, which pushes the attributes and opens a converter. The order of header
// words matters: \deff counts for the default encoding only if it comes before the table, while
// \ansicpg wins wherever it stands.
struct CodePage {
    int number;
    const char *encoding;
};

const CodePage codepages[] = {
    {42, "SYMBOL"},       {437, "CP437"},       {708, "CP708"},       {709, "CP709"},
    {710, "CP710"},       {711, "CP711"},       {720, "CP720"},       {819, "CP819"},
    {850, "CP850"},       {852, "CP852"},       {860, "CP860"},       {862, "CP862"},
    {863, "CP863"},       {864, "CP864"},       {865, "CP865"},       {866, "CP866"},
    {874, "CP874"},       {932, "CP932"},       {936, "CP936"},       {949, "CP949"},
    {950, "CP950"},       {1250, "CP1250"},     {1251, "CP1251"},     {1253, "CP1253"},
    {1254, "CP1254"},     {1255, "CP1255"},     {1256, "CP1256"},     {1257, "CP1257"},
    {1258, "CP1258"},     {1361, "CP1361"},     {10000, "MAC"},       {10001, "CP10001"},
    {10004, "MACARABIC"}, {10005, "MACHEBREW"}, {10006, "MACGREEK"},  {10007, "MACCYRILLIC"},
    {10029, "MACCENTRALEUROPE"}, {10081, "MACTURKISH"}, {57002, "CP57002"}, {57003, "CP57003"},
    {57004, "CP57004"},   {57005, "CP57005"},   {57006, "CP57006"},   {57007, "CP57007"},
};

struct Charset {
    int charset;
    int codepage;
};

// \fcharset to code page; every other value means 1252.
const Charset charsets[] = {
    {1, 0},       {2, 42},      {77, 10000},  {78, 10001},  {79, 10003},  {80, 10008},
    {81, 10002},  {83, 10005},  {84, 10004},  {85, 10006},  {86, 10081},  {87, 10021},
    {88, 10029},  {89, 10007},  {128, 932},   {129, 949},   {130, 1361},  {134, 936},
    {136, 950},   {161, 1253},  {162, 1254},  {163, 1258},  {177, 1255},  {178, 1256},
    {186, 1257},  {204, 1251},  {222, 874},   {238, 1250},  {254, 437},
};

// The result can be a number without a row in codepages, such as 0 for charset 1 or 10003 for
// charset 79; cptoencoding then answers CP1252.
int charset_to_codepage(int charset)
{
    for (const Charset &c : charsets)
        if (c.charset == charset)
            return c.codepage;
    return 1252;
}

// The case-insensitive search of the font rules.
const char *strcasestr_bounded(const char *text, const char *pattern)
{
    size_t n = strlen(pattern);
    size_t len = strlen(text);
    // The sum is compared instead of len - n, which would wrap round for a pattern longer than the
    // text.
    for (size_t i = 0; i + n <= len; i++)
        if (strncasecmp(text + i, pattern, n) == 0)
            return text + i;
    return nullptr;
}

// A font name is document text: as a tag argument it goes through the
// personality's translation like any other text of the document.
std::string translated_font_name(Conversion &c, const char *name)
{
    std::string out;
    translate_text(c, name, out);
    return out;
}

// One entry {\fN ... name;} of the table: its number, name and encoding.
struct FontDefinition {
    int number;
    std::string name;
    const char *encoding = nullptr;
};

// e is the entry's first word and must begin with \f, which the caller has checked; the words
// after it may come in any order.
FontDefinition read_font(Conversion &c, Word e)
{
    const WordTree &t = c.tree;
    FontDefinition d;
    d.number = atoi(t.string(e) + 2);
    // -1 stands for "not given", because 0 is a real result of charset_to_codepage.
    int charset_cp = -1, cpg = -1;
    for (Word f = t.next(e); f != NO_WORD; f = t.next(f)) {
        const char *fs = t.string(f);
        // A nested group has no string; passing over it keeps its text out of the font name.
        if (fs == nullptr)
            continue;
        if (fs[0] != '\\') {
            size_t flen = t.length(f);
            // The name arrives in pieces. With 500 bytes held, a piece of 12 would make 512, so
            // the name is emptied, but the loop goes on and later encoding words still count.
            if (d.name.size() + flen > 511) {
                c.diag.text("Invalid font table entry\n");
                d.name.clear();
            } else {
                d.name.append(fs, flen);
            }
            continue;
        }
        size_t letters = 0;
        while (isalpha(static_cast<unsigned char>(fs[1 + letters])))
            letters++;
        if (letters >= 50)
            continue;
        char after = fs[1 + letters];
        // Only words with a number matter here, so one like \fnil is passed over.
        if (!isdigit(static_cast<unsigned char>(after)) && after != '-')
            continue;
        int value = atoi(fs + 1 + letters);
        // The letter count makes the prefix test an exact match: \fcharset204 has 8 letters and
        // value 204, which gives code page 1251.
        if (letters == 8 && strncmp(fs + 1, "fcharset", 8) == 0)
            charset_cp = charset_to_codepage(value);
        else if (letters == 3 && strncmp(fs + 1, "cpg", 3) == 0)
            cpg = value;
    }
    // The semicolon ends the name and is dropped with whatever follows it: "Arial;" becomes
    // "Arial".
    size_t semi = d.name.find(';');
    if (semi != std::string::npos)
        d.name.resize(semi);
    // \cpg outranks \fcharset, and the name is consulted only when neither was given. If nothing
    // matches, encoding stays null and cmd_f uses the document's default.
    if (cpg != -1)
        d.encoding = cptoencoding(cpg);
    else if (charset_cp != -1)
        d.encoding = cptoencoding(charset_cp);
    else if (strcasestr_bounded(d.name.c_str(), "symbol"))
        d.encoding = "SYMBOL";
    // A font called exactly Symbol, in any case, is SYMBOL even when its \fcharset says otherwise.
    if (strcasecmp(d.name.c_str(), "symbol") == 0)
        d.encoding = "SYMBOL";
    return d;
}

// The fonts of the table just read (those from `first` on).
void dump_fonts(Conversion &c, size_t first)
{
    begin_comment(c);
    c.out.puts("font table dump: \n");
    for (size_t i = first; i < c.fonts.table.size(); i++) {
        const FontEntry &f = c.fonts.table[i];
        c.out.printf(" font %d = ", f.number);
        comment_text(c, f.name.c_str());
        c.out.printf(" encoding = %s\n", f.encoding ? f.encoding : "(none)");
    }
    end_comment(c);
}

void process_font_table(Conversion &c, Word w)
{
    const WordTree &t = c.tree;
    FontState &fonts = c.fonts;
    size_t first = fonts.table.size();
    tag(c, &P::fonttable_begin);
    for (Word g = w; g != NO_WORD; g = t.next(g)) {
        if (!t.is_group(g))
            continue;
        Word e = t.child(g);
        if (e == NO_WORD)
            continue;
        if (t.is_group(e))
            break;  // a malformed table ends here, and is closed like any other
        if (strncmp(t.string(e), "\\f", 2) != 0)
            continue;
        FontDefinition d = read_font(c, e);
        std::string num;
        if (assemble_string(c.p.fonttable_fontnr, d.number, c.alloc, num))
            c.out.puts(num.c_str());
        std::string translated = translated_font_name(c, d.name.c_str());
        tag1(c, &P::fonttable_fontname, translated.c_str());
        // The table has a fixed size: further entries are written but not kept.
        if (fonts.table.size() < FontState::max_fonts) {
            c.alloc.add(d.name.size() + 1);
            // The position is taken before push_back, so it is the index the new entry will get.
            // emplace leaves an existing key alone: a repeated font number still leads to its
            // first definition.
            fonts.index.emplace(d.number, static_cast<int>(fonts.table.size()));
            // The translated name may be moved from here because the fontname tag above has
            // already used it.
            std::string shown =
                c.p.fonttable_begin ? std::to_string(d.number) : std::move(translated);
            // The test is on the attribute's text: with a personality that
            // names fonts by number, a symbol font gets its font attribute
            // like any other.
            bool symbol = shown.find("Symbol") != std::string::npos;
            fonts.table.push_back(
                FontEntry{d.number, std::move(d.name), d.encoding, std::move(shown), symbol});
        }
    }
    tag(c, &P::fonttable_end);
    // This waits until the entries are stored, since the default font is looked up among them. A
    // default font that is missing or has no encoding leaves default_encoding as it was.
    if (!fonts.table.empty() && !fonts.had_ansicpg) {
        const FontEntry *def = lookup_font(c, fonts.default_font_number);
        if (def && def->encoding && def->encoding[0])
            fonts.default_encoding = def->encoding;
    }
    write_comment(c, "font table contains %d fonts total", static_cast<int>(fonts.table.size()));
    if (c.opt.debug)
        dump_fonts(c, first);
}

}  // namespace

const char *cptoencoding(int codepage)
{
    for (const CodePage &c : codepages)
        if (c.number == codepage)
            return c.encoding;
    // Code page 1252 has no row of its own and is answered here, together with every unlisted
    // number.
    return "CP1252";
}

// The encoding must not be null, as its length is taken. The generation goes up on every call,
// even when the same name is set again.
void set_current_encoding(Conversion &c, const char *encoding)
{
    c.fonts.encoding_generation++;
    c.alloc.add(strlen(encoding) + 1);
    c.fonts.current_encoding = encoding;
    c.fonts.current_is = nullptr;
}

Next cmd_ansicpg(Conversion &c, const Invocation &w)
{
    c.fonts.default_encoding = cptoencoding(w.param);
    // Keeps process_font_table from replacing this encoding with the default font's.
    c.fonts.had_ansicpg = true;
    return Next::Go;
}

Next cmd_deff(Conversion &c, const Invocation &w)
{
    if (w.has_param)
        c.fonts.default_font_number = w.param;
    return Next::Go;
}

Next cmd_fonttbl(Conversion &c, const Invocation &w)
{
    Word next = c.tree.next(w.word);
    if (next != NO_WORD)
        process_font_table(c, next);
    // The entries have been read above, so the walk must not enter them again and take their \fN
    // words as font switches.
    return Next::SkipGroup;
}

// Gives null for an unknown number. The pointer leads into the table, so don't hold it while
// entries are being added.
const FontEntry *lookup_font(const Conversion &c, int number)
{
    auto it = c.fonts.index.find(number);
    return it == c.fonts.index.end() ? nullptr : &c.fonts.table[static_cast<size_t>(it->second)];
}

Next cmd_f(Conversion &c, const Invocation &w)
{
    if (!w.has_param)
        return Next::Go;
    const FontEntry *font = lookup_font(c, w.param);
    if (font == nullptr) {
        write_comment(c, "invalid font number %d", w.param);
        // The font and encoding in force before stay as they are.
        return Next::Go;
    }
    const char *font_encoding = font->encoding;
    // A symbol font gets no font attribute, but its encoding is still applied below.
    if (!font->symbol)
        attr_push(c, ATTR_FONTFACE, font->shown.c_str());
    // The converter is opened for fonts without an encoding too; otherwise text after a switch
    // from a CP1251 font to such a font would still be read as CP1251.
    const char *encoding = c.fonts.default_encoding;
    if (font_encoding && font_encoding[0]) {
        attr_push(c, ATTR_ENCODING, font_encoding);
        encoding = font_encoding;
    }
    open_document_converter(c, encoding);
    return Next::Go;
}

}  // namespace trovix
