// The RTF grammar.  A document is a header (character set, code page,
// default font, font and colour tables, style sheet, information group, in
// any order and number) and a body of items: text, control words of the
// converter's table with any parameter, escaped bytes, \u characters with
// their fallbacks, groups, destinations, fields, tables, pictures, binary
// data, now and then a very deep run of groups, and any of them repeated.  Text is drawn from the
// characters each output format treats as markup, so that any escaping the
// converter misses shows in the output.
#include "generator.h"

#include <string>

namespace grammar {

namespace {

// The names of the converter's control-word table.
const char *const table_words[] = {
#include "control_words.inc"
};

// Words the walker and the handlers look at themselves, and a few that the
// converter does not know.
const char *const other_words[] = {
    "par",     "pard",     "plain",    "cell",     "row",      "intbl",    "trowd",   "cellx",
    "ql",      "qr",       "qj",       "qc",       "uc",       "fcharset", "cpg",     "red",
    "green",   "blue",     "title",    "author",   "keywords", "comment",  "creatim", "yr",
    "mo",      "dy",       "hr",       "min",      "nofpages", "nofwords", "nofchars", "fldinst",
    "fldrslt", "hlinkbase", "upr",     "ud",       "lang",     "li",       "fi",      "sa",
    "itap",    "nestcell", "nestrow",  "bkmkstart", "zz",      "gx",       "k",       "qq",
    "trovixcomment", "picwgoal", "pichgoal", "wmetafile8", "fldedit", "fldlock", "ulc", "trgaph"};

const char *const params[] = {
    "",      "0",     "1",     "2",      "-1",         "3",           "10",          "12",
    "24",    "100",   "255",   "256",    "-255",       "1000",        "32767",       "32768",
    "-32768", "65535", "65536", "1114112", "2147483647", "-2147483648", "2147483648", "99999999999",
    "-99999999999", "00", "-0", "-", "007"};

// Text that is markup in one output format or another, control characters,
// and high bytes alone and as UTF-8.
const char *const texts[] = {
    "Hello", "world", " ", "a", "x y", "<", ">", "&", "\"", "'", "`", "=", "%", "$", "#", "^", "_",
    "~", ";", ":", "/", "*", "|", "[", "]", "-->", "<!--", "]]>", "<script>alert(1)</script>",
    "\" onmouseover=\"alert(1)", "' onclick='alert(1)", "javascript:alert(1)",
    "^^5cinput /etc/hostname", "&#106;", "&lt;", "$x^2$", "50% off", "a_b", "**b**", "[l](x)",
    "\x1b[31m", "\x1b]0;t\x07", "\x07", "\x01", "\x7f", "\x0b", "\r", "\n", "\t", "\xc3\xa9",
    "\xe2\x80\xae", "\xef\xbb\xbf", "\xc2\xa0", "\xc2\x9b", "\xff", "\x80", "\x9b", "\xad", "\xe9",
    "\xa0", "\x85"};

// The characters that are markup in some output format, as text, as
// escapes and as \u characters.  Half of all text is one of them.
const char *const markup[] = {
    "\"", "<", ">", "&", "'", "%", "$", "#", "^", "_", "~", "`", "=", "*", "[", "]", "|",
    "\\\\", "\\{", "\\}", "\\'22", "\\'25", "\\'5c", "\\'3c", "\\'7b", "\\u34?", "\\u37?", "\\u92?", "\\u60?"};

// Bytes worth escaping as \'hh: markup characters, controls, the C1 range
// and bytes that charmaps map to markup (0x5c is a yen sign in Shift-JIS, a
// backslash elsewhere).
const char *const hex_bytes[] = {
    "22", "3c", "3e", "26", "27", "5c", "7b", "7d", "25", "24", "23", "5e", "5f", "7e", "60",
    "1b", "00", "07", "0d", "0a", "09", "7f", "80", "85", "8d", "9b", "9f", "a0", "ad", "e9",
    "ff", "fe", "81", "82", "e0", "e2", "3d", "3a", "2f", "A9", "B7", "c8", "d7"};

// Code points for \uN: markup characters, controls, bidirectional
// overrides, surrogates, private-use Symbol characters, values past
// U+FFFF, and the negative forms RTF writers use above 32767.
const char *const code_points[] = {
    "34",    "60",    "62",    "38",    "39",    "92",    "123",   "125",  "37",   "36",
    "35",    "94",    "95",    "126",   "96",    "27",    "7",     "0",    "13",   "127",
    "133",   "155",   "159",   "160",   "173",   "8238",  "8234",  "8294", "8297", "8206",
    "65279", "65533", "55357", "56832", "-10179", "-8192", "61532", "-4004", "61474", "-4062",
    "8756",  "8757",  "128512", "70000", "1114112", "-32768", "-1",   "233",  "8364", "12354",
    "65535", "65536"};

const char *const font_names[] = {
    "Times New Roman", "Symbol", "Wingdings", "Arial", "Courier New", "MS Mincho",
    "\\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9", "Font<script>", "a\"b", "x;y", "A & B", "",
    "Symbol Extra", "font-family:x;background:url(x)", "a\\'3bb", "\\u8238?evil", "Calibri Light"};

const char *const charsets[] = {"0",   "1",   "2",   "77",  "128", "129", "134", "136", "161", "162",
                                "163", "177", "178", "186", "204", "222", "238", "255", "999", "-1"};

const char *const code_pages[] = {
    "437",  "708",  "720",   "850",   "864",   "874",   "932",   "936",   "949",  "950",
    "1250", "1251", "1252",  "1253",  "1254",  "1255",  "1256",  "1257",  "1258", "10000",
    "10001", "10004", "10005", "10006", "10029", "10081", "57002", "57003", "57004", "57005",
    "57006", "57007", "65001", "0",   "1",     "99999", "-1"};

const char *const family_words[] = {"froman", "fswiss", "fmodern", "fnil", "ftech", "fdecor",
                                    "fscript", "fbidi"};

const char *const charset_words[] = {"ansi", "mac", "pc", "pca"};

// Link targets: ordinary ones, and code-running schemes hidden behind
// cases, spaces, high bytes, invisible characters and quotes.
const char *const link_targets[] = {
    "http://example.com/", "https://example.com/a?b=1&c=2", "mailto:a@example.com", "#anchor",
    "page.html", "javascript:alert(1)", "JaVaScRiPt:alert(1)", " javascript:alert(1)",
    "\\'ffjavascript:alert(1)", "\\'a0javascript:alert(1)", "java\\'adscript:alert(1)",
    "\\u65279?javascript:alert(1)", "java\tscript:alert(1)", "vbscript:msgbox(1)",
    "data:text/html,<script>alert(1)</script>", "data:image/png;base64,iVBOR",
    "file:///etc/passwd", "a\\'22 onmouseover=\\'22alert(1)", "a\" onmouseover=\"alert(1)",
    "a b c", "\\u106?avascript:alert(1)", "<script>", "a>b<c", "x' onclick='alert(1)",
    "\\u8238?gpj.exe", "%5c%7b", "\xffjavascript:alert(1)", "\xef\xbb\xbfjavascript:alert(1)",
    "\xa0javascript:alert(1)", "java\xadscript:alert(1)", "\xffvbscript:msgbox(1)",
    "\xc2\xa0\x64\x61ta:text/html,x"};

const char *const symbol_codes[] = {"34", "60", "62", "38", "39", "92", "123", "125", "37", "35",
                                    "95", "94", "183", "200", "64", "0", "7", "27", "255", "256",
                                    "61623", "-1"};

const char *const info_words[] = {"title",   "author",  "keywords", "comment", "doccomm",
                                  "subject", "operator", "company", "hlinkbase", "manager"};

const char *const time_words[] = {"creatim", "revtim", "printim", "buptim"};

const char *const control_symbols[] = {"\\\\", "\\{", "\\}", "\\~", "\\-", "\\_", "\\|", "\\:",
                                       "\\*", "\\ ", "\\\n", "\\\r", "\\'", "\\!", "\\<", "\\\"",
                                       "\\%", "\\&"};

const char *const picture_kinds[] = {"pngblip", "jpegblip", "emfblip", "wmetafile8", "macpict",
                                     "pnmetafile", "dibitmap0", "wbitmap0"};

const char *const destinations[] = {"bkmkstart", "generator", "xmlnstbl", "themedata", "fldinst",
                                    "trovixcomment", "shpinst", "listtable", "pn", "ud",
                                    "keywords", "title", "company", "pict", "info", "fonttbl"};

// Around the walker's depth limit of 1000.
const int deep_runs[] = {21, 50, 200, 999, 1000, 1001, 1100};

constexpr int max_depth = 20;

class Generator {
public:
    Generator(Choices &ch, size_t max_size) : ch_(ch), max_size_(max_size) {}
    std::string document();

private:
    bool full() const { return out_.size() >= max_size_; }
    void put(const char *s) { out_ += s; }
    void put(const std::string &s) { out_ += s; }

    void header();
    void items(int depth, unsigned stop_one_in);
    void item(int depth);
    void inline_items(int depth);
    void text();
    void long_text();
    void control_word();
    void word(const char *name);
    void param();
    void hex_escape();
    void unicode();
    void group(int depth);
    void destination(int depth);
    void field(int depth);
    void link_instruction(bool in_group);
    void table(int depth);
    void picture();
    void binary();
    void font_table();
    void color_table();
    void style_sheet();
    void info(int depth);
    void deep(int depth);
    void repeat(int depth);

    Choices &ch_;
    size_t max_size_;
    std::string out_;
};

std::string Generator::document()
{
    put(ch_.chance(16) ? "{\\rtf" : "{\\rtf1");
    header();
    items(1, 32);
    // Now and then the document is not closed, or closed twice.
    if (!ch_.chance(16))
        put("}");
    if (ch_.chance(32))
        put("}");
    return out_;
}

void Generator::header()
{
    while (!full() && !ch_.empty()) {
        switch (ch_.pick(12)) {
        case 0: return;
        case 1: word(ch_.one_of(charset_words)); break;
        case 2: put("\\ansicpg"); put(ch_.one_of(code_pages)); break;
        case 3: put("\\deff"); put(std::to_string(ch_.pick(4))); break;
        case 4: font_table(); break;
        case 5: color_table(); break;
        case 6: style_sheet(); break;
        case 7: info(1); break;
        case 8: put("\\f"); put(std::to_string(ch_.pick(4))); put(" "); break;
        case 9: put("\\uc"); put(std::to_string(ch_.pick(4))); put(" "); break;
        case 10: control_word(); break;
        case 11: put("{\\*\\generator Fuzz;}"); break;
        }
    }
}

// A run of items that ends one time in `stop_one_in` at each step.
void Generator::items(int depth, unsigned stop_one_in)
{
    for (int n = 0; n < 400 && !full() && !ch_.empty(); n++) {
        if (ch_.pick(stop_one_in) == 0)
            return;
        item(depth);
    }
}

void Generator::item(int depth)
{
    switch (ch_.pick(25)) {
    case 0:
    case 1:
    case 2: text(); break;
    case 3:
    case 4:
    case 5: control_word(); break;
    case 6: hex_escape(); break;
    case 7: unicode(); break;
    case 8: put(ch_.one_of(control_symbols)); break;
    case 9:
    case 10: group(depth); break;
    case 11: destination(depth); break;
    case 12: field(depth); break;
    case 13: table(depth); break;
    case 14: picture(); break;
    case 15: binary(); break;
    case 16: put("\\f"); put(std::to_string(ch_.pick(4))); put(" "); break;
    case 17: deep(depth); break;
    case 18: font_table(); break;  // in the body, as some writers do, and nested badly
    case 19: info(depth); break;
    case 20: word(ch_.one_of(other_words)); break;
    case 21: long_text(); break;
    case 22: put("\\uc"); put(std::to_string(ch_.pick(5))); put(" "); break;
    case 23: color_table(); break;
    case 24: repeat(depth); break;
    }
}

// The text of an information entry, a field result or a font name: text,
// escapes and symbols, and sometimes a group.
void Generator::inline_items(int depth)
{
    for (int n = 0; n < 16 && !full() && !ch_.empty(); n++) {
        switch (ch_.pick(8)) {
        case 0: return;
        case 1:
        case 2: text(); break;
        case 3: hex_escape(); break;
        case 4: unicode(); break;
        case 5: put(ch_.one_of(control_symbols)); break;
        case 6: control_word(); break;
        case 7: group(depth); break;
        }
    }
}

void Generator::text()
{
    put(ch_.chance(2) ? ch_.one_of(markup) : ch_.one_of(texts));
    if (ch_.chance(3))
        put(" ");
}

// One piece of text many times over: long words, long lines, long links.
void Generator::long_text()
{
    static const int counts[] = {10, 100, 1000, 5000, 20000};
    std::string piece = ch_.one_of(texts);
    int n = ch_.one_of(counts);
    for (int i = 0; i < n && !full(); i++)
        put(piece);
}

void Generator::control_word()
{
    word(ch_.chance(4) ? ch_.one_of(other_words) : ch_.one_of(table_words));
}

// \name with a parameter, ended by a space, by nothing or by what follows.
void Generator::word(const char *name)
{
    put("\\");
    put(name);
    if (name[0] && (name[1] || (name[0] >= 'a' && name[0] <= 'z')))
        param();
    if (ch_.chance(2))
        put(" ");
}

void Generator::param()
{
    if (ch_.chance(4))
        put(std::to_string(ch_.pick(65536) - 32768));
    else
        put(ch_.one_of(params));
}

void Generator::hex_escape()
{
    switch (ch_.pick(8)) {
    case 0: put("\\'"); put(ch_.one_of(hex_bytes)); break;
    case 1: {
        static const char digits[] = "0123456789abcdef";
        unsigned b = ch_.byte();
        put("\\'");
        out_ += digits[b >> 4];
        out_ += digits[b & 15];
        break;
    }
    case 2: put(ch_.one_of({"\\'g1", "\\'4", "\\'", "\\'4 ", "\\'-1", "\\'\\'41"})); break;
    default:
        // Runs of escapes, as double-byte code pages have them.
        for (unsigned n = ch_.pick(6) + 1; n > 0; n--) {
            put("\\'");
            put(ch_.one_of(hex_bytes));
        }
    }
}

// \uN and its fallback: nothing, a '?', an escaped byte, text, a group.
void Generator::unicode()
{
    put("\\u");
    put(ch_.one_of(code_points));
    switch (ch_.pick(6)) {
    case 0: put("?"); break;
    case 1: put(" ?"); break;
    case 2: put("\\'3f"); break;
    case 3: put("\\'"); put(ch_.one_of(hex_bytes)); break;
    case 4: text(); break;
    case 5: put("{?}"); break;
    }
}

void Generator::group(int depth)
{
    if (depth >= max_depth) {
        text();
        return;
    }
    put("{");
    items(depth + 1, 4);
    // An unbalanced group now and then: the reader closes it at the end.
    if (!ch_.chance(48))
        put("}");
}

void Generator::destination(int depth)
{
    put("{\\*\\");
    put(ch_.chance(2) ? ch_.one_of(destinations) : ch_.one_of(table_words));
    param();
    put(" ");
    if (depth < max_depth)
        items(depth + 1, 4);
    put("}");
}

void Generator::field(int depth)
{
    put("{\\field");
    if (ch_.chance(4))
        put(ch_.chance(2) ? "\\fldedit" : "\\fldlock");
    if (!ch_.chance(8)) {
        put("{\\*\\fldinst ");
        // The instruction in a group of its own, as Word writes it.
        bool inner = ch_.chance(4);
        if (inner)
            put("{");
        switch (ch_.pick(6)) {
        case 0:
        case 1:
        case 2: link_instruction(inner); break;
        case 3:
            put("SYMBOL ");
            put(ch_.one_of(symbol_codes));
            if (ch_.chance(2))
                put(ch_.one_of({" \\\\f \"Symbol\"", " \\\\f \"Wingdings\"", " \\\\f Symbol",
                                " \\\\f \"Symbol\" \\\\s 12", " \\\\h"}));
            break;
        case 4: put(ch_.one_of({"INCLUDEPICTURE \"x.png\"", "EN.CITE", "PAGE", "TOC \\\\o"})); break;
        case 5: inline_items(depth + 1); break;
        }
        if (inner)
            put("}");
        put("}");
    }
    if (!ch_.chance(6)) {
        put("{\\fldrslt ");
        if (depth < max_depth)
            inline_items(depth + 1);
        put("}");
    }
    put("}");
}

// HYPERLINK and its target; inside an instruction group the target may
// stand in a group of its own.
void Generator::link_instruction(bool in_group)
{
    put(ch_.chance(8) ? "HYPERLINK" : "HYPERLINK ");
    switch (ch_.pick(in_group ? 5 : 4)) {
    case 0: put("\""); put(ch_.one_of(link_targets)); put("\""); break;
    case 1: put(ch_.one_of(link_targets)); break;
    case 2: put("\\\\l \""); put(ch_.one_of(link_targets)); put("\""); break;
    case 3: put("\""); put(ch_.one_of(link_targets)); put("\" \\\\o \"tip\""); break;
    case 4: put("}{\""); put(ch_.one_of(link_targets)); put("\""); break;
    }
}

// \trowd, cell boundaries, then cells of \intbl text ended by \cell, and
// \row; formatting and groups come between them in the order writers use
// and in others.
void Generator::table(int depth)
{
    if (!ch_.chance(8))
        put("\\trowd");
    if (ch_.chance(2))
        put("\\trgaph108 ");
    unsigned cells = ch_.pick(6);
    for (unsigned i = 0; i < cells; i++) {
        if (ch_.chance(3))
            put("\\clbrdrt\\clcbpat2");
        put("\\cellx");
        put(std::to_string((i + 1) * 1000));
    }
    for (unsigned i = 0; i < cells + ch_.pick(2) && !full(); i++) {
        if (!ch_.chance(6))
            put(ch_.chance(2) ? "\\pard\\intbl " : "\\intbl ");
        if (ch_.chance(3))
            word(ch_.one_of({"b", "i", "ul", "fs", "cf", "highlight", "strike", "super", "qc"}));
        if (depth < max_depth)
            items(depth + 1, 3);
        if (ch_.chance(4)) {
            put("{\\b x\\cell}");
        } else {
            put("\\cell ");
        }
        if (ch_.chance(6))
            word(ch_.one_of({"b", "i", "ul", "fs"}));
    }
    if (!ch_.chance(8))
        put("\\row ");
    if (ch_.chance(3))
        put("\\pard ");
}

void Generator::picture()
{
    bool wrapped = ch_.chance(3);
    if (wrapped)
        put("{\\*\\shppict");
    put("{\\pict\\");
    put(ch_.one_of(picture_kinds));
    put("\\picw");
    param();
    put("\\pich");
    param();
    if (ch_.chance(2))
        put("\\picwgoal1440\\pichgoal1440");
    if (ch_.chance(4)) {
        put("\\wbmbitspixel");
        param();
    }
    put(" ");
    static const char digits[] = "0123456789abcdef";
    for (unsigned n = ch_.pick(64); n > 0 && !full(); n--) {
        unsigned b = ch_.byte();
        if (b >= 0xf0) {
            put(ch_.one_of({" ", "\n", "zz", "\\'41", "{}", "\\par "}));
            continue;
        }
        out_ += digits[b >> 4];
        out_ += digits[b & 15];
    }
    if (ch_.chance(4))
        binary();
    put("}");
    if (wrapped)
        put("}{\\nonshppict{\\pict\\wmetafile8 0102}}");
}

// \binN and N bytes of any value, or a count that does not match.
void Generator::binary()
{
    unsigned n = ch_.pick(24);
    switch (ch_.pick(6)) {
    case 0: put("\\bin99999999 "); break;
    case 1: put("\\bin-1 "); break;
    case 2: put("\\bin "); break;
    default: put("\\bin" + std::to_string(n) + " ");
    }
    for (unsigned i = 0; i < n; i++)
        out_ += static_cast<char>(ch_.byte());
}

void Generator::font_table()
{
    put("{\\fonttbl");
    for (unsigned n = ch_.pick(5) + 1; n > 0 && !full(); n--) {
        unsigned form = ch_.pick(8);
        // {{\f1 ...}} and a brace-less entry are what some writers produce.
        if (form == 1)
            put("{");
        if (form != 2)
            put("{");
        put("\\f");
        put(std::to_string(ch_.pick(4)));
        put("\\");
        put(ch_.one_of(family_words));
        // A Symbol font (by its name or by its character set) a third of the
        // time: it changes how the text set in it is decoded.
        bool symbol = ch_.chance(3);
        if (symbol && ch_.chance(2)) {
            put("\\fcharset2");
        } else if (ch_.chance(2)) {
            put("\\fcharset");
            put(ch_.one_of(charsets));
        }
        if (ch_.chance(4)) {
            put("\\cpg");
            put(ch_.one_of(code_pages));
        }
        if (ch_.chance(3))
            put("\\fprq2");
        if (ch_.chance(6))
            put("{\\*\\panose 02020603050405020304}");
        put(" ");
        put(symbol ? "Symbol" : ch_.one_of(font_names));
        if (ch_.chance(6))
            inline_items(max_depth);
        if (!ch_.chance(8))
            put(";");
        if (form != 2)
            put("}");
        if (form == 1)
            put("}");
    }
    put("}");
}

void Generator::color_table()
{
    put("{\\colortbl;");
    for (unsigned n = ch_.pick(6); n > 0 && !full(); n--) {
        for (const char *c : {"\\red", "\\green", "\\blue"}) {
            if (ch_.chance(8))
                continue;
            put(c);
            if (ch_.chance(2))
                put(std::to_string(ch_.pick(256)));
            else
                param();
        }
        put(";");
    }
    put("}");
}

void Generator::style_sheet()
{
    put("{\\stylesheet{\\s0 Normal;}{\\s1\\b\\fs32 heading 1;}");
    if (ch_.chance(2))
        put("{\\*\\cs10 Default Paragraph Font;}");
    put("}");
}

void Generator::info(int depth)
{
    put("{\\info");
    for (unsigned n = ch_.pick(6); n > 0 && !full(); n--) {
        switch (ch_.pick(4)) {
        case 0:
        case 1:
            put(ch_.chance(6) ? "{\\*\\" : "{\\");
            put(ch_.one_of(info_words));
            put(" ");
            inline_items(depth < max_depth ? depth + 1 : max_depth);
            put("}");
            break;
        case 2:
            put("{\\");
            put(ch_.one_of(time_words));
            for (const char *w : {"\\yr", "\\mo", "\\dy", "\\hr", "\\min"}) {
                if (ch_.chance(4))
                    continue;
                put(w);
                param();
            }
            put("}");
            break;
        case 3:
            put(ch_.one_of({"{\\nofpages", "{\\nofwords", "{\\nofchars", "{\\version"}));
            param();
            put("}");
            break;
        }
    }
    put("}");
}

// Many groups inside each other, past the walker's limit at times, with a
// formatting word in each and text at the bottom; sometimes left open.
void Generator::deep(int depth)
{
    if (depth >= max_depth && !ch_.chance(4))
        return;
    int n = ch_.one_of(deep_runs);
    const char *open = ch_.one_of({"{", "{\\b ", "{\\i ", "{\\ul ", "{\\fs20 ", "{\\*\\zz ", "{\\super "});
    for (int i = 0; i < n; i++)
        put(open);
    text();
    bool close = !ch_.chance(8);
    for (int i = 0; i < n && close; i++)
        put("}");
}

// One item many times over: a thousand font tables, groups that switch the
// encoding, rows.  Output that grows faster than its input shows here.
void Generator::repeat(int depth)
{
    static const int counts[] = {2, 10, 100, 1000};
    int n = ch_.one_of(counts);
    size_t from = out_.size();
    item(depth);
    std::string once = out_.substr(from);
    for (int i = 1; i < n && !full() && !once.empty(); i++)
        put(once);
}

}  // namespace

std::string generate_document(Choices &choices, size_t max_size)
{
    return Generator(choices, max_size).document();
}

}  // namespace grammar
