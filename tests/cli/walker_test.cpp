// The document walker, seen from the outside: the frame of the output
// document, the switch from header to body, the words the walker reads
// itself, the results of handlers, the end of a group and the depth limit.
// Every case compares the whole output of the program (and its standard
// error) with the marker personality, where each tag is a visible marker.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "marker_case.h"
#include "trovix/trovix.h"

namespace {

const std::string depth_warning = "Warning: Max group depth reached\n";

// A document whose body starts before anything else is written.


using Case = MarkerCase;



class Walk : public testing::TestWithParam<Case> {};

TEST_P(Walk, WholeOutput)
{
    check_marker_case(GetParam());
}


const std::string font_table_arial =
    "[fonttable_begin][fonttable_fontnr 0][fonttable_fontname Arial][fonttable_end]"
    "[!font table contains 1 fonts total!]";

// The document frame, the banner and inline mode.
const Case frame_cases[] = {
    {.name = "EmptyDocumentNeverStartsBody",
     .rtf = "{\\rtf1 }",
     .out = marker_head + marker_tail},
    {.name = "HeaderGroupsAloneNeverStartBody",
     .rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\n{\\colortbl;\\red255\\green0\\blue0;}\n}",
     .out = marker_head + font_table_arial + marker_tail},
    {.name = "SimpleDocumentLeftAligned",
     .rtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\pard\\plain Hello world\\par}",
     .out = marker_head + font_table_arial + marker_body + "(Hello)( )(world)[line_break]" + marker_tail},
    {.name = "SimpleDocumentCentered",
     .rtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\pard\\qc Hello world\\par}",
     .out = marker_head + font_table_arial + marker_body +
            "[center_begin](Hello)( )(world)[line_break][center_end]" + marker_tail},
    {.name = "InlineModeWritesNoFrameTags",
     .rtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}} {\\b Hi}}",
     .out = marker_banner + font_table_arial + "[bold_begin](Hi)[bold_end]",
     .args = {"--inline"}},
    {.name = "InlineModeKeepsBannerOfEmptyDocument",
     .rtf = "{\\rtf1 }",
     .out = marker_banner,
     .args = {"--inline"}},
    {.name = "InlineModeStillDropsHeaderSpaces",
     .rtf = "{\\rtf1 {\\colortbl;} x y}",
     .out = marker_banner + "(x)( )(y)",
     .args = {"--inline"}},
};
INSTANTIATE_TEST_SUITE_P(Frame, Walk, testing::ValuesIn(frame_cases), marker_case_name);

// Where the header ends: space words before the body are dropped, and the
// body starts before the first character of document text, whichever path
// writes it.
const Case body_start_cases[] = {
    {.name = "SpacesBetweenHeaderGroupsDropped",
     .rtf = "{\\rtf1 {\\fonttbl{\\f0 Arial;}} {\\colortbl;} Hello world}",
     .out = marker_head + font_table_arial + marker_body + "(Hello)( )(world)" + marker_tail},
    {.name = "SpaceAfterAttributeStartedBodyIsText",
     .rtf = "{\\rtf1 \\b  x}",
     .out = marker_doc("[bold_begin]( )(x)[bold_end]")},
    {.name = "LeadingSpaceWordDropped",
     .rtf = "{\\rtf1  x}",
     .out = marker_doc("(x)")},
    {.name = "EscapedBytesBeforeText",
     .rtf = "{\\rtf1 \\'c9t\\'e9}",
     .out = marker_doc("[U+201](t)[U+233]")},
    {.name = "EscapedByteFlushedAtGroupEnd",
     .rtf = "{\\rtf1 \\'e9}",
     .out = marker_doc("[U+233]")},
    {.name = "EscapedByteFlushedBeforeControlWord",
     .rtf = "{\\rtf1 \\'e9\\par}",
     .out = marker_doc("[U+233][line_break]")},
    {.name = "UnicodeCharacter",
     .rtf = "{\\rtf1 \\u233?}",
     .out = marker_doc("[U+233]")},
    {.name = "UnicodeAlias",
     .rtf = "{\\rtf1 \\u233?}",
     .out = marker_doc("<e-acute>"),
     .extra_conf = "233\n\t<e-acute>\n"},
    {.name = "EscapedOpeningBrace",
     .rtf = "{\\rtf1 \\{}",
     .out = marker_doc("{")},
    {.name = "EscapedClosingBrace",
     .rtf = "{\\rtf1 \\}}",
     .out = marker_doc("}")},
    {.name = "EscapedBackslash",
     .rtf = "{\\rtf1 \\\\}",
     .out = marker_doc("\\")},
    {.name = "Bullet",
     .rtf = "{\\rtf1 \\bullet}",
     .out = marker_doc("[chars.bullet]")},
    {.name = "Quotes",
     .rtf = "{\\rtf1 \\ldblquote}",
     .out = marker_doc("[chars.left_dbl_quote]")},
    {.name = "NonbreakingSpace",
     .rtf = "{\\rtf1 \\~}",
     .out = marker_doc("[chars.nonbreaking_space]")},
    {.name = "Tab",
     .rtf = "{\\rtf1 \\tab}",
     .out = marker_doc(repeat("[forced_space]", 8) + "\n")},
    // \_ and \- have no tag in any personality: nothing is written for them.
    {.name = "UnwrittenHyphensLeaveHeader",
     .rtf = "{\\rtf1 \\_\\-}",
     .out = marker_head + marker_tail},
    // Byte 97 of the symbol encoding is alpha.
    {.name = "SymbolField",
     .rtf = "{\\rtf1 {\\field{\\*\\fldinst SYMBOL 97 \\\\f \"Symbol\"}{\\fldrslt }}}",
     .out = marker_doc("[U+945]"),
     .share = true},
    {.name = "Hyperlink",
     .rtf = "{\\rtf1 {\\field{\\*\\fldinst{HYPERLINK \"http://example.com/\"}}{\\fldrslt link}}}",
     .out = marker_doc("[hyperlink_begin]\"http://example.com/\"[hyperlink_end]")},
    // Breaks are not text: a break before any text stays in the header.
    // A break is part of the body: it starts it.
    {.name = "BreakBeforeTextStartsBody",
     .rtf = "{\\rtf1 \\par x}",
     .out = marker_head + marker_body + "[line_break](x)" + marker_tail},
    // An empty group only starts the paragraph, and an aligned paragraph
    // starts the body.
    {.name = "AlignedParagraphStartsBody",
     .rtf = "{\\rtf1 \\qj{}}",
     .out = marker_doc("[justify_begin][justify_end]")},
    {.name = "TableStartsBody",
     .rtf = "{\\rtf1 \\intbl}",
     .out = marker_doc("[table_begin][table_cell_end][table_row_end][table_end]")},
};
INSTANTIATE_TEST_SUITE_P(BodyStart, Walk, testing::ValuesIn(body_start_cases), marker_case_name);

// An input without a single word gives no tree to walk: an internal error
// of the library, which the program forestalls for an empty input.
TEST(WalkerFrame, NoTreeIsInternalError)
{
    RunResult r = convert_marker("");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "trovix: standard input: empty input\n");
    r = convert_marker("}{\\rtf1 x}");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("trovix: standard input: does not look like RTF\n"
                          "internal error: null pointer param in ", 0), 0u) << r.err;
}

// The escapes read by the walker itself.
const Case escape_cases[] = {
    {.name = "BackslashAndBraces",
     .rtf = "{\\rtf1 a\\\\b\\{c\\}}",
     .out = marker_doc("(a)\\(b){(c)}")},
    {.name = "BackslashAlias",
     .rtf = "{\\rtf1 a\\\\b}",
     .out = marker_doc("(a)<backslash>(b)"),
     .extra_conf = "92\n\t<backslash>\n"},
    // Escaped braces are text: they are written through the personality's
    // aliases, so that they cannot open or close a group of the output.
    {.name = "BracesUseAliases",
     .rtf = "{\\rtf1 \\{x\\}}",
     .out = marker_doc("<open>(x)<close>"),
     .extra_conf = "123\n\t<open>\n125\n\t<close>\n"},
    // The escapes are written as they are, without counting toward a tab.
    {.name = "EscapesNotCountedOnLine",
     .rtf = "{\\rtf1 ab\\\\\\{\\}\\tab}",
     .out = marker_doc("(ab)\\{}" + repeat("[forced_space]", 6) + "\n")},
};
INSTANTIATE_TEST_SUITE_P(Escapes, Walk, testing::ValuesIn(escape_cases), marker_case_name);

// Alignment words read by the walker, and the group's own alignment.
const Case alignment_cases[] = {
    {.name = "OuterAlignmentOpensBeforeNestedGroup",
     .rtf = "{\\rtf1 \\qc{\\b x}y}",
     .out = marker_doc("[center_begin][bold_begin](x)[bold_end](y)[center_end]")},
    // The nested group starts left aligned: its \pard closes no centering.
    {.name = "NestedGroupStartsLeftAligned",
     .rtf = "{\\rtf1 \\qc{x\\pard y}z}",
     .out = marker_doc("[center_begin](x)(y)(z)[center_end]")},
    {.name = "NestedGroupOwnAlignment",
     .rtf = "{\\rtf1 \\qr{\\qc x}y}",
     .out = marker_doc("[align_right_begin][center_begin](x)[center_end](y)[align_right_end]")},
    {.name = "AlignmentWithParameterIsNotAlignment",
     .rtf = "{\\rtf1 \\qc1 x}",
     .out = marker_doc("(x)")},
    {.name = "LastAlignmentWordWins",
     .rtf = "{\\rtf1 \\qc\\qj\\ql x}",
     .out = marker_doc("(x)")},
};
INSTANTIATE_TEST_SUITE_P(Alignment, Walk, testing::ValuesIn(alignment_cases), marker_case_name);

// What the walker does with a handler's result, and the end of a group:
// attributes closed, alignment ended, frame dropped, pending bytes written.
const Case handler_cases[] = {
    {.name = "Result1EndsGroupAfterClosing",
     .rtf = "{\\rtf1 {\\qc\\b x\\*\\foo y}z}",
     .out = marker_doc("[bold_begin][center_begin](x)[bold_end][center_end](z)")},
    {.name = "Result1InDocumentGroup",
     .rtf = "{\\rtf1 a\\header b{\\b c}}",
     .out = marker_doc("(a)")},
    {.name = "Result2SkipsTextWord",
     .rtf = "{\\rtf1 \\u233 x y}",
     .out = marker_doc("[U+233]( )(y)")},
    // A group is never part of a \\u character's fallback.
    {.name = "UnicodeFallbackEndsAtGroup",
     .rtf = "{\\rtf1 \\u233{\\b x}y}",
     .out = marker_doc("[U+233][bold_begin](x)[bold_end](y)")},
    {.name = "Result2SkipsEscape",
     .rtf = "{\\rtf1 \\u233\\'e9 y}",
     .out = marker_doc("[U+233]( )(y)")},
    {.name = "Result2SkipsControlWord",
     .rtf = "{\\rtf1 \\u233\\b y}",
     .out = marker_doc("[U+233](y)")},
    {.name = "Result2AsLastWordEndsGroup",
     .rtf = "{\\rtf1 {\\u233}x}",
     .out = marker_doc("[U+233](x)")},
    // Bytes pending at the end of a group are its text: they are written
    // before its attributes and its alignment close.
    {.name = "PendingByteBeforeAttributesClose",
     .rtf = "{\\rtf1 \\b caf\\'e9}",
     .out = marker_doc("[bold_begin](caf)[U+233][bold_end]")},
    {.name = "EndOfGroupOrder",
     .rtf = "{\\rtf1 {\\qc\\b x\\'e9}y}",
     .out = marker_doc("[bold_begin][center_begin](x)[U+233][bold_end][center_end](y)")},
    // A group word does not flush: the byte waits for the nested group's
    // first word, after the table that the group start closes.
    {.name = "NestedGroupDoesNotFlushBeforeEntering",
     .rtf = "{\\rtf1 \\intbl\\pard\\'e9{x}}",
     .out = marker_doc("[table_begin][table_row_begin][table_cell_begin][table_cell_end][table_row_end]"
                "[table_end][U+233](x)")},
    // The inner byte is converted with the group's font encoding (CP1251),
    // the outer one with the document's again.
    {.name = "EncodingRestoredAtGroupEnd",
     .rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 A;}{\\f1\\fcharset204 C;}}{\\f1 \\'e9}\\'e9}",
     .out = marker_head +
            "[fonttable_begin][fonttable_fontnr 0][fonttable_fontname A]"
            "[fonttable_fontnr 1][fonttable_fontname C][fonttable_end]"
            "[!font table contains 2 fonts total!]" +
            marker_body + "[font_begin 1][U+1081][font_end][U+233]" + marker_tail},
};
INSTANTIATE_TEST_SUITE_P(Handlers, Walk, testing::ValuesIn(handler_cases), marker_case_name);

// The document group's chain has depth 2; n more nested groups put the
// innermost chain at depth n + 2.  The simplifying pass before the walk
// leaves a chain deeper than 1000 alone with the same warning, so a skipped
// group is reported once by it and once by the walker.
std::string nested(int n, const std::string &inner)
{
    return repeat("{", n) + inner + repeat("}", n);
}

const Case depth_cases[] = {
    {.name = "Depth1000StillWalked",
     .rtf = "{\\rtf1 a" + nested(998, "b") + "c}",
     .out = marker_doc("(a)(b)(c)")},
    {.name = "Depth1001Skipped",
     .rtf = "{\\rtf1 a" + nested(999, "b") + "c}",
     .out = marker_doc("(a)(c)"),
     .err = depth_warning + depth_warning},
    {.name = "WordsAfterSkippedGroupWalked",
     .rtf = "{\\rtf1 a" + nested(998, "x{\\b y}z") + "c}",
     .out = marker_doc("(a)(x)(z)(c)"),
     .err = depth_warning + depth_warning},
    {.name = "SkippedGroupStillStartsParagraph",
     .rtf = "{\\rtf1 " + nested(998, "\\qc{y}z") + "}",
     .out = marker_doc("[center_begin](z)[center_end]"),
     .err = depth_warning + depth_warning},
};
INSTANTIATE_TEST_SUITE_P(Depth, Walk, testing::ValuesIn(depth_cases), marker_case_name);

// A million small groups go through in a few seconds (each group costs a
// frame push and drop and nothing more).
TEST(WalkerPerformance, MillionSmallGroups)
{
    const int groups = 1000000;
    std::string rtf = "{\\rtf1 " + repeat("{\\b x}", groups) + "}";
    auto start = std::chrono::steady_clock::now();
    RunResult r = convert_marker(rtf);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out == marker_doc(repeat("[bold_begin](x)[bold_end]", groups)))
        << "output of " << r.out.size() << " bytes differs";
    // A sanitizer build that releases the words in tiny chunks does many
    // more, checked allocations.
    EXPECT_LT(seconds, build::address_sanitized && build::small_chunks ? 30.0 : 10.0);
    RecordProperty("seconds", std::to_string(seconds));
    printf("%d groups converted in %.2f s\n", groups, seconds);
}

}  // namespace
