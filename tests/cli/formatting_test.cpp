// Character formatting: each control word opens or closes an attribute in
// the group's frame, and the frame writes the begin and end tags.  Each case
// compares the whole output and standard error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "marker_case.h"
#include "trovix/trovix.h"

namespace {




using Case = MarkerCase;



// The fixture holds no state. It exists so that one test body can be instantiated once per list of
// cases below, each with its own prefix such as FindPop or Toggles. A case name therefore has to
// be unique only within its list: WithoutNumberNothing appears under both FontSize and Expand. To
// add a case, extend a list; a new list also needs its own instantiation.
class Formatting : public testing::TestWithParam<Case> {};

TEST_P(Formatting, WholeOutput)
{
    // The parameter carries the input, the expected output and any change to the personality or
    // arguments, so the body only hands it on. Most cases leave out fields such as .err, which
    // then take their defaults. The designated initializers must name fields in the order
    // MarkerCase declares them, or the case does not compile.
    check_marker_case(GetParam());
}


// \b and \i switch off with attr_find_pop: the newest attribute of the kind
// closes wherever it lies in the group's frame, the newer ones above it are
// closed and opened again.
const std::vector<Case> find_pop_cases = {
    {.name = "BoldOnOff",
     .rtf = "{\\rtf1 \\b t\\b0 u}",
     .out = marker_doc("[bold_begin](t)[bold_end](u)")},
    {.name = "ItalicUnderBold",
     .rtf = "{\\rtf1 \\i \\b text \\i0 more}",
     .out = marker_doc("[italic_begin][bold_begin](text)( )[bold_end][italic_end][bold_begin](more)"
                "[bold_end]")},
    {.name = "BoldUnderTwo",
     .rtf = "{\\rtf1 \\b\\i\\ul x\\b0 y}",
     .out = marker_doc("[bold_begin][italic_begin][underline_begin](x)[underline_end][italic_end]"
                "[bold_end][italic_begin][underline_begin](y)[underline_end][italic_end]")},
    {.name = "ReopenedWithParameters",
     .rtf = "{\\rtf1 {\\colortbl;\\red1\\green2\\blue3;}\\b\\cf1\\fs24 x\\b0 y}",
     .out = marker_doc("[bold_begin][foreground_begin #010203][fontsize12_begin](x)[fontsize12_end]"
                "[foreground_end][bold_end][foreground_begin #010203][fontsize12_begin](y)"
                "[fontsize12_end][foreground_end]")},
    {.name = "NewestOfTwoCloses",
     .rtf = "{\\rtf1 \\b\\i\\b x\\b0 y}",
     .out = marker_doc("[bold_begin][italic_begin][bold_begin](x)[bold_end](y)[italic_end][bold_end]")},
    {.name = "NotOpenWritesNothing",
     .rtf = "{\\rtf1 \\i x\\b0 y}",
     .out = marker_doc("[italic_begin](x)(y)[italic_end]")},
    {.name = "EnclosingGroupNotSearched",
     .rtf = "{\\rtf1 \\b x{\\b0 y}z}",
     .out = marker_doc("[bold_begin](x)(y)(z)[bold_end]")},
    {.name = "NonZeroParameterOpens",
     .rtf = "{\\rtf1 \\b2 a\\b-1 b}",
     .out = marker_doc("[bold_begin](a)[bold_begin](b)[bold_end][bold_end]")},
    {.name = "BoldLeftOpenClosesAtGroupEnd",
     .rtf = "{\\rtf1 {\\b\\i x}y}",
     .out = marker_doc("[bold_begin][italic_begin](x)[italic_end][bold_end](y)")},
};
// BoldUnderTwo shows the full unwinding. The frame holds bold, italic, underline; \b0 writes the
// end tags from the top down to bold, then opens italic and underline again in their old order, so
// y keeps both. ReopenedWithParameters adds that a reopened tag gets its old color and size back.
// The search stays within the group: a \b0 in a nested group does not reach the bold outside it.
INSTANTIATE_TEST_SUITE_P(FindPop, Formatting, testing::ValuesIn(find_pop_cases), marker_case_name);

// The other toggles switch off with attr_pop: only when on top.
std::vector<Case> toggle_cases()
{
    // Pairs a control word with the stem of its tag; the loop adds _begin and _end to the stem.
    struct Toggle {
        const char *word;
        const char *tag;
    };
    const Toggle toggles[] = {
        {"super", "superscript"}, {"up", "superscript"},       {"sub", "subscript"},
        {"dn", "subscript"},      {"strike", "strikethru"},    {"striked", "dbl_strikethru"},
        {"strikedl", "dbl_strikethru"}, {"shad", "shadow"},    {"outl", "outline"},
        {"scaps", "small_caps"},  {"embo", "emboss"},          {"impr", "engrave"},
    };
    std::vector<Case> cases;
    for (const Toggle &t : toggles) {
        // Copied into std::string because the concatenations below need a string operand; two
        // character pointers cannot be added.
        std::string w = t.word, tag = t.tag;
        std::string b = "[" + tag + "_begin]", e = "[" + tag + "_end]";
        // For \super the input is {\rtf1 \super x\super0 y}. The space after a control word ends
        // the word and is not text, so x and y come out with no ( ) between them.
        cases.push_back({.name = w + "_OnOff",
                         .rtf = "{\\rtf1 \\" + w + " x\\" + w + "0 y}",
                         .out = marker_doc(b + "(x)" + e + "(y)")});
        // Bold is opened second and lies on top, so the off form finds the wrong kind there and
        // does nothing: y keeps both attributes, and the group's end closes bold first, then the
        // toggle. With \b0 or \i0 the same layout would close and reopen the upper attribute
        // instead.
        cases.push_back({.name = w + "_OffBlockedByBold",
                         .rtf = "{\\rtf1 \\" + w + "\\b x\\" + w + "0 y}",
                         .out = marker_doc(b + "[bold_begin](x)(y)[bold_end]" + e)});
        // Only the parameter 0 switches off; another number, here 3, opens the attribute just as
        // the bare word does.
        cases.push_back({.name = w + "_ParameterOpens",
                         .rtf = "{\\rtf1 \\" + w + "3 x}",
                         .out = marker_doc(b + "(x)" + e)});
    }
    // The same block as in the loop, with a space after "text". That space is content and yields (
    // ), while the one after \super0 only ends the control word.
    cases.push_back({.name = "SuperThenBoldClosesNothing",
                     .rtf = "{\\rtf1 \\super \\b text \\super0 x}",
                     .out = marker_doc("[superscript_begin][bold_begin](text)( )(x)[bold_end]"
                                "[superscript_end]")});
    // \caps is an attribute that writes no tag: it still lies on the frame.
    cases.push_back({.name = "CapsWritesNothing",
                     .rtf = "{\\rtf1 \\caps x\\caps0 y}",
                     .out = marker_doc("(x)(y)")});
    // \caps writes no tag but is the top of the frame, so \super0 does not get past it. The
    // superscript stays open over y although the output shows nothing between the two.
    cases.push_back({.name = "CapsOnTopBlocksSuper",
                     .rtf = "{\\rtf1 \\super\\caps x\\super0 y}",
                     .out = marker_doc("[superscript_begin](x)(y)[superscript_end]")});
    return cases;
}
INSTANTIATE_TEST_SUITE_P(Toggles, Formatting, testing::ValuesIn(toggle_cases()), marker_case_name);

// Underline styles, \ulnone, \ul0 and \nosupersub.
std::vector<Case> underline_cases()
{
    struct Style {
        const char *word;
        const char *tag;
    };
    const Style styles[] = {
        {"ul", "underline"},     {"uld", "underline"},      {"uldb", "dbl_underline"},
        {"ulw", "underline"},    {"ulth", "underline"},     {"ulthd", "underline"},
        {"ulthdash", "underline"}, {"ulwave", "underline"}, {"uldash", "underline"},
        {"uldashd", "underline"}, {"uldashdd", "underline"},
    };
    std::vector<Case> cases;
    for (const Style &s : styles) {
        std::string w = s.word, tag = s.tag;
        cases.push_back({.name = w + "_ClosedByUlnone",
                         .rtf = "{\\rtf1 \\" + w + " x\\ulnone y}",
                         .out = marker_doc("[" + tag + "_begin](x)[" + tag + "_end](y)")});
    }
    // The styles have no off form: a parameter 0 opens them too.
    cases.push_back({.name = "StyleWithZeroOpens",
                     .rtf = "{\\rtf1 \\uldb0 x\\uld0 y}",
                     .out = marker_doc("[dbl_underline_begin](x)[underline_begin](y)[underline_end]"
                                "[dbl_underline_end]")});
    cases.push_back({.name = "UlnoneBlockedByItalic",
                     .rtf = "{\\rtf1 \\ul \\uldb \\i text \\ulnone x}",
                     .out = marker_doc("[underline_begin][dbl_underline_begin][italic_begin](text)( )(x)"
                                "[italic_end][dbl_underline_end][underline_end]")});
    cases.push_back({.name = "UlnoneClosesAllOnTop",
                     .rtf = "{\\rtf1 \\ul \\uldb text \\ulnone x}",
                     .out = marker_doc("[underline_begin][dbl_underline_begin](text)( )"
                                "[dbl_underline_end][underline_end](x)")});
    cases.push_back({.name = "UlnoneStopsAtOtherKind",
                     .rtf = "{\\rtf1 \\ul\\b\\uld x\\ulnone y}",
                     .out = marker_doc("[underline_begin][bold_begin][underline_begin](x)[underline_end]"
                                "(y)[bold_end][underline_end]")});
    cases.push_back({.name = "Ul0IsUlnone",
                     .rtf = "{\\rtf1 \\b\\ulw\\ulwave x\\ul0 y}",
                     .out = marker_doc("[bold_begin][underline_begin][underline_begin](x)[underline_end]"
                                "[underline_end](y)[bold_end]")});
    cases.push_back({.name = "UlnoneWithNothingOpen",
                     .rtf = "{\\rtf1 x\\ulnone y}",
                     .out = marker_doc("(x)(y)")});
    cases.push_back({.name = "NosupersubSubOnTop",
                     .rtf = "{\\rtf1 \\super\\sub x\\nosupersub y}",
                     .out = marker_doc("[superscript_begin][subscript_begin](x)[subscript_end](y)"
                                "[superscript_end]")});
    // With the opening order reversed both close. The two cases together fix the order of the
    // attempts: superscript first, then subscript, one try each, so a superscript uncovered by
    // closing a subscript is left alone.
    cases.push_back({.name = "NosupersubBoth",
                     .rtf = "{\\rtf1 \\sub\\super x\\nosupersub y}",
                     .out = marker_doc("[subscript_begin][superscript_begin](x)[superscript_end]"
                                "[subscript_end](y)")});
    // Neither attempt gets past bold, so the superscript lasts until the group's end.
    cases.push_back({.name = "NosupersubBlockedByBold",
                     .rtf = "{\\rtf1 \\super\\b x\\nosupersub y}",
                     .out = marker_doc("[superscript_begin][bold_begin](x)(y)[bold_end]"
                                "[superscript_end]")});
    return cases;
}
INSTANTIATE_TEST_SUITE_P(Underline, Formatting, testing::ValuesIn(underline_cases()), marker_case_name);

// \plain closes the group's attributes only.
const std::vector<Case> plain_cases = {
    {.name = "ClosesInnermostFirst",
     .rtf = "{\\rtf1 \\b\\i x\\plain y}",
     .out = marker_doc("[bold_begin][italic_begin](x)[italic_end][bold_end](y)")},
    {.name = "NestedGroupLeavesOuterBold",
     .rtf = "{\\rtf1 \\b a{\\i b\\plain c}d}",
     .out = marker_doc("[bold_begin](a)[italic_begin](b)[italic_end](c)(d)[bold_end]")},
    {.name = "NothingOpen",
     .rtf = "{\\rtf1 \\plain x}",
     .out = marker_doc("(x)")},
};
// NestedGroupLeavesOuterBold is the case that marks the limit: \plain closes the italic of its own
// group, while the bold opened outside still covers c and d.
INSTANTIATE_TEST_SUITE_P(Plain, Formatting, testing::ValuesIn(plain_cases), marker_case_name);

// \fsN opens N/2 points; the marker personality has only the sized tags, so
// the size goes to the nearest standard size.
std::vector<Case> size_cases()
{
    // Each pair is the \fs parameter and the size expected. The parameter is halved as an integer,
    // then moved to the nearest tag, a tie going to the larger: 22 and 23 both give 11, midway
    // between 10 and 12, so 12; 32 gives 16, so 18; 60 gives 30, so 36. But 58 gives 29, nearer to
    // 24. Values beyond the ends are held there: 0 and -4 give 8, 200 gives 48.
    const std::pair<int, int> sizes[] = {
        {16, 8},  {20, 10}, {24, 12}, {28, 14}, {36, 18},  {48, 24}, {72, 36},
        {96, 48}, {23, 12}, {22, 12}, {21, 10}, {27, 14}, {32, 18}, {58, 24},
        {60, 36}, {0, 8},   {-4, 8},  {200, 48},
    };
    std::vector<Case> cases;
    for (auto [fs, points] : sizes) {
        std::string tag = "fontsize" + std::to_string(points);
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so the sign
        // is spelled out: -4 becomes FsMinus4.
        std::string name = "Fs" + std::string(fs < 0 ? "Minus" : "") + std::to_string(fs < 0 ? -fs : fs);
        cases.push_back({.name = name,
                         .rtf = "{\\rtf1 \\fs" + std::to_string(fs) + " x}",
                         .out = marker_doc("[" + tag + "_begin](x)[" + tag + "_end]")});
    }
    // A bare \fs neither opens a size nor closes the one in force, so b stays inside the 12 opened
    // by \fs23.
    cases.push_back({.name = "WithoutNumberNothing",
                     .rtf = "{\\rtf1 \\fs23 a\\fs b}",
                     .out = marker_doc("[fontsize12_begin](a)(b)[fontsize12_end]")});
    // \fs0 is not an off switch like \b0: it opens the smallest size on top of the old one, and
    // both close at the group's end.
    cases.push_back({.name = "NoOffForm",
                     .rtf = "{\\rtf1 \\fs24 a\\fs0 b}",
                     .out = marker_doc("[fontsize12_begin](a)[fontsize8_begin](b)[fontsize8_end]"
                                "[fontsize12_end]")});
    // With a generic tag configured, 27 halves to 13, which has no tag of its own, and is written
    // as it is instead of going to 14. \fs24 still prefers the exact fontsize12 tag.
    cases.push_back({.name = "GenericSizeTag",
                     .rtf = "{\\rtf1 \\fs27 a\\fs24 b}",
                     .out = marker_doc("<size 13>(a)[fontsize12_begin](b)[fontsize12_end]</size 13>"),
                     .extra_conf = "fontsize_begin\n\t<size %>\nfontsize_end\n\t</size %>\n"});
    // This personality has only word and comment tags, so \fs24 cannot be expressed and the run
    // ends with status 10. The word already read is still written, but nothing after it.
    cases.push_back({.name = "PersonalityWithoutSizes",
                     .rtf = "{\\rtf1 a\n\\fs24 x}",
                     .out = marker_banner + "(a)",
                     .err = "Error (line 1): output personality lacks sufficient font size "
                            "change capability\n",
                     .only_conf = "word_begin\n\t(\nword_end\n\t)\ncomment_begin\n\t[!\n"
                                  "comment_end\n\t!]\n",
                     .status = 10});
    return cases;
}
INSTANTIATE_TEST_SUITE_P(FontSize, Formatting, testing::ValuesIn(size_cases()), marker_case_name);

// Colors name entries of the color table; an index outside it warns.
const std::string three_colors = "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}";
// \cb reports with this font color text as well; only \highlight uses the background text below.
const std::string fg_warning = "Warning: font color change attempted is invalid\n";
const std::string bg_warning = "Warning: font background color change attempted is invalid\n";

// The leading semicolon in three_colors makes an empty entry 0, which prints as #000000, so \cf1
// is red, \cf2 blue and 3 is the first index past the table. A missing or negative number also
// warns and opens nothing. The strings used here must stay defined above this list, since
// namespace-scope objects of one file are initialized in the order they are defined.
const std::vector<Case> color_cases = {
    {.name = "ForegroundThirdEntry",
     .rtf = "{\\rtf1 " + three_colors + "\\cf2 a}",
     .out = marker_doc("[foreground_begin #0000ff](a)[foreground_end]")},
    {.name = "ForegroundPastTable",
     .rtf = "{\\rtf1 " + three_colors + "\\cf3 a}",
     .out = marker_doc("(a)"),
     .err = fg_warning},
    {.name = "ForegroundWithoutNumber",
     .rtf = "{\\rtf1 " + three_colors + "\\cf a}",
     .out = marker_doc("(a)"),
     .err = fg_warning},
    {.name = "ForegroundNegative",
     .rtf = "{\\rtf1 " + three_colors + "\\cf-1 a}",
     .out = marker_doc("(a)"),
     .err = fg_warning},
    {.name = "ForegroundWithoutTable",
     .rtf = "{\\rtf1 \\cf0 a}",
     .out = marker_doc("(a)"),
     .err = fg_warning},
    {.name = "InvalidColorDoesNotStartBody",
     .rtf = "{\\rtf1 \\cf0\\cb1\\highlight2}",
     .out = marker_head + marker_tail,
     .err = fg_warning + fg_warning + bg_warning},
    {.name = "ForegroundNoOffForm",
     .rtf = "{\\rtf1 " + three_colors + "\\cf1 a\\cf0 b}",
     .out = marker_doc("[foreground_begin #ff0000](a)[foreground_begin #000000](b)[foreground_end]"
                "[foreground_end]")},
    {.name = "Background",
     .rtf = "{\\rtf1 " + three_colors + "\\cb1 a}",
     .out = marker_doc("[background_begin #ff0000](a)[background_end]")},
    {.name = "BackgroundPastTable",
     .rtf = "{\\rtf1 " + three_colors + "\\cb3 a}",
     .out = marker_doc("(a)"),
     .err = fg_warning},
    {.name = "Highlight",
     .rtf = "{\\rtf1 " + three_colors + "\\highlight2 a}",
     .out = marker_doc("[background_begin #0000ff](a)[background_end]")},
    {.name = "HighlightPastTable",
     .rtf = "{\\rtf1 " + three_colors + "\\highlight3 a\\highlight b}",
     .out = marker_doc("(a)(b)"),
     .err = bg_warning + bg_warning},
    // Simple mode leaves backgrounds out, but they are attributes all the
    // same: closing bold closes and reopens the silent background.
    {.name = "SimpleModeBackgrounds",
     .rtf = "{\\rtf1 " + three_colors + "\\cb1 a\\highlight2 b\\cf1 c}",
     .out = marker_doc("(a)(b)[foreground_begin #ff0000](c)[foreground_end]"),
     .args = {"--simple"}},
    {.name = "SimpleModeBackgroundOnFrame",
     .rtf = "{\\rtf1 " + three_colors + "\\b\\cb1\\i x\\b0 y}",
     .out = marker_doc("[bold_begin][italic_begin](x)[italic_end][bold_end][italic_begin](y)"
                "[italic_end]"),
     .args = {"--simple"}},
};
// \cf0 with a table is a valid color, not an off switch: ForegroundNoOffForm expects black opened
// inside red and two end tags. Without a table the same \cf0 is an invalid index.
INSTANTIATE_TEST_SUITE_P(Colors, Formatting, testing::ValuesIn(color_cases), marker_case_name);

// \expnd and \expand: quarter-points, closed by 0 only when on top.
const std::vector<Case> expand_cases = {
    {.name = "SmallExpansionOpensZero",
     .rtf = "{\\rtf1 \\expnd2 a\\expnd0 b}",
     .out = marker_doc("[expand_begin 0](a)[expand_end](b)")},
    {.name = "Negative",
     .rtf = "{\\rtf1 \\expnd-8 a}",
     .out = marker_doc("[expand_begin -2](a)[expand_end]")},
    {.name = "ExpandSynonym",
     .rtf = "{\\rtf1 \\expand8 a\\expand0 b}",
     .out = marker_doc("[expand_begin 2](a)[expand_end](b)")},
    {.name = "WithoutNumberNothing",
     .rtf = "{\\rtf1 \\expnd a}",
     .out = marker_doc("(a)")},
    {.name = "ZeroBlockedByBold",
     .rtf = "{\\rtf1 \\expnd8 a\\b\\expnd0 b}",
     .out = marker_doc("[expand_begin 2](a)[bold_begin](b)[bold_end][expand_end]")},
    {.name = "ZeroWithNothingOpen",
     .rtf = "{\\rtf1 \\expnd0 a}",
     .out = marker_doc("(a)")},
};
// The parameter is divided by four with the fraction dropped: 8 gives 2, -8 gives -2, 2 gives 0.
// The off test looks at the parameter before the division, which is why \expnd2 opens an expansion
// of 0 while \expnd0 closes one.
INSTANTIATE_TEST_SUITE_P(Expand, Formatting, testing::ValuesIn(expand_cases), marker_case_name);

// The generic font families open a font with a list of names, where the
// personality names fonts by name; one that names them by number (it has a
// font table: the marker personality) has no number for a list of fonts.
const std::string names_personality = "font_begin\n\t[font %]\nfont_end\n\t[/font]\n";
// Built from trovix_version() so that the expected text follows the library's version.
const std::string names_banner =  // its banner, without comment tags
    std::string(" Translation from RTF performed by Trovix, version ") + trovix_version() + " ";
// The names personality defines font tags alone, so x appears without the parentheses of the
// marker's word tags and nothing follows the last [/font]. The last case sets no only_conf and
// runs under the marker personality, where the family words write nothing and give no warning.
const std::vector<Case> family_cases = {
    {.name = "Fnil", .rtf = "{\\rtf1 \\fnil x}", .out = names_banner + "[font Times,TimesRoman,TimesNewRoman]x[/font]",
     .only_conf = names_personality},
    {.name = "Froman", .rtf = "{\\rtf1 \\froman2 x}", .out = names_banner + "[font Times,Palatino]x[/font]",
     .only_conf = names_personality},
    {.name = "Fswiss", .rtf = "{\\rtf1 \\fswiss x}", .out = names_banner + "[font Helvetica,Arial]x[/font]",
     .only_conf = names_personality},
    {.name = "Fmodern", .rtf = "{\\rtf1 \\fmodern x}", .out = names_banner + "[font Courier,Verdana]x[/font]",
     .only_conf = names_personality},
    {.name = "Fscript", .rtf = "{\\rtf1 \\fscript x}", .out = names_banner + "[font Cursive,ZapfChancery]x[/font]",
     .only_conf = names_personality},
    {.name = "Fdecor", .rtf = "{\\rtf1 \\fdecor x}", .out = names_banner + "[font ZapfChancery]x[/font]",
     .only_conf = names_personality},
    {.name = "Ftech", .rtf = "{\\rtf1 \\ftech x}", .out = names_banner + "[font Symbol]x[/font]",
     .only_conf = names_personality},
    {.name = "NoListWhereFontsHaveNumbers", .rtf = "{\\rtf1 \\froman x\\fswiss y}",
     .out = marker_doc("(x)(y)")},
};
INSTANTIATE_TEST_SUITE_P(Families, Formatting, testing::ValuesIn(family_cases), marker_case_name);

// Tags that ask for more arguments than they get, and a full frame.
std::vector<Case> limit_cases()
{
    std::vector<Case> cases;
    // \b passes no argument, so the placeholder comes out empty and the message goes to standard
    // error, with no line break at its end. The run carries on: x and the end tag are still
    // written.
    cases.push_back({.name = "BeginTagWithPlaceholder",
                     .rtf = "{\\rtf1 \\b x}",
                     .out = marker_doc("<b >(x)[bold_end]"),
                     .err = "Tag name \"bold_begin\" do not take so many arguments",
                     .extra_conf = "bold_begin\n\t<b %>\n"});
    // The color fills the first placeholder and the second is left empty, giving <#ff0000|>.
    cases.push_back({.name = "ColorTagWithTwoPlaceholders",
                     .rtf = "{\\rtf1 " + three_colors + "\\cf1 x}",
                     .out = marker_doc("<#ff0000|>(x)[foreground_end]"),
                     .err = "Tag name \"foreground_begin\" do not take so many arguments",
                     .extra_conf = "foreground_begin\n\t<%|%>\n"});
    // A frame holds 10000 attributes; the 10001st is neither recorded nor
    // written, whatever its kind.
    cases.push_back({.name = "TenThousandFirstAttribute",
                     .rtf = "{\\rtf1 " + repeat("\\b", 10001) + " x}",
                     .out = marker_doc(repeat("[bold_begin]", 10000) + "(x)" + repeat("[bold_end]", 10000)),
                     .err = "Too many attributes!\n"});
    // Ten thousand bolds fill the frame, so the first \i is refused with one message. \b0 brings
    // the count to 9999 and the second \i fits. At the end the italic closes first, then the
    // remaining 9999 bolds.
    cases.push_back({.name = "RoomAgainAfterClosing",
                     .rtf = "{\\rtf1 " + repeat("\\b", 10000) + "\\i x\\b0\\i y}",
                     .out = marker_doc(repeat("[bold_begin]", 10000) + "(x)[bold_end][italic_begin](y)"
                                "[italic_end]" + repeat("[bold_end]", 9999)),
                     .err = "Too many attributes!\n"});
    // The nested group has a frame of its own, so its italic opens and no message is expected
    // although the outer frame is full.
    cases.push_back({.name = "FullFrameIsPerGroup",
                     .rtf = "{\\rtf1 " + repeat("\\b", 10000) + "{\\i x}}",
                     .out = marker_doc(repeat("[bold_begin]", 10000) + "[italic_begin](x)[italic_end]" +
                                repeat("[bold_end]", 10000))});
    return cases;
}
INSTANTIATE_TEST_SUITE_P(Limits, Formatting, testing::ValuesIn(limit_cases()), marker_case_name);

}  // namespace
