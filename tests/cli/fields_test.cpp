// Fields: hyperlinks written as their target between the hyperlink tags,
// SYMBOL fields as a character of the symbol encoding, EN.CITE switching
// hyperlinks off, other fields through their result; links whose scheme
// runs code are not links; index and contents entries noted in debug mode.
// Every case compares the program's whole output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "marker_case.h"
#include "run.h"
#include "trovix/trovix.h"

namespace {

const std::string search = std::string(TROVIX_TEST_DATA) + ":" + TROVIX_SOURCE_DIR + "/share";

std::string doc(const std::string &body)
{
    return marker_head + marker_body + body + marker_tail;
}

const std::string &alias_dir()
{
    static std::string dir;
    if (dir.empty()) {
        dir = temp_dir();
        write_file(dir + "/extra.conf",
                   "945\n\t{alpha}\n60\n\t{lt}\n62\n\t{gt}\n38\n\t{amp}\n34\n\t{quot}\n");
    }
    return dir;
}

RunResult convert(const std::string &rtf, const std::vector<std::string> &extra = {})
{
    std::vector<std::string> args = {"-P", alias_dir() + ":" + search, "--marker"};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_trovix(args, rtf);
}

struct Case {
    const char *name;
    std::string field;  // the field (or entry) between the words "a" and "b"
    std::string out;    // what is written between (a) and (b)
    std::vector<std::string> args = {};
    std::string err = "";
};

void check(const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = convert("{\\rtf1 a" + c.field + "b}", c.args);
        EXPECT_EQ(r.status, 0);
        bool debug = false;
        for (auto &a : c.args)
            debug = debug || a == "--debug";
        if (!debug) {  // debug mode also writes statistics to standard error
            EXPECT_EQ(r.err, c.err);
        }
        EXPECT_EQ(r.out, doc("(a)" + c.out + "(b)"));
    }
}

const std::string link_field = R"({\field{\*\fldinst{HYPERLINK "http://x.org/"}}{\fldrslt link}})";

}  // namespace

TEST(Fields, Shapes)
{
    check({
        {"a hyperlink with its instruction in a group", link_field,
         "[hyperlink_begin]\"http://x.org/\"[hyperlink_end]"},
        {"spaces around the target",
         R"({\field{\*\fldinst {HYPERLINK   "http://x.org/" }}{\fldrslt {\ul link}}})",
         "[hyperlink_begin]\"http://x.org/\"[hyperlink_end]"},
        // HYPERLINK must be the group's first word: after formatting words
        // the field goes through its result.
        {"formatting words before HYPERLINK",
         R"({\field{\*\fldinst {\rtlch\fcs1 HYPERLINK "http://x.org/" }}{\fldrslt {\ul link}}})",
         "[underline_begin](link)[underline_end]"},
        {"the instruction not in its own group: no link",
         R"({\field{\*\fldinst HYPERLINK "http://x.org/"}{\fldrslt link}})", "(link)"},
        {"SYMBOL: the character, then the result",
         R"({\field{\*\fldinst SYMBOL 183 \\f "Symbol" \\s 10}{\fldrslt r}})", "[U+8226](r)"},
        {"SYMBOL with several spaces before the number",
         R"({\field{\*\fldinst SYMBOL    97}{\fldrslt r}})", "{alpha}(r)", {"--extra"}},
        {"SYMBOL in its own group",
         R"({\field{\*\fldinst{SYMBOL 183}}{\fldrslt r}})", "(r)"},
        {"SYMBOL with nothing after it", R"({\field{\*\fldinst SYMBOL}{\fldrslt r}})", "(r)"},
        {"SYMBOL followed by spaces only", R"({\field{\*\fldinst SYMBOL   }{\fldrslt r}})", "(r)"},
        {"SYMBOL with a number that is no character",
         R"({\field{\*\fldinst SYMBOL 300}{\fldrslt r}})", "(r)", {},
         "op_translate_char called with bad char 0x12c\n"
         "trovix: Error in translation SYMBOL character 300\n"},
        {"another instruction: the result",
         R"({\field{\*\fldinst{PAGE}}{\fldrslt 3}})", "(3)"},
        {"an instruction without a group, and no result: nothing",
         R"({\field{\*\fldinst PAGE} tail})", ""},
        {"a group instruction without a result", R"({\field{\*\fldinst{PAGE}}})", ""},
        {"a hyperlink without a result", R"({\field{\*\fldinst{HYPERLINK "t"}}})",
         "[hyperlink_begin]\"t\"[hyperlink_end]"},
        {"a field whose first subgroup starts with a group is skipped",
         R"({\field{{\*\fldinst{HYPERLINK "t"}}}{\fldrslt link}})", ""},
        {"\\fldinst as the last word of its group", R"({\field{\*\fldinst}{\fldrslt r}})", "(r)"},
        {"HYPERLINK followed by spaces only", R"({\field{\*\fldinst{HYPERLINK }}{\fldrslt r}})",
         "(r)"},
        {"HYPERLINK alone", R"({\field{\*\fldinst{HYPERLINK}}{\fldrslt r}})", "(r)"},
        {"a group where the target belongs",
         R"({\field{\*\fldinst{HYPERLINK {x}}}{\fldrslt r}})", "(r)"},
        {"a second \\fldinst in the same group",
         R"({\field{\*\fldinst PAGE\fldinst{HYPERLINK "t"}}{\fldrslt r}})",
         "[hyperlink_begin]\"t\"[hyperlink_end]"},
        {"words before the field's groups are passed over",
         R"({\field\flddirty{\*\fldinst{HYPERLINK "t"}}{\fldrslt r}})",
         "[hyperlink_begin]\"t\"[hyperlink_end]"},
    });
}

// EQ fields leave their result empty: what the equation shows is written,
// as it reads on one line (LibreOffice 6.1's ruby of the corpus's tdf49073:
// the base text, not the reading over it).
TEST(Fields, Equations)
{
    check({
        {"ruby as LibreOffice writes it (tdf49073)",
         "{\\field{\\*\\fldinst  EQ \\\\* jc2 \\\\* \"Font:\\uc2 \\u26032\\'b7\\'73\\u32048\\'b2\\'d3\" "
         "\\\\* hps10 \\\\o\\\\ad(\\\\s\\\\up 10(\\uc1 \\uc2 \\u12365\\'c6\\'b1\\u12418\\'c6\\'e6),"
         "\\uc1 \\uc2 \\u39740\\'b0\\'ad\\u38272\\'aa\\'f9\\uc1 {\r\n)}{\\fldrslt }}}",
         "[U+39740][U+38272]"},
        {"a result that shows something is written instead",
         R"({\field{\*\fldinst EQ \\o\\ad(\\s\\up 10(r),b)}{\fldrslt shown}})", "(shown)"},
        {"a fraction", R"({\field{\*\fldinst EQ \\f(1,2)}{\fldrslt }})", "1/2"},
        {"text around commands, a list, escaped characters",
         R"({\field{\*\fldinst EQ x = \\l(a,b) \\b \\lc\\( \\rc\\)(y) \\(z\\,}})", "x = a,b y (z,"},
        {"superscripts and escaped text", R"({\field{\*\fldinst EQ \'e9\\s\\up8(2)}})",
         "[U+233]2"},
        {"through the personality", R"({\field{\*\fldinst EQ a<b}{\fldrslt }})", "a{lt}b",
         {"--extra"}},
        {"not EQ: the result", R"({\field{\*\fldinst EQUATION \\o(x)}{\fldrslt r}})", "(r)"},
        {"not EQ, and no result: nothing", R"({\field{\*\fldinst EQUATION \\o(x)}})", ""},
    });
}

// A font chosen inside an EQ instruction holds for the text it shows: a
// Symbol font's letters are Greek and its code page decodes escaped bytes
// (Word puts the instruction in a group with the font), while the
// commands its letters spell are still read as commands.
TEST(Fields, EquationsInTheirFonts)
{
    const std::string fonts = R"({\fonttbl{\f0 Times;}{\f1\fcharset2 Symbol;}{\f2\fcharset128 MS Mincho;}})";
    const std::string table = "[fonttable_begin][fonttable_fontnr 0][fonttable_fontname Times]"
                              "[fonttable_fontnr 1][fonttable_fontname Symbol][fonttable_fontnr 2]"
                              "[fonttable_fontname MS Mincho][fonttable_end][!font table contains 3 fonts total!]";
    struct {
        const char *name;
        std::string field;
        std::string out;
    } cases[] = {
        {"a Symbol letter in an argument", R"({\field{\*\fldinst EQ \\o(x,{\f1 a})}{\fldrslt }})", "{alpha}"},
        {"the whole instruction in a Symbol font",
         R"({\field{\*\fldinst {\f1 EQ \\f(p,2)}}{\fldrslt }})", "[U+960]/2"},
        {"the font's code page for escaped bytes",
         R"({\field{\*\fldinst {\f2 EQ \\o\\ad(\\s\\up 10(\'82\'a0),\'88\'9f)}}{\fldrslt }})", "[U+20124]"},
        {"the font ends with its group", R"({\field{\*\fldinst EQ {\f1 a}a\'e9}{\fldrslt }})",
         "{alpha}a[U+233]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = convert("{\\rtf1\\ansi\\ansicpg1252\\deff0" + fonts + " " + c.field + "}", {"--extra"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, marker_head + table + marker_body + c.out + marker_tail);
    }
}

// A field inside another field's instruction: when the field around it
// shows no result of its own, the inner field's result is its text (Mac
// Word's GOTOBUTTON with a PAGEREF in its display text, the corpus's
// tdf104079).
TEST(Fields, FieldsInAnInstruction)
{
    check({
        {"GOTOBUTTON with a PAGEREF (tdf104079)",
         "{\\field\\flddirty\n{\\*\\fldinst GOTOBUTTON _Toc434317063\n{\\field\n"
         "{\\*\\fldinst PAGEREF _Toc434317063 }\n{\\fldrslt 3 }\n}\n}\n}",
         "(3)( )"},
        {"in a run group of the instruction",
         R"({\field{\*\fldinst {\rtlch GOTOBUTTON x }{\rtlch {\field{\*\fldinst PAGEREF x}{\fldrslt 5}}}}})",
         "(5)"},
        {"a field with a result: the result only",
         R"({\field{\*\fldinst IF {\field{\*\fldinst PAGE}{\fldrslt 1}} = 1 "one"}{\fldrslt one}})",
         "(one)"},
        {"an empty result shows the inner field",
         R"({\field{\*\fldinst GOTOBUTTON x {\field{\*\fldinst PAGE}{\fldrslt 7}}}{\fldrslt }})", "(7)"},
    });
}

TEST(Fields, CitationsTurnHyperlinksOff)
{
    RunResult r = convert("{\\rtf1 a" + link_field +
                          R"({\field{\*\fldinst{EN.CITE <EndNote>}}{\fldrslt cite}})" + link_field +
                          "b}");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, doc("(a)[hyperlink_begin]\"http://x.org/\"[hyperlink_end](cite)(link)(b)"));
}

// The characters of a link target are document text; the target's own
// quotation marks stay as they are.
TEST(Fields, TargetsAreTranslated)
{
    check({
        {"a quoted target",
         R"({\field{\*\fldinst{HYPERLINK "http://x/?a=1&b=<2>"}}{\fldrslt r}})",
         "[hyperlink_begin]\"http://x/?a=1{amp}b={lt}2{gt}\"[hyperlink_end]", {"--extra"}},
        {"a quotation mark inside the quotes",
         R"({\field{\*\fldinst{HYPERLINK "a"onclick=x"}}{\fldrslt r}})",
         "[hyperlink_begin]\"a{quot}onclick=x\"[hyperlink_end]", {"--extra"}},
        {"a target without quotes is translated whole",
         R"({\field{\*\fldinst{HYPERLINK http://x/<y>}}{\fldrslt r}})",
         "[hyperlink_begin]http://x/{lt}y{gt}[hyperlink_end]", {"--extra"}},
        {"a lone quotation mark", R"({\field{\*\fldinst{HYPERLINK " x"}}{\fldrslt r}})",
         "[hyperlink_begin]{quot}[hyperlink_end]", {"--extra"}},
    });
}

// A link whose scheme runs code when followed is converted through its
// result; letter case, spaces before the target and control characters do
// not hide the scheme.
TEST(Fields, LinksThatRunCode)
{
    std::vector<Case> cases;
    const char *targets[] = {
        "\"javascript:alert(1)\"",
        "\"JavaScript:alert(1)\"",
        "\"JAVASCRIPT:x\"",
        "javascript:alert(1)",
        "\"vbscript:msgbox\"",
        "\"VBScript:x\"",
        "\"data:text/html,<b>x</b>\"",
        "\"DATA:text/html;base64,PGI+\"",
        "\"Data:application/x-y,z\"",
        "\"java\x01script:x\"",
        "\"\x01\x02javascript:x\"",
        "\"javascript\x7f:x\"",
        "\"java\nscript:x\"",
        "\"java\r\nscript:x\"",
        "\"\x1f" "data:text/html,x\"",
        "\"\"javascript:x\"",
        "\x01\"javascript:x\"",
    };
    for (const char *t : targets) {
        RunResult r = convert(std::string("{\\rtf1 a{\\field{\\*\\fldinst{HYPERLINK   ") + t +
                              "}}{\\fldrslt res}}b}");
        SCOPED_TRACE(t);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, doc("(a)(res)(b)"));
    }
    check({
        {"an image as data is still a link",
         R"({\field{\*\fldinst{HYPERLINK "data:image/png;base64,AAAA"}}{\fldrslt res}})",
         "[hyperlink_begin]\"data:image/png;base64,AAAA\"[hyperlink_end]"},
        {"an image as data, in capitals",
         R"({\field{\*\fldinst{HYPERLINK "DATA:Image/GIF,x"}}{\fldrslt res}})",
         "[hyperlink_begin]\"DATA:Image/GIF,x\"[hyperlink_end]"},
        {"a scheme that only starts alike",
         R"({\field{\*\fldinst{HYPERLINK "javascripts.html"}}{\fldrslt res}})",
         "[hyperlink_begin]\"javascripts.html\"[hyperlink_end]"},
        {"a relative link", R"({\field{\*\fldinst{HYPERLINK "data/file.html"}}{\fldrslt res}})",
         "[hyperlink_begin]\"data/file.html\"[hyperlink_end]"},
    });
}

TEST(Fields, IndexAndContentsEntries)
{
    check({
        {"\\xe in debug mode", R"({\xe {\v Term}})", "[!index entry word: \\v !][!index entry!]",
         {"--debug"}},
        {"\\xe outside debug mode", R"({\xe {\v Term}})", ""},
        {"\\tc without a subgroup", R"({\tc Heading})", "[!TOC entry!]", {"--debug"}},
        {"\\tc with a subgroup", R"({\tc {Heading}})", "[!toc page# entry word: Heading !][!TOC entry!]",
         {"--debug"}},
        {"\\tcn with two subgroups", R"({\tcn {One}{Two}})",
         "[!toc no page# entry word: One !][!toc no page# entry word: Two !][!TOC entry!]",
         {"--debug"}},
        {"\\tc outside debug mode", R"({\tc {Heading}})", ""},
        {"the entry word is translated", R"({\xe {<b>&}})",
         "[!index entry word: {lt}b{gt}{amp} !][!index entry!]", {"--extra", "--debug"}},
    });
}

// A symbol or a link is document text: written first in the document, it
// starts the body.
TEST(Fields, FieldsFirstInTheDocumentStartTheBody)
{
    const std::pair<std::string, std::string> cases[] = {
        {R"({\rtf1{\field{\*\fldinst SYMBOL 183}{\fldrslt r}}})", "[U+8226](r)"},
        {R"({\rtf1{\field{\*\fldinst{HYPERLINK "t"}}{\fldrslt r}}})",
         "[hyperlink_begin]\"t\"[hyperlink_end]"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.first);
        RunResult r = convert(c.first);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, doc(c.second));
    }
}
