// The font table and the code pages: \ansi, \ansicpg, \pc, \pca and \mac in
// the document header and \fcharset or \cpg per font give the encoding of
// the document's 8-bit text; \fN switches font and encoding.
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <string>
#include <strings.h>
#include <unordered_map>

#include "error.h"
#include "internal.h"
#include "malloc.h"
#include "util.h"

FontEntry font_table[MAX_FONTS];
int total_fonts = 0;
const char *default_encoding = "CP1252";
my_iconv_t desc = {reinterpret_cast<iconv_t>(-1), nullptr};
static char empty_encoding[1] = "";
char *current_encoding = empty_encoding;

// Where each font number first occurs in font_table: \f and the default
// font use the first entry of a number, and a table of thousands of fonts
// is not searched entry by entry for every \f of the document.
static std::unordered_map<int, int> &font_index = *new std::unordered_map<int, int>;

static int had_ansicpg = 0;
static int default_font_number = 0;

namespace {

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
    for (size_t i = 0; i + n <= len; i++)
        if (strncasecmp(text + i, pattern, n) == 0)
            return text + i;
    return nullptr;
}

}  // namespace

const char *cptoencoding(int codepage)
{
    for (const CodePage &c : codepages)
        if (c.number == codepage)
            return c.encoding;
    return "CP1252";
}

unsigned encoding_generation = 1;

void set_current_encoding(const char *encoding)
{
    encoding_generation++;
    if (current_encoding && current_encoding[0])
        my_free(current_encoding);
    current_encoding = my_strdup(encoding);
}

int cmd_ansi(Word, int, char, int)
{
    default_encoding = "CP1252";
    return 0;
}

int cmd_ansicpg(Word, int, char, int param)
{
    default_encoding = cptoencoding(param);
    had_ansicpg = 1;
    return 0;
}

int cmd_pc(Word, int, char, int)
{
    default_encoding = "CP437";
    return 0;
}

int cmd_pca(Word, int, char, int)
{
    default_encoding = "CP850";
    return 0;
}

int cmd_mac(Word, int, char, int)
{
    default_encoding = "MAC";
    return 0;
}

int cmd_deff(Word, int, char has_param, int param)
{
    if (has_param)
        default_font_number = param;
    return 0;
}

int cmd_fonttbl(Word w, int, char, int)
{
    Word next = word_next(w);
    if (next != NO_WORD)
        process_font_table(next);
    return 1;
}

FontEntry *lookup_font(int number)
{
    auto it = font_index.find(number);
    return it == font_index.end() ? nullptr : &font_table[it->second];
}

const char *lookup_fontname(int number)
{
    FontEntry *f = lookup_font(number);
    return f ? f->name : nullptr;
}

// A font name is document text: as a tag argument it goes through the
// personality's translation like any other text of the document.
static std::string translated_font_name(const char *name)
{
    std::string out;
    translate_text(name, out);
    return out;
}

void process_font_table(Word w)
{
    CHECK_PARAM_NOT_NULL("libtrovix/convert/fonts", w);
    TAG(fonttable_begin);
    for (Word g = w; g != NO_WORD; g = word_next(g)) {
        if (!word_is_group(g))
            continue;
        Word e = word_child(g);
        if (e == NO_WORD)
            continue;
        if (word_is_group(e))
            return;  // a malformed table ends here
        const char *es = word_string(e);
        if (strncmp(es, "\\f", 2) != 0)
            continue;
        int number = atoi(es + 2);
        std::string name;
        int charset_cp = -1, cpg = -1;
        for (Word f = word_next(e); f != NO_WORD; f = word_next(f)) {
            const char *fs = word_string(f);
            if (fs == nullptr)
                continue;
            if (fs[0] != '\\') {
                size_t flen = word_length(f);
                if (name.size() + flen > 511) {
                    fprintf(stderr, "Invalid font table entry\n");
                    name.clear();
                } else {
                    name.append(fs, flen);
                }
                continue;
            }
            size_t letters = 0;
            while (isalpha(static_cast<unsigned char>(fs[1 + letters])))
                letters++;
            if (letters >= 50)
                continue;
            char after = fs[1 + letters];
            if (!isdigit(static_cast<unsigned char>(after)) && after != '-')
                continue;
            int value = atoi(fs + 1 + letters);
            if (letters == 8 && strncmp(fs + 1, "fcharset", 8) == 0)
                charset_cp = charset_to_codepage(value);
            else if (letters == 3 && strncmp(fs + 1, "cpg", 3) == 0)
                cpg = value;
        }
        size_t semi = name.find(';');
        if (semi != std::string::npos)
            name.resize(semi);
        const char *encoding = nullptr;
        if (cpg != -1)
            encoding = cptoencoding(cpg);
        else if (charset_cp != -1)
            encoding = cptoencoding(charset_cp);
        else if (strcasestr_bounded(name.c_str(), "symbol"))
            encoding = "SYMBOL";
        if (strcasecmp(name.c_str(), "symbol") == 0)
            encoding = "SYMBOL";
        char *num = assemble_string(op->fonttable_fontnr, number);
        if (num) {
            out_puts(num);
            my_free(num);
        }
        TAG1(fonttable_fontname, translated_font_name(name.c_str()).c_str());
        // The table has a fixed size: further entries are written but not kept.
        if (total_fonts < MAX_FONTS) {
            FontEntry &fe = font_table[total_fonts];
            fe.number = number;
            fe.name = my_strdup(name.c_str());
            fe.encoding = encoding;
            font_index.emplace(number, total_fonts);
            total_fonts++;
        }
    }
    TAG(fonttable_end);
    if (total_fonts > 0 && !had_ansicpg) {
        FontEntry *def = lookup_font(default_font_number);
        if (def && def->encoding && def->encoding[0])
            default_encoding = def->encoding;
    }
    write_comment("font table contains %d fonts total", total_fonts);
    if (debug_mode) {
        TAG(comment_begin);
        out_puts("font table dump: \n");
        for (int i = 0; i < total_fonts; i++) {
            out_printf(" font %d = ", font_table[i].number);
            comment_text(font_table[i].name);
            out_printf(" encoding = %s\n",
                       font_table[i].encoding ? font_table[i].encoding : "(none)");
        }
        TAG(comment_end);
    }
}

int cmd_f(Word, int, char has_param, int param)
{
    if (!has_param)
        return 0;
    FontEntry *font = lookup_font(param);
    if (font == nullptr) {
        write_comment("invalid font number %d", param);
        return 0;
    }
    std::string text;
    if (op->fonttable_begin) {
        text = std::to_string(param);
    } else {
        text = translated_font_name(font->name);
    }
    // The test is on the font text: with a personality that names fonts by
    // number, a symbol font gets its font attribute like any other.
    if (strstr(text.c_str(), "Symbol") == nullptr)
        attr_push(ATTR_FONTFACE, text.c_str());
    const char *encoding = default_encoding;
    if (font->encoding && font->encoding[0]) {
        attr_push(ATTR_ENCODING, font->encoding);
        encoding = font->encoding;
    }
    open_document_converter(encoding);
    return 0;
}

void fonts_reset()
{
    for (int i = 0; i < total_fonts; i++)
        my_free(font_table[i].name);
    total_fonts = 0;
    font_index.clear();
    default_encoding = "CP1252";
    had_ansicpg = 0;
    default_font_number = 0;
    desc = my_iconv_close(desc);
    if (current_encoding && current_encoding[0])
        my_free(current_encoding);
    current_encoding = empty_encoding;
}
