// Decoding the document's text: escaped bytes gathered into runs and
// converted with the encoding in force (multibyte code pages across words
// and flushes, the pending-byte buffer's bound, bytes the converter
// rejects, encodings that cannot be opened), and plain text words written
// one character at a time.  Every case compares the program's whole output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "marker_case.h"
#include "run.h"
#include "trovix/trovix.h"

namespace {

const std::string data_dir = TROVIX_TEST_DATA;
const std::string search = data_dir + ":" + TROVIX_SOURCE_DIR + "/share";

std::string doc(const std::string &header, const std::string &body)
{
    return marker_head + header + marker_body + body + marker_tail;
}

std::string u(int cp) { return "[U+" + std::to_string(cp) + "]"; }


// A few aliases, layered over the marker personality with --extra.
const std::string &alias_dir()
{
    static std::string dir;
    if (dir.empty()) {
        dir = temp_dir();
        write_file(dir + "/extra.conf",
                   "945\n\t{alpha}\n233\n\t{e-acute}\n60\n\t{lt}\n62\n\t{gt}\n38\n\t{amp}\n");
    }
    return dir;
}

RunResult convert(const std::string &rtf, bool aliases = false)
{
    std::vector<std::string> args = {"-P", alias_dir() + ":" + search, "--marker"};
    if (aliases)
        args.push_back("--extra");
    return run_trovix(args, rtf);
}

struct Case {
    const char *name;
    std::string rtf;
    std::string out;
    bool aliases = false;
    std::string err = "";
};

void check(const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = convert(c.rtf, c.aliases);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, c.out);
    }
}

const std::string not_ready = "trovix: flush: iconv not ready!\n";

}  // namespace

TEST(Decode, EscapedBytes)
{
    check({
        {"an escape after a text word", R"({\rtf1\ansi caf\'e9})", doc("", "(caf)" + u(233))},
        {"an escape through an alias", R"({\rtf1\ansi caf\'e9 au lait})",
         doc("", "(caf){e-acute}( )(au)( )(lait)"), true},
        {"a run of escapes converts at once", R"({\rtf1\ansi \'e0\'e9\'ef x})",
         doc("", u(224) + u(233) + u(239) + "( )(x)")},
        {"pending bytes are written before the group's attributes close",
         R"({\rtf1{\b caf\'e9}})", doc("", "[bold_begin](caf)" + u(233) + "[bold_end]")},
        {"a control word flushes before it acts", R"({\rtf1 \'e9\b x})",
         doc("", u(233) + "[bold_begin](x)[bold_end]")},
        {"a nested group does not flush before it is entered", R"({\rtf1 \'e9{\b x}})",
         doc("", u(233) + "[bold_begin](x)[bold_end]")},
        // The text of the document starts the body, also when it is an
        // escaped byte.
        {"escaped bytes before any text start the body", R"({\rtf1 \'c9t\'e9})",
         doc("", u(201) + "(t)" + u(233))},
        {"bytes below 0x80 written as escapes", R"({\rtf1 \'41\'3c\'20b})",
         doc("", "A< (b)")},
        {"bytes below 0x80 written as escapes, through the aliases", R"({\rtf1 \'41\'3c b})",
         doc("", "A{lt}( )(b)"), true},
    });
}

TEST(Decode, MultibyteCodePage)
{
    check({
        {"a CP932 pair in one flush", R"({\rtf1\ansicpg932 \'82\'a0})", doc("", u(12354))},
        {"two pairs and a one-byte character",
         R"({\rtf1\ansicpg932 \'82\'a0\'b1\'82\'a2})", doc("", u(12354) + u(65393) + u(12356))},
        {"a pair split by a control word",
         R"({\rtf1\ansicpg932 \'82\b\'a0 x})", doc("", "[bold_begin]" + u(12354) + "( )(x)[bold_end]")},
        {"a pair split by a text word", R"({\rtf1\ansicpg932 a\'82 x\'a0})",
         doc("", "(a)( )(x)" + u(12354))},
        {"a lead byte at the end of its group is dropped",
         R"({\rtf1\ansicpg932 a{\'82}\'a0\'41})", doc("", "(a)A")},
        {"a lead byte at the end of the document is dropped",
         R"({\rtf1\ansicpg932 a\'82})", doc("", "(a)")},
        // One byte the converter rejects costs only that byte.
        {"a bad byte inside a run", R"({\rtf1\ansicpg932 \'82\'a0\'a0\'82\'a2})",
         doc("", u(12354) + u(12356))},
        {"a lead byte with a bad trail byte", R"({\rtf1\ansicpg932 \'82\'a0\'82\'ff\'82\'a2})",
         doc("", u(12354) + u(12356))},
        {"a lead byte whose trail is a letter", R"({\rtf1\ansicpg932 \'82\'41 x})",
         doc("", "A( )(x)")},
        {"a bad byte in a one-byte code page", R"({\rtf1\ansi \'e9\'81\'e8})",
         doc("", u(233) + u(232))},
    });
}

// Converters that compose characters (Hebrew points, Vietnamese tone
// marks) wait for the next character before they give out the last one;
// nothing may stay behind in them at the end of a run or of a word.
TEST(Decode, ComposingCodePages)
{
    check({
        {"CP1255: every letter of a run", R"({\rtf1\ansicpg1255 \'e0\'e1\'e2 x\'f9})",
         doc("", u(1488) + u(1489) + u(1490) + "( )(x)" + u(1513))},
        {"CP1258: text words", R"({\rtf1\ansicpg1258 abc de})", doc("", "(abc)( )(de)")},
        {"CP1258: a run", R"({\rtf1\ansicpg1258 \'e0\'e1 x})", doc("", u(224) + u(225) + "( )(x)")},
    });
}

// The pending buffer holds 10240 bytes; once more than 10238 are pending
// the next byte flushes them first, so runs of any length come out whole.
TEST(Decode, LongRuns)
{
    for (int n : {10238, 10239, 10240, 10241, 25000}) {
        SCOPED_TRACE(n);
        RunResult r = convert("{\\rtf1\\ansi " + repeat("\\'e9", n) + " x}");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, doc("", repeat(u(233), n) + "( )(x)"));
    }
    // 5120 pairs: the first flush stops after 10239 bytes, on a lead byte,
    // which waits for its trail byte.
    for (int pairs : {5119, 5120, 5121, 12000}) {
        SCOPED_TRACE(pairs);
        RunResult r = convert("{\\rtf1\\ansicpg932 " + repeat("\\'82\\'a0", pairs) + " x}");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, doc("", repeat(u(12354), pairs) + "( )(x)"));
    }
    // A bad byte in the middle of a long run.
    RunResult r = convert("{\\rtf1\\ansicpg932 " + repeat("\\'82\\'a0", 3000) + "\\'a0" +
                          repeat("\\'82\\'a2", 3000) + "}");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, doc("", repeat(u(12354), 3000) + repeat(u(12356), 3000)));
}

TEST(Decode, TextWords)
{
    // Raw bytes in a text word: controls are dropped, bytes from 0x80 up
    // are characters of the code page.
    RunResult r = convert(std::string("{\\rtf1 a\x01\x1f\xe9") + "b\x7f" + "c\x80\xff" + "d}");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, doc("", "(a" + u(233) + "b\x7f" "c" + u(8364) + u(255) + "d)"));

    check({
        {"text through the aliases", R"({\rtf1 a<b>&c})", doc("", "(a{lt}b{gt}{amp}c)"), true},
        {"a symbol font's letters through SYMBOL",
         R"({\rtf1{\fonttbl{\f1\fcharset2 Symbol;}}\f1 ab x})",
         doc("[fonttable_begin][fonttable_fontnr 1][fonttable_fontname Symbol][fonttable_end]"
             "[!font table contains 1 fonts total!]",
             "[font_begin 1]({alpha}[U+946])( )([U+958])[font_end]"),
         true},
        {"after the symbol font's group, the default again",
         R"({\rtf1{\fonttbl{\f1\fcharset2 Symbol;}}{\f1 a}a\'e9})",
         doc("[fonttable_begin][fonttable_fontnr 1][fonttable_fontname Symbol][fonttable_end]"
             "[!font table contains 1 fonts total!]",
             "[font_begin 1]({alpha})[font_end](a){e-acute}"),
         true},
    });
}

// A Symbol font's letters are looked up by the code point they stand for
// wherever document text is written: in the page header, in a text box and
// in an old drawing object's text as in the body.
TEST(Decode, SymbolLettersOutsideTheBody)
{
    const std::string fonts = R"({\fonttbl{\f1\fcharset2 Symbol;}})";
    const std::string table = "[fonttable_begin][fonttable_fontnr 1][fonttable_fontname Symbol]"
                              "[fonttable_end][!font table contains 1 fonts total!]";
    const std::string extra = "page_header_begin\n\t[page_header_begin]\npage_header_end\n\t[page_header_end]\n"
                              "945\n\t{alpha}\n";
    const std::string symbol_text = "[font_begin 1]({alpha})[U+8800]([U+946])[font_end]";
    const std::vector<MarkerCase> cases = {
        {.name = "header", .rtf = "{\\rtf1" + fonts + R"({\header {\f1 a\'b9b}}x})",
         .out = marker_head + table + marker_body + "[page_header_begin]" + symbol_text + "[page_header_end](x)" +
                marker_tail},
        {.name = "text box", .rtf = "{\\rtf1" + fonts + R"({\shp{\*\shpinst{\shptxt {\f1 a\'b9b}}}}})",
         .out = marker_head + table + "[!Drawn Shape (ignored-not implemented yet)!]" + marker_body + symbol_text +
                marker_tail},
        {.name = "drawing object", .rtf = "{\\rtf1" + fonts + R"({\*\do\dptxbx{\dptxbxtext {\f1 a\'b9b}}}})",
         .out = marker_head + table + marker_body + symbol_text + marker_tail},
    };
    for (MarkerCase c : cases) {
        SCOPED_TRACE(c.name);
        c.extra_conf = extra;
        c.share = true;
        check_marker_case(c);
    }
}

// Bytes from 0x80 written raw, as some writers do (the corpus's fdo48023,
// fdo49655, fdo79384), are decoded as escaped bytes are.
TEST(Decode, RawBytes)
{
    const std::string sjis_font =
        "[fonttable_begin][fonttable_fontnr 5][fonttable_fontname OpenSymbol][fonttable_end]"
        "[!font table contains 1 fonts total!]";
    check({
        {"cp1252 by default (fdo48023)", "{\\rtf\n{\\fonttbl\n{\\f1 Arial;}\n}\n\\pard\n\\f1 \xcf\xf0\xee\n\\par\n}",
         doc("[fonttable_begin][fonttable_fontnr 1][fonttable_fontname Arial][fonttable_end]"
             "[!font table contains 1 fonts total!]",
             "[font_begin 1](" + u(207) + u(240) + u(238) + ")[line_break][font_end]")},
        {"the document's code page", "{\\rtf1\\ansi\\ansicpg1251 \xcc\xe0 x}",
         doc("", "(" + u(1052) + u(1072) + ")( )(x)")},
        {"a raw byte between letters, through an alias", "{\\rtf1\\ansi na\xefve caf\xe9}",
         doc("", "(na" + u(239) + "ve)( )(caf{e-acute})"), true},
        {"the same as its escape next to it", "{\\rtf1\\ansi N\xb0\\'b0}", doc("", "(N" + u(176) + ")" + u(176))},
        // Shift-JIS lead bytes take the byte after them, also a letter.
        {"Shift-JIS pairs with letter trail bytes (fdo79384)",
         "{\\rtf1\\ansi{\\fonttbl{\\f5\\fnil\\fprq0\\fcharset128 OpenSymbol;}}\\pard\\plain\\dbch\\f5 \x84M\x84p\x84\x82 x}",
         doc(sjis_font, "[font_begin 5](" + u(1052) + u(1072) + u(1088) + ")( )(x)[font_end]")},
        {"a raw lead byte at the end of a word waits for the next bytes",
         "{\\rtf1\\ansicpg932 a\x82\\'a0 x}", doc("", "(a)" + u(12354) + "( )(x)")},
        {"a lead byte with a bad trail costs the lead byte", "{\\rtf1\\ansicpg932 a\x82\x7f" "b}",
         doc("", "(a\x7f" "b)")},
        {"a lead byte before a space is dropped, not the space", "{\\rtf1\\ansicpg932 \x82 x}",
         doc("", "()( )(x)")},
    });
    RunResult r = run_trovix({"-P", alias_dir() + ":" + search, "--marker", "--noremap"},
                             "{\\rtf1\\ansi caf\xe9}");
    EXPECT_EQ(r.out, doc("", "(caf" + u(233) + ")")) << "raw bytes with --noremap";
}

// An encoding that neither iconv nor a charmap can convert (code page 709
// has neither): each flush with pending bytes says so and writes nothing
// for them; the text words still come out, through the aliases.
TEST(Decode, EncodingThatCannotBeOpened)
{
    check({
        {"\\ansicpg709", R"({\rtf1\ansicpg709 \'e9 ab\'e0\'e1{\i cd}})",
         doc("", "( )(ab)[italic_begin](cd)[italic_end]"), false, repeat(not_ready, 8)},
        {"a font with \\cpg709", R"({\rtf1{\fonttbl{\f1\cpg709 Arabic;}}\f1 a<b\'c7 x})",
         doc("[fonttable_begin][fonttable_fontnr 1][fonttable_fontname Arabic][fonttable_end]"
             "[!font table contains 1 fonts total!]",
             "[font_begin 1](a{lt}b)( )(x)[font_end]"),
         true, repeat(not_ready, 5)},
        {"the group end empties the buffer", R"({\rtf1\ansicpg709 {\'e9}{\'e8}x})",
         doc("", "(x)"), false, repeat(not_ready, 2)},
    });
    // The bytes stay pending while the converter is missing; what does not
    // fit into the buffer is dropped, and every byte past the bound tries
    // a flush first.
    for (int n : {10239, 10240, 10245}) {
        SCOPED_TRACE(n);
        RunResult r = convert("{\\rtf1\\ansicpg709 x" + repeat("\\'e9", n) + "}");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, repeat(not_ready, 1 + n - 10239));
        EXPECT_EQ(r.out, doc("", "(x)"));
    }
}
