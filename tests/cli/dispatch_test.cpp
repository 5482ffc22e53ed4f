// The control-word table: the lookup with its name/parameter split and its
// case rule, the notices for words it does not know, the descriptions shown
// in debug mode, and the generic handlers (\*, \u, skipped destinations,
// accepted words, \shp).  Each case compares the whole output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run.h"
#include "util.h"

namespace {

const std::string banner_text =
    std::string(" Translation from RTF performed by Trovix, version ") + trovix_version + " ";
const std::string banner = "[!" + banner_text + "!]";
const std::string head = "[document_begin][header_begin][utf8_encoding]" + banner;
const std::string body = "[header_end][body_begin]";
const std::string tail = "[body_end][document_end]";

std::string doc(const std::string &inner)
{
    return head + body + inner + tail;
}

std::string unfamiliar(const std::string &word)
{
    return "[!Unfamiliar RTF command: " + word + "!]";
}

std::string no_bucket(const std::string &word)
{
    return "[!Unfamiliar RTF command: " + word + " (HashIndex not found)!]";
}

// A small personality of its own: words in parentheses and comments, no
// unisymbol_print and none of the other tags.
const std::string mini_conf = "word_begin\n\t(\nword_end\n\t)\ncomment_begin\n\t[!\ncomment_end\n\t!]\n";

struct Case {
    const char *name;
    std::string rtf;
    std::string out;
    std::string err = "";
    std::vector<std::string> args = {};
    // A personality file loaded on top of the marker personality.
    std::string extra_conf = "";
    // A personality file loaded alone, in place of the marker personality.
    std::string only_conf = "";
};

std::ostream &operator<<(std::ostream &os, const Case &c)
{
    return os << c.name;
}

RunResult run_case(const Case &c)
{
    if (c.extra_conf.empty() && c.only_conf.empty())
        return convert_marker(c.rtf, c.args);
    std::string dir = temp_dir();
    std::vector<std::string> args;
    if (!c.only_conf.empty()) {
        write_file(dir + "/only.conf", c.only_conf);
        args = {"-P", dir, "--only"};
    } else {
        write_file(dir + "/extra.conf", c.extra_conf);
        args = {"-P", dir + ":" + TROVIX_TEST_DATA, "--marker", "--extra"};
    }
    args.insert(args.end(), c.args.begin(), c.args.end());
    return run_trovix(args, c.rtf);
}

bool has_arg(const Case &c, const char *arg)
{
    for (auto &a : c.args)
        if (a == arg)
            return true;
    return false;
}

class Dispatch : public testing::TestWithParam<Case> {};

TEST_P(Dispatch, WholeOutput)
{
    const Case &c = GetParam();
    RunResult r = run_case(c);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    // Debug mode adds the run's statistics to standard error.
    if (has_arg(c, "--debug")) {
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    } else {
        EXPECT_EQ(r.err, c.err);
    }
}

std::string case_name(const testing::TestParamInfo<Case> &info)
{
    return info.param.name;
}

const std::vector<std::string> debug = {"--debug"};

// find_command: the name runs to the first digit or '-' after its first
// character; the bucket is chosen by the lower-cased first letter, the name
// compared exactly.
const Case lookup_cases[] = {
    {.name = "CapitalLetterNotFound",
     .rtf = "{\\rtf1 \\B x}",
     .out = head + unfamiliar("B") + body + "(x)" + tail,
     .args = debug},
    {.name = "LetterWithoutBucket",
     .rtf = "{\\rtf1 x\\qd\\green y}",
     .out = doc("(x)" + no_bucket("qd") + no_bucket("green") + "(y)"),
     .args = debug},
    {.name = "NoticeHoldsWholeWord",
     .rtf = "{\\rtf1 x\\green255\\li-360\\zoom100 y}",
     .out = doc("(x)" + no_bucket("green255") + unfamiliar("li-360") + no_bucket("zoom100") +
                "(y)"),
     .args = debug},
    {.name = "CapitalLetterWithoutBucket",
     .rtf = "{\\rtf1 x\\Qc y}",
     .out = doc("(x)" + no_bucket("Qc") + "(y)"),
     .args = debug},
    {.name = "NamesCompareWhole",
     .rtf = "{\\rtf1 x\\pa\\pare\\p\\bold\\ulnon\\Par y}",
     .out = doc("(x)" + unfamiliar("pa") + unfamiliar("pare") + unfamiliar("p") +
                unfamiliar("bold") + unfamiliar("ulnon") + unfamiliar("Par") + "(y)"),
     .args = debug},
    {.name = "LoneBackslash",
     .rtf = "{\\rtf1 a\\ b}",
     .out = doc("(a)" + unfamiliar("") + "(b)"),
     .args = debug},
    // The first character belongs to the name even when it is a digit.
    {.name = "DigitFirst",
     .rtf = "{\\rtf1 a\\5x}",
     .out = doc("(a)" + unfamiliar("5") + "(x)"),
     .args = debug},
    {.name = "NoNoticesOutsideDebugMode",
     .rtf = "{\\rtf1 \\B x\\qd\\green255\\li-360\\pare\\5 y}",
     .out = doc("(x)(y)")},
    {.name = "ParametersSplitOff",
     .rtf = "{\\rtf1 \\b x\\b0 y\\fs24 z\\b-1 w\\u-3913? v}",
     .out = doc("[bold_begin](x)[bold_end](y)[fontsize12_begin](z)[bold_begin](w)[U+61623]( )(v)"
                "[bold_end][fontsize12_end]")},
    {.name = "ControlSymbolsFound",
     .rtf = "{\\rtf1 x\\-\\_\\~y}",
     .out = doc("(x)[!optional hyphen!][!nonbreaking hyphen!][chars.nonbreaking_space](y)"),
     .args = debug},
};
INSTANTIATE_TEST_SUITE_P(Lookup, Dispatch, testing::ValuesIn(lookup_cases), case_name);

// Descriptions are written in debug mode after the word has been handled,
// whatever the handler returned; entries without one show nothing.
const Case description_cases[] = {
    {.name = "Bin", .rtf = "{\\rtf1 x{\\bin}y}", .out = doc("(x)[!picture is binary!](y)"), .args = debug},
    {.name = "Colortbl", .rtf = "{\\rtf1 x{\\colortbl}y}", .out = doc("(x)[!color table!](y)"), .args = debug},
    {.name = "Cols", .rtf = "{\\rtf1 x{\\cols2}y}", .out = doc("(x)[!columns (not implemented)!](y)"), .args = debug},
    {.name = "Column", .rtf = "{\\rtf1 x{\\column}y}", .out = doc("(x)[!column break (not implemented)!](y)"), .args = debug},
    {.name = "Cbpat", .rtf = "{\\rtf1 x{\\cbpat1}y}", .out = doc("(x)[!Paragraph Shading!](y)"), .args = debug},
    {.name = "Cellx", .rtf = "{\\rtf1 x{\\cellx1440}y}", .out = doc("(x)[!Table Definitions!](y)"), .args = debug},
    {.name = "Charrsid", .rtf = "{\\rtf1 x{\\charrsid5}y}", .out = doc("(x)[!Revision Mark (ignore)!](y)"), .args = debug},
    {.name = "Cs", .rtf = "{\\rtf1 x{\\cs15}y}", .out = doc("(x)[!character style (not implemented)!](y)"), .args = debug},
    {.name = "Deff", .rtf = "{\\rtf1 x{\\deff0}y}", .out = doc("(x)[!Default Font!](y)"), .args = debug},
    {.name = "Fonttbl", .rtf = "{\\rtf1 x{\\fonttbl}y}", .out = doc("(x)[!font table!](y)"), .args = debug},
    {.name = "Hl", .rtf = "{\\rtf1 x{\\hl z}y}", .out = doc("(x)[!hyperlink within object!](y)"), .args = debug},
    {.name = "Insrsid", .rtf = "{\\rtf1 x{\\insrsid3}y}", .out = doc("(x)[!Revision Mark (ignore)!](y)"), .args = debug},
    {.name = "Pict", .rtf = "{\\rtf1 x{\\pict}y}", .out = doc("(x)[!picture!](y)"), .args = debug},
    {.name = "Picprop", .rtf = "{\\rtf1 x{\\picprop}y}", .out = doc("(x)[!picture properties!](y)"), .args = debug},
    {.name = "S", .rtf = "{\\rtf1 x{\\s1}y}", .out = doc("(x)[!style!](y)"), .args = debug},
    {.name = "Sect", .rtf = "{\\rtf1 x{\\sect}y}", .out = doc("(x)[paragraph_begin][!section break!](y)"), .args = debug},
    // The style sheet is skipped whole: its \s words are never looked up.
    {.name = "Stylesheet",
     .rtf = "{\\rtf1 x{\\stylesheet{\\s0 Normal;}{\\s1 Heading;}}y}",
     .out = doc("(x)[!style sheet!](y)"),
     .args = debug},
    {.name = "Shp",
     .rtf = "{\\rtf1 x{\\shp}y}",
     .out = doc("(x)[!Drawn Shape (ignored-not implemented yet)!][!drawn shape!](y)"),
     .args = debug},
    {.name = "Shppict", .rtf = "{\\rtf1 x{\\shppict}y}", .out = doc("(x)[!shppict wrapper!](y)"), .args = debug},
    {.name = "Tc", .rtf = "{\\rtf1 x{\\tc}y}", .out = doc("(x)[!TOC entry!](y)"), .args = debug},
    {.name = "Tcn", .rtf = "{\\rtf1 x{\\tcn}y}", .out = doc("(x)[!TOC entry!](y)"), .args = debug},
    {.name = "Trowd", .rtf = "{\\rtf1 x{\\trowd}y}", .out = doc("(x)[!start new row in table!](y)"), .args = debug},
    {.name = "HiddenTextStillWritten", .rtf = "{\\rtf1 x{\\v z}y}", .out = doc("(x)[!Hidden Text!](z)(y)"), .args = debug},
    {.name = "Xe", .rtf = "{\\rtf1 x{\\xe}y}", .out = doc("(x)[!index entry!](y)"), .args = debug},
    {.name = "WithoutDescription",
     .rtf = "{\\rtf1 x\\cfpat1\\cgrid\\clbrdrb\\clmgf\\clshdng\\ansi y}",
     .out = doc("(x)(y)"),
     .args = debug},
    {.name = "NoneOutsideDebugMode",
     .rtf = "{\\rtf1 x{\\cols2}{\\cellx100}{\\stylesheet{\\s0 N;}}{\\v z}{\\-}y}",
     .out = doc("(x)(z)(y)")},
};
INSTANTIATE_TEST_SUITE_P(Descriptions, Dispatch, testing::ValuesIn(description_cases), case_name);

// \* walks on when the next word is a control word the table knows, and
// skips the rest of its group otherwise.
const Case star_cases[] = {
    {.name = "KnownWordWalked", .rtf = "{\\rtf1 a{\\*\\cs15 x}b}", .out = doc("(a)(x)(b)")},
    {.name = "KnownWordHandled",
     .rtf = "{\\rtf1 a{\\*\\b x}b}",
     .out = doc("(a)[bold_begin](x)[bold_end](b)")},
    {.name = "UnknownWordSkipsGroup",
     .rtf = "{\\rtf1 a{\\*\\generator Gen 1.0;}b}",
     .out = doc("(a)(b)")},
    {.name = "UnknownWordNoticedOnce",
     .rtf = "{\\rtf1 a{\\*\\foo x}{\\*\\generator y}b}",
     .out = doc("(a)" + unfamiliar("foo") + no_bucket("generator") + "(b)"),
     .args = debug},
    {.name = "NothingAfter", .rtf = "{\\rtf1 a{\\*}b}", .out = doc("(a)(b)")},
    {.name = "TextAfter", .rtf = "{\\rtf1 a{\\* x}b}", .out = doc("(a)(b)")},
    {.name = "SpaceWordAfter", .rtf = "{\\rtf1 a{\\*  \\b x}b}", .out = doc("(a)(b)")},
    {.name = "GroupAfter", .rtf = "{\\rtf1 a{\\*{\\b x}y}b}", .out = doc("(a)(b)")},
};
INSTANTIATE_TEST_SUITE_P(Star, Dispatch, testing::ValuesIn(star_cases), case_name);

// \uN: the personality's alias for N, else unisymbol_print with N (plus
// 65536 when negative), and then the fallback word is skipped; with
// neither, nothing is written and the fallback word is text.
const Case unicode_cases[] = {
    {.name = "Unisymbol", .rtf = "{\\rtf1 \\u233? x}", .out = doc("[U+233]( )(x)")},
    {.name = "Alias",
     .rtf = "{\\rtf1 \\u233? x}",
     .out = doc("<e-acute>( )(x)"),
     .extra_conf = "233\n\t<e-acute>\n"},
    {.name = "NeitherWritesFallback",
     .rtf = "{\\rtf1 \\u233? x}",
     .out = banner + "(?)( )(x)",
     .only_conf = mini_conf},
    {.name = "NeitherKeepsWholeFallbackWord",
     .rtf = "{\\rtf1 \\u8212?abc}",
     .out = banner + "(?abc)",
     .only_conf = mini_conf},
    {.name = "Negative", .rtf = "{\\rtf1 \\u-3913? x}", .out = doc("[U+61623]( )(x)")},
    {.name = "NegativeAlias",
     .rtf = "{\\rtf1 \\u-3913? x}",
     .out = doc("<negative>( )(x)"),
     .extra_conf = "-3913\n\t<negative>\n"},
    {.name = "NegativeNotLookedUpPositive",
     .rtf = "{\\rtf1 \\u-3913? x}",
     .out = doc("[U+61623]( )(x)"),
     .extra_conf = "61623\n\t<positive>\n"},
    // The fallback is one character (\\uc1), not the whole word after it.
    {.name = "FallbackIsOneCharacterOfAWord",
     .rtf = "{\\rtf1 \\u8212?abc def}",
     .out = doc("[U+8212](abc)( )(def)")},
    {.name = "Uc2SkipsTwoEscapes",
     .rtf = "{\\rtf1 \\uc2\\u38913\\'ad\\'b6 x}",
     .out = doc("[U+38913]( )(x)")},
    {.name = "Uc2SkipsTwoCharacters",
     .rtf = "{\\rtf1 \\uc2\\u233 abc}",
     .out = doc("[U+233](c)")},
    {.name = "Uc0SkipsNothing",
     .rtf = "{\\rtf1 \\uc0\\u233 abc}",
     .out = doc("[U+233](abc)")},
    {.name = "UcHoldsForItsGroupOnly",
     .rtf = "{\\rtf1 {\\uc0\\u233 a}\\u233 bc}",
     .out = doc("[U+233](a)[U+233](c)")},
    {.name = "UcReachesNestedGroups",
     .rtf = "{\\rtf1 \\uc2{\\u233 abc}}",
     .out = doc("[U+233](c)")},
    {.name = "FallbackCountsControlWords",
     .rtf = "{\\rtf1 \\uc2\\u233\\b abc}",
     .out = doc("[U+233](bc)")},
    {.name = "WithoutNumberIsZero", .rtf = "{\\rtf1 a\\u}", .out = doc("(a)[U+0]")},
    {.name = "SkipsEscapedFallback",
     .rtf = "{\\rtf1 \\u233\\'e9 x}",
     .out = doc("[U+233]( )(x)")},
    {.name = "UnisymbolArgumentMismatch",
     .rtf = "{\\rtf1 \\u233? x}",
     .out = doc("[233:]( )(x)"),
     .err = "Tag name \"unisymbol_print\" do not take so many arguments",
     .extra_conf = "unisymbol_print\n\t[%:%]\n"},
};
INSTANTIATE_TEST_SUITE_P(Unicode, Dispatch, testing::ValuesIn(unicode_cases), case_name);

// Destinations left out whole, words accepted without effect, and shapes.
const Case destination_cases[] = {
    {.name = "HeadersAndFootersSkippedSilently",
     .rtf = "{\\rtf1 a{\\header h}{\\headerf h}{\\headerl h}{\\headerr h}"
            "{\\footer f}{\\footerf f}{\\footerl f}{\\footerr f}b}",
     .out = doc("(a)(b)"),
     .args = debug},
    {.name = "HeaderDoesNotStartBody",
     .rtf = "{\\rtf1 {\\header \\b h}}",
     .out = head + tail},
    {.name = "StylesheetSkipped",
     .rtf = "{\\rtf1 {\\stylesheet{\\s0\\b Normal;}}a}",
     .out = doc("(a)")},
    {.name = "ObjectHyperlinkSkipped", .rtf = "{\\rtf1 a{\\*\\hl x}b}", .out = doc("(a)(b)")},
    {.name = "NonshppictSkipped",
     .rtf = "{\\rtf1 a{\\nonshppict x}b}",
     .out = doc("(a)(b)"),
     .args = debug},
    {.name = "AcceptedWordsWalkOn",
     .rtf = "{\\rtf1 {\\s1 x}{\\shppict y}\\rtf1 z}",
     .out = doc("(x)(y)(z)")},
    {.name = "ShapeCommentThenText",
     .rtf = "{\\rtf1 a{\\shp text}b}",
     .out = doc("(a)[!Drawn Shape (ignored-not implemented yet)!](text)(b)")},
    {.name = "ShapeInDebugMode",
     .rtf = "{\\rtf1 a{\\shp text}b}",
     .out = doc("(a)[!Drawn Shape (ignored-not implemented yet)!][!drawn shape!](text)(b)"),
     .args = debug},
    {.name = "ShapeWithoutComments",
     .rtf = "{\\rtf1 a{\\shp text}b}",
     .out = banner_text + "(a)(text)(b)",
     .only_conf = "word_begin\n\t(\nword_end\n\t)\n"},
};
INSTANTIATE_TEST_SUITE_P(Destinations, Dispatch, testing::ValuesIn(destination_cases), case_name);

// Every name of the table is found (no notice in debug mode), and the same
// name with a capital first letter is not.
const char *const table_keywords[] = {
    "ansi", "ansicpg", "b", "bullet", "bin", "blipuid", "caps", "cb", "cf", "colortbl", "cols",
    "column", "cbpat", "cellx", "cfpat", "cgrid", "charrsid", "clbgbcross", "clbgbdiag",
    "clbgbkbdiag", "clbgbkcross", "clbgbkdcross", "clbgbkfdiag", "clbgbkhor", "clbgbkvert",
    "clbgdcross", "clbgfdiag", "clbghoriz", "clbgvert", "clbrdrb", "clbrdrl", "clbrdrr",
    "clbrdrt", "clcbpat", "clcfpat", "clmgf", "clmrg", "clshdng", "cs", "deff", "dn", "emdash",
    "endash", "embo", "expand", "expnd", "emfblip", "f", "fdecor", "fmodern", "fnil", "fonttbl",
    "froman", "fs", "fscript", "fswiss", "ftech", "field", "footer", "footerf", "footerl",
    "footerr", "highlight", "header", "headerf", "headerl", "headerr", "hl", "i", "info",
    "insrsid", "intbl", "impr", "jpegblip", "ldblquote", "line", "lquote", "mac", "macpict",
    "nosupersub", "nonshppict", "outl", "page", "par", "pc", "pca", "pich", "pict", "picprop",
    "picw", "plain", "pngblip", "pnmetafile", "rdblquote", "rquote", "rtf", "s", "sect", "scaps",
    "super", "sub", "shad", "strike", "striked", "strikedl", "stylesheet", "shp", "shppict",
    "tab", "tc", "tcn", "trowd", "u", "ul", "up", "uld", "uldash", "uldashd", "uldashdd", "uldb",
    "ulnone", "ulth", "ulthd", "ulthdash", "ulw", "ulwave", "v", "wbmbitspixel", "wmetafile",
    "xe", "*", "-", "_", "~",
};

TEST(DispatchTable, EveryNameFoundAndCaseMatters)
{
    EXPECT_EQ(std::size(table_keywords), 134u);
    for (const char *kw : table_keywords) {
        SCOPED_TRACE(kw);
        std::string word = kw;
        std::string rtf = "{\\rtf1 {\\" + word + "}";
        std::string expected_notice;
        if (word[0] >= 'a' && word[0] <= 'z') {
            std::string capital = word;
            capital[0] = static_cast<char>(capital[0] - 'a' + 'A');
            rtf += "{\\" + capital + "}";
            expected_notice = unfamiliar(capital);
        }
        rtf += "}";
        RunResult r = convert_marker(rtf, {"--debug"});
        EXPECT_EQ(r.status, 0);
        size_t first = r.out.find("[!Unfamiliar RTF command: ");
        if (expected_notice.empty()) {
            EXPECT_EQ(first, std::string::npos) << r.out;
        } else {
            EXPECT_EQ(r.out.substr(first == std::string::npos ? 0 : first, expected_notice.size()),
                      expected_notice)
                << r.out;
            EXPECT_EQ(r.out.find("[!Unfamiliar RTF command: ", first + 1), std::string::npos)
                << r.out;
        }
    }
}

}  // namespace
