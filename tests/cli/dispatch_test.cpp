// The control-word table: the lookup with its name/parameter split and its
// case rule, the notices for words it does not know, the descriptions shown
// in debug mode, and the generic handlers (\*, \u, skipped destinations,
// accepted words, \shp).  Each case compares the whole output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "marker_case.h"
#include "trovix/trovix.h"

namespace {

// The banner without comment tags, as a personality without them writes it.
const std::string banner_text =
    std::string(" Translation from RTF performed by Trovix, version ") + trovix_version() + " ";



// Builds the notice for a word whose first letter has a bucket in the table but whose name is not
// in it. The argument is the word as the document spells it, with its parameter and its case:
// "li-360", "Par", or "" for a lone backslash.
std::string unfamiliar(const std::string &word)
{
    // The tags "[!" and "!]" are written out here, so the text fits only a personality with these
    // comment tags. The closing tag follows the word directly, which keeps "pa" from also matching
    // the start of the notice for "pare".
    return "[!Unfamiliar RTF command: " + word + "!]";
}

// Builds the notice for a word with a first letter that begins no name in the table, as with "qd",
// "green255" or "generator". The letter is lower-cased before the bucket is chosen, so "Qc"
// belongs here while "Par" belongs to unfamiliar(). A table name beginning with g, q or z would
// move the cases using that letter over to unfamiliar().
std::string no_bucket(const std::string &word)
{
    // The text up to and including the word is the same as in unfamiliar(), and only the part in
    // parentheses differs. A search for the common beginning therefore finds both kinds of notice,
    // which the table test at the end relies on.
    return "[!Unfamiliar RTF command: " + word + " (HashIndex not found)!]";
}

// A small personality of its own: words in parentheses and comments, no
// unisymbol_print and none of the other tags.
const std::string mini_conf = "word_begin\n\t(\nword_end\n\t)\ncomment_begin\n\t[!\ncomment_end\n\t!]\n";

using Case = MarkerCase;




// An empty fixture that exists to carry a Case as its parameter. The tables below all run through
// the one test body, and each INSTANTIATE line adds its table under a prefix of its own.
// GoogleTest wants parameter names that are alphanumeric and unique within an instantiation, so
// keep spaces and hyphens out of the case names.
class Dispatch : public testing::TestWithParam<Case> {};

// TEST_P only registers a pattern. A table without its INSTANTIATE line compiles but is never run.
TEST_P(Dispatch, WholeOutput)
{
    // Fields that a case does not name keep the defaults of MarkerCase. Designated initializers
    // have to follow the order in which the members are declared, so a new case should list its
    // fields in the order the present ones do.
    check_marker_case(GetParam());
}


// Has to stay above the case tables. Objects at namespace scope in one file are constructed in the
// order of their definitions, and the cases copy this vector while they are being built; defined
// further down, it would be read before it exists. The same holds for mini_conf, banner_text and
// gothic_utf8.
const std::vector<std::string> debug = {"--debug"};

// find_command: the name runs to the first digit or '-' after its first
// character; the bucket is chosen by the lower-cased first letter, the name
// compared exactly.
const Case lookup_cases[] = {
    {.name = "CapitalLetterNotFound",
     .rtf = "{\\rtf1 \\B x}",
     .out = marker_head + unfamiliar("B") + marker_body + "(x)" + marker_tail,
     .args = debug},
    {.name = "LetterWithoutBucket",
     .rtf = "{\\rtf1 x\\qd\\green y}",
     .out = marker_doc("(x)" + no_bucket("qd") + no_bucket("green") + "(y)"),
     .args = debug},
    {.name = "NoticeHoldsWholeWord",
     .rtf = "{\\rtf1 x\\green255\\li-360\\zoom100 y}",
     .out = marker_doc("(x)" + no_bucket("green255") + unfamiliar("li-360") + no_bucket("zoom100") +
                "(y)"),
     .args = debug},
    {.name = "CapitalLetterWithoutBucket",
     .rtf = "{\\rtf1 x\\Qc y}",
     .out = marker_doc("(x)" + no_bucket("Qc") + "(y)"),
     .args = debug},
    {.name = "NamesCompareWhole",
     .rtf = "{\\rtf1 x\\pa\\pare\\p\\bold\\ulnon\\Par y}",
     .out = marker_doc("(x)" + unfamiliar("pa") + unfamiliar("pare") + unfamiliar("p") +
                unfamiliar("bold") + unfamiliar("ulnon") + unfamiliar("Par") + "(y)"),
     .args = debug},
    {.name = "LoneBackslash",
     .rtf = "{\\rtf1 a\\ b}",
     .out = marker_doc("(a)" + unfamiliar("") + "(b)"),
     .args = debug},
    // The first character belongs to the name even when it is a digit.
    {.name = "DigitFirst",
     .rtf = "{\\rtf1 a\\5x}",
     .out = marker_doc("(a)" + unfamiliar("5") + "(x)"),
     .args = debug},
    {.name = "NoNoticesOutsideDebugMode",
     .rtf = "{\\rtf1 \\B x\\qd\\green255\\li-360\\pare\\5 y}",
     .out = marker_doc("(x)(y)")},
    {.name = "ParametersSplitOff",
     .rtf = "{\\rtf1 \\b x\\b0 y\\fs24 z\\b-1 w\\u-3913? v}",
     .out = marker_doc("[bold_begin](x)[bold_end](y)[fontsize12_begin](z)[bold_begin](w)[U+61623]( )(v)"
                "[bold_end][fontsize12_end]")},
    {.name = "ControlSymbolsFound",
     .rtf = "{\\rtf1 x\\-\\_\\~y}",
     .out = marker_doc("(x)[!optional hyphen!][!nonbreaking hyphen!][chars.nonbreaking_space](y)"),
     .args = debug},
};
INSTANTIATE_TEST_SUITE_P(Lookup, Dispatch, testing::ValuesIn(lookup_cases), marker_case_name);

// Descriptions are written in debug mode after the word has been handled,
// whatever the handler returned; entries without one show nothing.
const Case description_cases[] = {
    {.name = "Bin", .rtf = "{\\rtf1 x{\\bin}y}", .out = marker_doc("(x)[!picture is binary!](y)"), .args = debug},
    {.name = "Colortbl", .rtf = "{\\rtf1 x{\\colortbl}y}", .out = marker_doc("(x)[!color table!](y)"), .args = debug},
    {.name = "Cols", .rtf = "{\\rtf1 x{\\cols2}y}", .out = marker_doc("(x)[!columns (not implemented)!](y)"), .args = debug},
    {.name = "Column", .rtf = "{\\rtf1 x{\\column}y}", .out = marker_doc("(x)[!column break (not implemented)!](y)"), .args = debug},
    {.name = "Cbpat", .rtf = "{\\rtf1 x{\\cbpat1}y}", .out = marker_doc("(x)[!Paragraph Shading!](y)"), .args = debug},
    {.name = "Cellx", .rtf = "{\\rtf1 x{\\cellx1440}y}", .out = marker_doc("(x)[!Table Definitions!](y)"), .args = debug},
    {.name = "Charrsid", .rtf = "{\\rtf1 x{\\charrsid5}y}", .out = marker_doc("(x)[!Revision Mark (ignore)!](y)"), .args = debug},
    {.name = "Cs", .rtf = "{\\rtf1 x{\\cs15}y}", .out = marker_doc("(x)[!character style (not implemented)!](y)"), .args = debug},
    {.name = "Deff", .rtf = "{\\rtf1 x{\\deff0}y}", .out = marker_doc("(x)[!Default Font!](y)"), .args = debug},
    {.name = "Fonttbl", .rtf = "{\\rtf1 x{\\fonttbl}y}", .out = marker_doc("(x)[!font table!](y)"), .args = debug},
    {.name = "Hl", .rtf = "{\\rtf1 x{\\hl z}y}", .out = marker_doc("(x)[!hyperlink within object!](y)"), .args = debug},
    {.name = "Insrsid", .rtf = "{\\rtf1 x{\\insrsid3}y}", .out = marker_doc("(x)[!Revision Mark (ignore)!](y)"), .args = debug},
    {.name = "Pict", .rtf = "{\\rtf1 x{\\pict}y}", .out = marker_doc("(x)[!picture!](y)"), .args = debug},
    {.name = "Picprop", .rtf = "{\\rtf1 x{\\picprop}y}", .out = marker_doc("(x)[!picture properties!](y)"), .args = debug},
    {.name = "S", .rtf = "{\\rtf1 x{\\s1}y}", .out = marker_doc("(x)[!style!](y)"), .args = debug},
    {.name = "Sect", .rtf = "{\\rtf1 x{\\sect}y}", .out = marker_doc("(x)[paragraph_begin][!section break!](y)"), .args = debug},
    // The style sheet is skipped whole: its \s words are never looked up.
    {.name = "Stylesheet",
     .rtf = "{\\rtf1 x{\\stylesheet{\\s0 Normal;}{\\s1 Heading;}}y}",
     .out = marker_doc("(x)[!style sheet!](y)"),
     .args = debug},
    {.name = "Shp",
     .rtf = "{\\rtf1 x{\\shp}y}",
     .out = marker_doc("(x)[!Drawn Shape (ignored-not implemented yet)!][!drawn shape!](y)"),
     .args = debug},
    {.name = "Shppict", .rtf = "{\\rtf1 x{\\shppict}y}", .out = marker_doc("(x)[!shppict wrapper!](y)"), .args = debug},
    {.name = "Tc", .rtf = "{\\rtf1 x{\\tc}y}", .out = marker_doc("(x)[!TOC entry!](y)"), .args = debug},
    {.name = "Tcn", .rtf = "{\\rtf1 x{\\tcn}y}", .out = marker_doc("(x)[!TOC entry!](y)"), .args = debug},
    {.name = "Trowd", .rtf = "{\\rtf1 x{\\trowd}y}", .out = marker_doc("(x)[!start new row in table!](y)"), .args = debug},
    {.name = "HiddenTextStillWritten", .rtf = "{\\rtf1 x{\\v z}y}", .out = marker_doc("(x)[!Hidden Text!](z)(y)"), .args = debug},
    {.name = "Xe", .rtf = "{\\rtf1 x{\\xe}y}", .out = marker_doc("(x)[!index entry!](y)"), .args = debug},
    {.name = "WithoutDescription",
     .rtf = "{\\rtf1 x\\cfpat1\\cgrid\\clbrdrb\\clmgf\\clshdng\\ansi y}",
     .out = marker_doc("(x)(y)"),
     .args = debug},
    {.name = "NoneOutsideDebugMode",
     .rtf = "{\\rtf1 x{\\cols2}{\\cellx100}{\\stylesheet{\\s0 N;}}{\\v z}{\\-}y}",
     .out = marker_doc("(x)(z)(y)")},
};
// Most words sit in a group of their own, so that whatever they set or skip ends before the y. The
// order of output shows when the description comes: for \sect it follows the handler's
// [paragraph_begin], and for \v it precedes the z, so it waits for the handler but not for the end
// of the group. \shp yields two comments, of which the first is the handler's own and appears
// without --debug too.
INSTANTIATE_TEST_SUITE_P(Descriptions, Dispatch, testing::ValuesIn(description_cases), marker_case_name);

// \* walks on when the next word is a control word the table knows, and
// skips the rest of its group otherwise.
const Case star_cases[] = {
    {.name = "KnownWordWalked", .rtf = "{\\rtf1 a{\\*\\cs15 x}b}", .out = marker_doc("(a)(x)(b)")},
    {.name = "KnownWordHandled",
     .rtf = "{\\rtf1 a{\\*\\b x}b}",
     .out = marker_doc("(a)[bold_begin](x)[bold_end](b)")},
    {.name = "UnknownWordSkipsGroup",
     .rtf = "{\\rtf1 a{\\*\\generator Gen 1.0;}b}",
     .out = marker_doc("(a)(b)")},
    {.name = "UnknownWordNoticedOnce",
     .rtf = "{\\rtf1 a{\\*\\foo x}{\\*\\generator y}b}",
     .out = marker_doc("(a)" + unfamiliar("foo") + no_bucket("generator") + "(b)"),
     .args = debug},
    {.name = "NothingAfter", .rtf = "{\\rtf1 a{\\*}b}", .out = marker_doc("(a)(b)")},
    {.name = "TextAfter", .rtf = "{\\rtf1 a{\\* x}b}", .out = marker_doc("(a)(b)")},
    {.name = "SpaceWordAfter", .rtf = "{\\rtf1 a{\\*  \\b x}b}", .out = marker_doc("(a)(b)")},
    {.name = "GroupAfter", .rtf = "{\\rtf1 a{\\*{\\b x}y}b}", .out = marker_doc("(a)(b)")},
};
// Being known to the table is enough, whether or not the word has an effect: the x after \cs15 is
// written, the x after \foo is lost. Only the word directly after \* decides, so in SpaceWordAfter
// the space in between makes the group go, although \b is known. Skipping takes nested groups
// along and stops at the group's own closing brace, which is why the b always comes out.
INSTANTIATE_TEST_SUITE_P(Star, Dispatch, testing::ValuesIn(star_cases), marker_case_name);

// \uN: the personality's alias for N, else unisymbol_print with N (plus
// 65536 when negative), and then the fallback word is skipped; with
// neither, a character above 255 is written as UTF-8 and one below as its
// fallback.
const Case unicode_cases[] = {
    {.name = "Unisymbol", .rtf = "{\\rtf1 \\u233? x}", .out = marker_doc("[U+233]( )(x)")},
    {.name = "Alias",
     .rtf = "{\\rtf1 \\u233? x}",
     .out = marker_doc("<e-acute>( )(x)"),
     .extra_conf = "233\n\t<e-acute>\n"},
    {.name = "NeitherWritesFallback",
     .rtf = "{\\rtf1 \\u233? x}",
     .out = marker_banner + "(?)( )(x)",
     .only_conf = mini_conf},
    // Above 255 the character goes out as UTF-8, as escaped text does, and
    // its fallback is skipped.
    {.name = "NeitherWritesUtf8Above255",
     .rtf = "{\\rtf1 \\u8212?abc}",
     .out = marker_banner + "\u2014(abc)",
     .only_conf = mini_conf},
    {.name = "Negative", .rtf = "{\\rtf1 \\u-3913? x}", .out = marker_doc("[U+61623]( )(x)")},
    {.name = "NegativeAlias",
     .rtf = "{\\rtf1 \\u-3913? x}",
     .out = marker_doc("<negative>( )(x)"),
     .extra_conf = "-3913\n\t<negative>\n"},
    {.name = "NegativeNotLookedUpPositive",
     .rtf = "{\\rtf1 \\u-3913? x}",
     .out = marker_doc("[U+61623]( )(x)"),
     .extra_conf = "61623\n\t<positive>\n"},
    // The fallback is one character (\\uc1), not the whole word after it.
    {.name = "FallbackIsOneCharacterOfAWord",
     .rtf = "{\\rtf1 \\u8212?abc def}",
     .out = marker_doc("[U+8212](abc)( )(def)")},
    {.name = "Uc2SkipsTwoEscapes",
     .rtf = "{\\rtf1 \\uc2\\u38913\\'ad\\'b6 x}",
     .out = marker_doc("[U+38913]( )(x)")},
    {.name = "Uc2SkipsTwoCharacters",
     .rtf = "{\\rtf1 \\uc2\\u233 abc}",
     .out = marker_doc("[U+233](c)")},
    {.name = "Uc0SkipsNothing",
     .rtf = "{\\rtf1 \\uc0\\u233 abc}",
     .out = marker_doc("[U+233](abc)")},
    {.name = "UcHoldsForItsGroupOnly",
     .rtf = "{\\rtf1 {\\uc0\\u233 a}\\u233 bc}",
     .out = marker_doc("[U+233](a)[U+233](c)")},
    {.name = "UcReachesNestedGroups",
     .rtf = "{\\rtf1 \\uc2{\\u233 abc}}",
     .out = marker_doc("[U+233](c)")},
    {.name = "FallbackCountsControlWords",
     .rtf = "{\\rtf1 \\uc2\\u233\\b abc}",
     .out = marker_doc("[U+233](bc)")},
    {.name = "WithoutNumberIsZero", .rtf = "{\\rtf1 a\\u}", .out = marker_doc("(a)[U+0]")},
    {.name = "SkipsEscapedFallback",
     .rtf = "{\\rtf1 \\u233\\'e9 x}",
     .out = marker_doc("[U+233]( )(x)")},
    {.name = "UnisymbolArgumentMismatch",
     .rtf = "{\\rtf1 \\u233? x}",
     .out = marker_doc("[233:]( )(x)"),
     .err = "Tag name \"unisymbol_print\" do not take so many arguments",
     .extra_conf = "unisymbol_print\n\t[%:%]\n"},
};
INSTANTIATE_TEST_SUITE_P(Unicode, Dispatch, testing::ValuesIn(unicode_cases), marker_case_name);

// Surrogate pairs name one character above U+FFFF, as Word writes them
// (\u-10240\'3f\u-8398\'3f, the corpus's testRTFVarious), WordPad
// (\u-10240?\u-8398?, testRTFUnicodeGothic) and TextEdit (halves without a
// fallback under \uc0, testRTFInvalidUnicode).  A half without its partner
// is U+FFFD, once.
const std::string gothic_utf8 = "\xF0\x90\x8C\xB2";  // U+10332
// The joined numbers come from the UTF-16 rule. -10240 + 65536 = 55296 (0xD800, high) and -8398 +
// 65536 = 57138 (0xDF32, low). The high half adds 0 and the low half 57138 - 56320 = 818, so the
// character is 65536 + 818 = 66354, or U+10332. With -8385 the low half adds 831, which gives
// 66367. U+65533 in the expected output is U+FFFD.
const Case surrogate_cases[] = {
    {.name = "WordPairWithEscapedFallbacks",
     .rtf = "{\\rtf1\\uc1 \\u-10240\\'3f\\u-8398\\'3f x}",
     .out = marker_doc("[U+66354]( )(x)")},
    {.name = "WordPadPairs",
     .rtf = "{\\rtf1\\uc1\\pard\n\\u-10240?\\u-8398?\\u-10240?\\u-8385?\\par\n}",
     .out = marker_doc("[U+66354][U+66367][line_break]")},
    {.name = "PairWrittenWithPositiveNumbers",
     .rtf = "{\\rtf1 \\u55296?\\u57138?}",
     .out = marker_doc("[U+66354]")},
    {.name = "PairAcrossUcWords",
     .rtf = "{\\rtf1 \\uc1\\u-10240?\\uc1\\u-8398? x}",
     .out = marker_doc("[U+66354]( )(x)")},
    {.name = "UnpairedHighBeforeSpace",
     .rtf = "{\\rtf1\\uc0 hi \\u-10240  here}",
     .out = marker_doc("(hi)( )[U+65533]( )(here)")},
    {.name = "UnpairedLow",
     .rtf = "{\\rtf1\\uc0 lo \\u-9216  here}",
     .out = marker_doc("(lo)( )[U+65533]( )(here)")},
    {.name = "LowThenHighAreTwoHalves",
     .rtf = "{\\rtf1\\uc0 \\u-9216\\u-10240  here}",
     .out = marker_doc("[U+65533][U+65533]( )(here)")},
    {.name = "TwoHighsThenLow",
     .rtf = "{\\rtf1 \\u-10240?\\u-10240?\\u-8398?}",
     .out = marker_doc("[U+65533][U+66354]")},
    {.name = "HighBeforeOtherCharacter",
     .rtf = "{\\rtf1 \\u-10240?\\u233?}",
     .out = marker_doc("[U+65533][U+233]")},
    {.name = "HighBeforeTextAfterItsFallback",
     .rtf = "{\\rtf1 \\u-10240?x here}",
     .out = marker_doc("[U+65533](x)( )(here)")},
    {.name = "HighBeforeEscapedByte",
     .rtf = "{\\rtf1\\uc0 \\u-10240\\'e9}",
     .out = marker_doc("[U+65533][U+233]")},
    {.name = "HighBeforeControlWord",
     .rtf = "{\\rtf1 \\u-10240?\\b x}",
     .out = marker_doc("[U+65533][bold_begin](x)[bold_end]")},
    {.name = "HighAtGroupEnd",
     .rtf = "{\\rtf1 {\\u-10240?}x}",
     .out = marker_doc("[U+65533](x)")},
    {.name = "HighBeforeGroup",
     .rtf = "{\\rtf1 \\u-10240?{\\u-8398?}}",
     .out = marker_doc("[U+65533][U+65533]")},
    {.name = "HighAtDocumentEnd",
     .rtf = "{\\rtf1 x\\u-10240?}",
     .out = marker_doc("(x)[U+65533]")},
    {.name = "AliasOfTheCharacter",
     .rtf = "{\\rtf1 \\u-10240?\\u-8398?}",
     .out = marker_doc("<gothic ahsa>"),
     .extra_conf = "66354\n\t<gothic ahsa>\n"},
    {.name = "HalvesAliasesNotUsedForAPair",
     .rtf = "{\\rtf1 \\u-10240?\\u-8398?}",
     .out = marker_doc("[U+66354]"),
     .extra_conf = "-10240\n\t<high>\n-8398\n\t<low>\n"},
    {.name = "PairNotation",
     .rtf = "{\\rtf1 \\u-10240?\\u-8398? \\u233?}",
     .out = marker_doc("[pair 55296 57138]( )[U+233]"),
     .extra_conf = "unisymbol_pair_print\n\t[pair % %]\n"},
    {.name = "WithoutNotationUtf8",
     .rtf = "{\\rtf1 \\u-10240?\\u-8398?x \\u-10240?}",
     .out = marker_banner + gothic_utf8 + "(x)( )\xEF\xBF\xBD",
     .only_conf = mini_conf},
};
INSTANTIATE_TEST_SUITE_P(Surrogates, Dispatch, testing::ValuesIn(surrogate_cases), marker_case_name);

// {\upr{...}{\*\ud{...}}}: a destination in the code page, then in Unicode;
// the Unicode one is written (the corpus's tdf128428 gives its font table
// so, cp950listleveltext1 its \*\fchars).
const Case upr_cases[] = {
    {.name = "UnicodeAlternativeWritten",
     .rtf = "{\\rtf1 {\\upr{a\\'e9}{\\*\\ud{b\\u233?}}} c}",
     .out = marker_doc("(b)[U+233]( )(c)")},
    {.name = "FontTableOnce",
     .rtf = "{\\rtf1\\mac\\ansicpg10000\\uc1 \\deff0{\\upr{\\fonttbl{\\f0\\fnil\\fcharset256\\fprq2 Times;}}"
            "{\\*\\ud{\\fonttbl{\\f0\\fnil\\fcharset256\\fprq2 Times New Roman;}}}}x}",
     .out = marker_head +
            "[fonttable_begin][fonttable_fontnr 0][fonttable_fontname Times New Roman][fonttable_end]"
            "[!font table contains 1 fonts total!]" + marker_body + "(x)" + marker_tail},
    {.name = "IgnorableDestinations",
     .rtf = "{\\rtf1 {\\upr{\\*\\fchars x}{\\*\\ud\\uc0{\\*\\fchars y}}}z}",
     .out = marker_doc("(z)")},
    {.name = "WithoutUdTheCodePageOne",
     .rtf = "{\\rtf1 {\\upr{a}} c}",
     .out = marker_doc("(a)( )(c)")},
    {.name = "UcOfTheAlternative",
     .rtf = "{\\rtf1 {\\upr{a}{\\*\\ud\\uc0{\\u233 b}}}}",
     .out = marker_doc("[U+233](b)")},
};
INSTANTIATE_TEST_SUITE_P(Upr, Dispatch, testing::ValuesIn(upr_cases), marker_case_name);

// Destinations left out whole, words accepted without effect, and shapes.
const Case destination_cases[] = {
    {.name = "HeadersAndFootersSkippedSilently",
     .rtf = "{\\rtf1 a{\\header h}{\\headerf h}{\\headerl h}{\\headerr h}"
            "{\\footer f}{\\footerf f}{\\footerl f}{\\footerr f}b}",
     .out = marker_doc("(a)(b)"),
     .args = debug},
    {.name = "HeaderDoesNotStartBody",
     .rtf = "{\\rtf1 {\\header \\b h}}",
     .out = marker_head + marker_tail},
    {.name = "StylesheetSkipped",
     .rtf = "{\\rtf1 {\\stylesheet{\\s0\\b Normal;}}a}",
     .out = marker_doc("(a)")},
    {.name = "ObjectHyperlinkSkipped", .rtf = "{\\rtf1 a{\\*\\hl x}b}", .out = marker_doc("(a)(b)")},
    {.name = "NonshppictSkipped",
     .rtf = "{\\rtf1 a{\\nonshppict x}b}",
     .out = marker_doc("(a)(b)"),
     .args = debug},
    {.name = "AcceptedWordsWalkOn",
     .rtf = "{\\rtf1 {\\s1 x}{\\shppict y}\\rtf1 z}",
     .out = marker_doc("(x)(y)(z)")},
    {.name = "ShapeCommentThenText",
     .rtf = "{\\rtf1 a{\\shp text}b}",
     .out = marker_doc("(a)[!Drawn Shape (ignored-not implemented yet)!](text)(b)")},
    {.name = "ShapeInDebugMode",
     .rtf = "{\\rtf1 a{\\shp text}b}",
     .out = marker_doc("(a)[!Drawn Shape (ignored-not implemented yet)!][!drawn shape!](text)(b)"),
     .args = debug},
    {.name = "ShapeWithoutComments",
     .rtf = "{\\rtf1 a{\\shp text}b}",
     .out = banner_text + "(a)(text)(b)",
     .only_conf = "word_begin\n\t(\nword_end\n\t)\n"},
};
// What is skipped leaves no trace: no notice in debug mode, no bold from the \b in a style, and no
// start of the body, so a document with nothing but a header goes from marker_head straight to
// marker_tail. Headers are skipped under this personality; a case in decode_test.cpp that supplies
// page_header_begin and page_header_end gets the header's text. ShapeWithoutComments loses the
// comment for the shape but keeps its text.
INSTANTIATE_TEST_SUITE_P(Destinations, Dispatch, testing::ValuesIn(destination_cases), marker_case_name);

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

// Converts one small document per name, for example {\rtf1 {\par}{\Par}}, and looks for notices in
// the debug output. The lower-case word must cause none and the capitalised one exactly one.
TEST(DispatchTable, EveryNameFoundAndCaseMatters)
{
    // Guards against a name slipping out of the list unnoticed. It counts this array and not the
    // program's own table, so a name added to the table has to be added here by hand, together
    // with the number.
    EXPECT_EQ(std::size(table_keywords), 134u);
    for (const char *kw : table_keywords) {
        // The checks below do not stop the loop, so one run can report several names; the trace
        // tells which name each failure belongs to.
        SCOPED_TRACE(kw);
        std::string word = kw;
        // The name gets a group of its own because words such as \stylesheet skip the rest of
        // their group; without the inner braces, the capitalised word after it would never be
        // looked up. The brace also ends the word, so no space is needed and no parameter is
        // given.
        std::string rtf = "{\\rtf1 {\\" + word + "}";
        std::string expected_notice;
        // The control symbols *, -, _ and ~ have no capital form. For them the document holds only
        // the first group and the expected notice stays empty.
        if (word[0] >= 'a' && word[0] <= 'z') {
            std::string capital = word;
            // Shifts within ASCII: for 'b', 98 - 97 + 65 = 66, which is 'B'. The sum is an int,
            // hence the cast.
            capital[0] = static_cast<char>(capital[0] - 'a' + 'A');
            rtf += "{\\" + capital + "}";
            // This is unfamiliar() and not no_bucket(), since the capital is lower-cased to choose
            // the bucket and the bucket exists, holding at least the name just tested.
            expected_notice = unfamiliar(capital);
        }
        rtf += "}";
        // Without --debug no notice would be written, and a name the table does not know would
        // pass as known.
        RunResult r = convert_marker(rtf, {"--debug"});
        EXPECT_EQ(r.status, 0);
        // Stops before the word, so the search also finds a notice for the lower-case name and one
        // of the no_bucket() kind. As the capitalised word comes second in the document, a notice
        // for the name itself would be the first hit and fail the comparison below.
        size_t first = r.out.find("[!Unfamiliar RTF command: ");
        if (expected_notice.empty()) {
            EXPECT_EQ(first, std::string::npos) << r.out;
        } else {
            // substr() throws when its start is npos, so with no notice found the comparison takes
            // the beginning of the output and fails in the ordinary way. The length taken is that
            // of the expected notice including its closing tag, which makes the word match whole.
            EXPECT_EQ(r.out.substr(first == std::string::npos ? 0 : first, expected_notice.size()),
                      expected_notice)
                << r.out;
            // Looks for a second notice from one character past the first. Had none been found,
            // npos + 1 wraps to 0 and the whole output is searched, again without a hit, so only
            // the check above fails.
            EXPECT_EQ(r.out.find("[!Unfamiliar RTF command: ", first + 1), std::string::npos)
                << r.out;
        }
    }
}

}  // namespace
