// Paragraph alignment, tables, special characters, breaks and tabs, and
// the color table.  Each case compares the whole output and standard error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "marker_case.h"
#include "trovix/trovix.h"

namespace {




// Builds what one \tab is expected to write: n forced-space tags, then one newline. The argument
// is 8 minus the column modulo 8, so it runs from 1 to 8 and is never 0: a tab already at a
// multiple of eight pads a full eight. In TabCountsSpacesAndWords, "a b" is 3 characters, giving
// fill(5) and column 8; "ninechars" adds 9 to reach 17, giving fill(7).
std::string fill(int n)
{
    // The newline belongs to the tab and not to the forced-space tag, so it comes once after the
    // whole run. TabWithoutForcedSpace expects it even when no such tag is defined: "(a)\n(b)".
    return repeat("[forced_space]", n) + "\n";
}

// A personality of its own with a visible forced space and none of the
// special-character or break tags.
const std::string plain_conf =
    "word_begin\n\t(\nword_end\n\t)\ncomment_begin\n\t[!\ncomment_end\n\t!]\nforced_space\n\t_\n";

using Case = MarkerCase;




// The fixture holds no state, because each case carries its own input and expectations. Its name
// ties the test body below to the four instantiations, so all of them must name this class. The
// prefix given there (Alignment, Tables, Characters, ColorTable) keeps the suites apart in test
// names and filters. Googletest requires the generated case names to be unique within a suite and
// to hold only letters, digits and underscores.
class Paragraphs : public testing::TestWithParam<Case> {};

// This one body runs once for each row of the case lists, so a new case needs a new row and no new
// test. Rows name their fields with designated initializers, which C++ accepts only in the order
// the struct declares them: .err, for example, has to come before .args and .extra_conf. Fields a
// row leaves out keep their defaults.
TEST_P(Paragraphs, WholeOutput)
{
    check_marker_case(GetParam());
}


// Passed as .args where the expected output includes the program's debug comments. Pairs of cases
// with the same input show the difference: a \row outside a table writes nothing by default, but
// "[!end of table row!]" with this option. Objects in one file are initialized in the order they
// are defined, so this has to stay above the case arrays that read it.
const std::vector<std::string> debug = {"--debug"};

// Alignment: the begin tag at the paragraph's first text or nested group,
// the end tag at the next \pard or at the group's end.
const Case alignment_cases[] = {
    {.name = "CenteredParagraphEndsAtPard",
     .rtf = "{\\rtf1 \\pard\\qc text\\par\\pard x}",
     .out = marker_doc("[center_begin](text)[line_break][center_end](x)")},
    {.name = "PardEndsAlignmentWithoutBegin",
     .rtf = "{\\rtf1 \\qc\\pard x}",
     .out = marker_head + "[center_end]" + marker_body + "(x)" + marker_tail},
    {.name = "JustifiedGroup",
     .rtf = "{\\rtf1 {\\qj text}}",
     .out = marker_doc("[justify_begin](text)[justify_end]")},
    {.name = "RightAlignedBeforeFirstGroup",
     .rtf = "{\\rtf1 \\qr{\\fonttbl{\\f0 Arial;}}x}",
     .out = marker_doc("[align_right_begin][fonttable_begin][fonttable_fontnr 0]"
                "[fonttable_fontname Arial][fonttable_end][!font table contains 1 fonts total!]"
                "(x)[align_right_end]")},
    {.name = "ParDoesNotEndAlignment",
     .rtf = "{\\rtf1 \\qc a\\par b}",
     .out = marker_doc("[center_begin](a)[line_break](b)[center_end]")},
    {.name = "PardClosesAttributesFirst",
     .rtf = "{\\rtf1 \\b\\qc a\\pard b}",
     .out = marker_doc("[bold_begin][center_begin](a)[bold_end][center_end](b)")},
    {.name = "NextParagraphOwnAlignment",
     .rtf = "{\\rtf1 \\qr a\\pard\\qj b}",
     .out = marker_doc("[align_right_begin](a)[align_right_end][justify_begin](b)[justify_end]")},
    // Once the paragraph has begun, a new alignment only changes its end tag.
    {.name = "AlignmentChangedInsideParagraph",
     .rtf = "{\\rtf1 a\\qc b}",
     .out = marker_doc("(a)(b)[center_end]")},
    {.name = "LeftAlignmentWritesNothing",
     .rtf = "{\\rtf1 \\qc\\ql a\\pard b}",
     .out = marker_doc("(a)(b)")},
};
// The alignment word only records a state, and the begin tag waits for content. In
// NextParagraphOwnAlignment, \qr is written at "a", \pard then writes align_right_end, and \qj is
// written at "b". LeftAlignmentWritesNothing has \ql replace \qc before any text, so neither tag
// appears. In PardEndsAlignmentWithoutBegin the end tag stands between marker_head and
// marker_body, since \pard comes before any content has started the body; marker_doc cannot
// express that, so the row joins the pieces itself.
INSTANTIATE_TEST_SUITE_P(Alignment, Paragraphs, testing::ValuesIn(alignment_cases), marker_case_name);

// The expected output of one row with cells A and B, shared by four table cases whose inputs
// differ. DocumentEndsInsideTable reaches it without a second \cell or a \row: the end of the
// document supplies the last cell, row and table end tags. Any change here alters all four
// expectations. It has to be defined before table_cases, which reads it during initialization.
const std::string one_row_ab =
    "[table_begin][table_row_begin][table_cell_begin](A)[table_cell_end][table_cell_begin](B)"
    "[table_cell_end][table_row_end][table_end]";

// Tables: opened by an announced paragraph, closed lazily at the first
// group start after the last announced paragraph ended, or at the end.
const Case table_cases[] = {
    {.name = "OneRow",
     .rtf = "{\\rtf1 \\intbl A\\cell B\\cell\\row\\pard{x}}",
     .out = marker_doc(one_row_ab + "(x)")},
    {.name = "RowsAsWordProcessorsWriteThem",
     .rtf = "{\\rtf1 \\trowd\\cellx1000\\pard\\intbl A\\cell\\row"
            "\\trowd\\cellx1000\\pard\\intbl B\\cell\\row\\pard{x}}",
     .out = marker_doc("[table_begin][table_row_begin][table_cell_begin](A)[table_cell_end]"
                "[table_row_end][table_row_begin][table_cell_begin](B)[table_cell_end]"
                "[table_row_end][table_end](x)")},
    // An empty first cell opens its row, like the text of a cell would.
    {.name = "EmptyFirstCell",
     .rtf = "{\\rtf1 \\intbl\\cell B\\cell\\row\\pard{x}}",
     .out = marker_doc("[table_begin][table_row_begin][table_cell_begin][table_cell_end]"
                "[table_cell_begin](B)[table_cell_end][table_row_end][table_end](x)")},
    {.name = "AnnouncedParagraphWithoutText",
     .rtf = "{\\rtf1 \\intbl\\pard{x}}",
     .out = marker_doc("[table_begin][table_cell_end][table_row_end][table_end](x)")},
    {.name = "CellOutsideTable",
     .rtf = "{\\rtf1 a\\cell b}",
     .out = marker_doc("(a)[table_cell_begin][table_cell_end](b)")},
    {.name = "RowOutsideTable",
     .rtf = "{\\rtf1 a\\row b}",
     .out = marker_doc("(a)(b)")},
    {.name = "RowOutsideTableInDebugMode",
     .rtf = "{\\rtf1 a\\row b}",
     .out = marker_doc("(a)[!end of table row!](b)"),
     .args = debug},
    {.name = "TwoAnnouncementsNeedTwoPards",
     .rtf = "{\\rtf1 \\intbl\\intbl A\\cell\\pard{B}\\cell\\row\\pard{x}}",
     .out = marker_doc(one_row_ab + "(x)")},
    {.name = "OneAnnouncementClosesAtNextGroup",
     .rtf = "{\\rtf1 \\intbl A\\cell\\pard{B}}",
     .out = marker_doc("[table_begin][table_row_begin][table_cell_begin](A)[table_cell_end]"
                "[table_row_end][table_end](B)")},
    {.name = "DocumentEndsInsideTable",
     .rtf = "{\\rtf1 \\intbl A\\cell B}",
     .out = marker_doc(one_row_ab)},
    {.name = "DocumentEndsInsideOpenCell",
     .rtf = "{\\rtf1 \\intbl \\b A}",
     .out = marker_doc("[table_begin][table_row_begin][table_cell_begin][bold_begin](A)[bold_end]"
                "[table_cell_end][table_row_end][table_end]")},
    {.name = "TextAfterLastPardStillInTable",
     .rtf = "{\\rtf1 \\intbl A\\cell\\row\\pard B{x}}",
     .out = marker_doc("[table_begin][table_row_begin][table_cell_begin](A)[table_cell_end]"
                "[table_row_end][table_row_begin][table_cell_begin](B)[table_cell_end]"
                "[table_row_end][table_end](x)")},
    {.name = "RowDoesNotCloseCell",
     .rtf = "{\\rtf1 \\intbl A\\row B\\cell\\pard{x}}",
     .out = marker_doc("[table_begin][table_row_begin][table_cell_begin](A)[table_row_end]"
                "[table_row_begin][table_cell_begin](B)[table_cell_end][table_row_end]"
                "[table_end](x)")},
    {.name = "AttributesClosedAtCellEnd",
     .rtf = "{\\rtf1 \\intbl\\b A\\cell B\\cell\\row\\pard{x}}",
     .out = marker_doc("[table_begin][table_row_begin][table_cell_begin][bold_begin](A)[bold_end]"
                "[table_cell_end][table_cell_begin](B)[table_cell_end][table_row_end]"
                "[table_end](x)")},
    {.name = "AttributeOpensRowAndCell",
     .rtf = "{\\rtf1 \\intbl\\cell\\b B\\cell}",
     .out = marker_doc("[table_begin][table_row_begin][table_cell_begin][table_cell_end]"
                "[table_cell_begin][bold_begin](B)[bold_end][table_cell_end][table_row_end]"
                "[table_end]")},
    // The table's frame lies above the frame of the group holding \intbl;
    // that group's end drops it, and its own frame, still holding bold,
    // serves the enclosing group: the next cell writes bold again.
    {.name = "ExtraFrameReexpressedInNextCell",
     .rtf = "{\\rtf1 {\\b\\intbl A\\cell}B\\cell\\row\\pard}",
     .out = marker_doc("[bold_begin][table_begin][table_row_begin][table_cell_begin](A)[table_cell_end]"
                "[table_cell_begin][bold_begin](B)[bold_end][table_cell_end][table_row_end]"
                "[table_end]")},
    {.name = "CellReopensOldAttributesBeforeNewOne",
     .rtf = "{\\rtf1 {\\b\\intbl A\\cell}\\i B\\cell\\row\\pard}",
     .out = marker_doc("[bold_begin][table_begin][table_row_begin][table_cell_begin](A)[table_cell_end]"
                "[table_cell_begin][bold_begin][italic_begin](B)[italic_end][bold_end]"
                "[table_cell_end][table_row_end][table_end]")},
    {.name = "ExtraFrameClosesOneGroupLater",
     .rtf = "{\\rtf1 {\\i x{\\b\\intbl A\\cell\\row\\pard}y}z}",
     .out = marker_doc("[italic_begin](x)[bold_begin][table_begin][table_row_begin][table_cell_begin](A)"
                "[table_cell_end][table_row_end][table_row_begin][table_cell_begin][bold_begin]"
                "(y)[bold_end](z)[italic_end][table_cell_end][table_row_end][table_end]")},
    // Bold lives in the frame below the table's: cells neither close nor
    // write it, and the document group's end drops the table's frame in
    // place of its own, so bold closes only at the end of the walk.
    {.name = "AttributesBeforeTableStayOpen",
     .rtf = "{\\rtf1 \\b x\\intbl A\\cell B\\cell\\row\\pard{y}}",
     .out = marker_doc("[bold_begin](x)" + one_row_ab + "(y)[bold_end]")},
};
// Each \intbl announces one paragraph and each \pard ends one. In TwoAnnouncementsNeedTwoPards the
// first \pard leaves one announcement open, so {B} is still a cell; the second leaves none, and
// {x} closes the table. With a single \intbl, {B} already closes it. Most inputs end in {x} and
// not in plain x because only a group start triggers the close: in TextAfterLastPardStillInTable
// the plain B after the last \pard opens another row. An attribute opens a cell just as text does,
// so bold_begin in AttributeOpensRowAndCell falls inside the new cell.
INSTANTIATE_TEST_SUITE_P(Tables, Paragraphs, testing::ValuesIn(table_cases), marker_case_name);

// Special characters, breaks and \tab, which pads with forced spaces to
// the next multiple of eight characters counted on the line.
const Case character_cases[] = {
    {.name = "SpecialCharacters",
     .rtf = "{\\rtf1 \\lquote\\rquote\\ldblquote\\rdblquote\\emdash\\endash\\bullet\\~}",
     .out = marker_doc("[chars.left_quote][chars.right_quote][chars.left_dbl_quote]"
                "[chars.right_dbl_quote][chars.emdash][chars.endash][chars.bullet]"
                "[chars.nonbreaking_space]")},
    {.name = "HyphensWriteNothing",
     .rtf = "{\\rtf1 a\\_\\-b}",
     .out = marker_doc("(a)(b)")},
    {.name = "HyphensShowDescriptions",
     .rtf = "{\\rtf1 a\\_\\-b}",
     .out = marker_doc("(a)[!nonbreaking hyphen!][!optional hyphen!](b)"),
     .args = debug},
    {.name = "ParAndLineBreakLines",
     .rtf = "{\\rtf1 a\\par b\\line c}",
     .out = marker_doc("(a)[line_break](b)[line_break](c)")},
    {.name = "Page",
     .rtf = "{\\rtf1 a\\page b}",
     .out = marker_doc("(a)[page_break](b)")},
    {.name = "SectWritesParagraphBegin",
     .rtf = "{\\rtf1 a\\sect b}",
     .out = marker_doc("(a)[paragraph_begin](b)")},
    {.name = "TabAfterThreeCharacters",
     .rtf = "{\\rtf1 abc\\tab\\tab x}",
     .out = marker_doc("(abc)" + fill(5) + fill(8) + "(x)")},
    {.name = "TabAfterEightCharacters",
     .rtf = "{\\rtf1 abcdefgh\\tab}",
     .out = marker_doc("(abcdefgh)" + fill(8))},
    {.name = "TabCountsSpacesAndWords",
     .rtf = "{\\rtf1 a b\\tab ninechars\\tab}",
     .out = marker_doc("(a)( )(b)" + fill(5) + "(ninechars)" + fill(7))},
    {.name = "TabCountsSpecialCharacters",
     .rtf = "{\\rtf1 \\ldblquote x\\rdblquote\\tab}",
     .out = marker_doc("[chars.left_dbl_quote](x)[chars.right_dbl_quote]" + fill(5))},
    {.name = "TabAfterBreaks",
     .rtf = "{\\rtf1 abc\\par\\tab x\\line\\tab y\\page\\tab}",
     .out = marker_doc("(abc)[line_break]" + fill(8) + "(x)[line_break]" + fill(8) + "(y)[page_break]" +
                fill(8))},
    // Escaped bytes and \u characters are not counted.
    {.name = "TabIgnoresEscapedAndUnicode",
     .rtf = "{\\rtf1 \\'e9\\'e9\\u233?\\tab}",
     .out = marker_doc("[U+233][U+233][U+233]" + fill(8))},
    {.name = "TabCountsTextBytesNotCharacters",
     .rtf = "{\\rtf1 ab\xe9\\tab}",
     .out = marker_doc("(ab[U+233])" + fill(5))},
    // Without the tags nothing is written and nothing counted.
    {.name = "UndefinedBreakKeepsCount",
     .rtf = "{\\rtf1 abc\\par\\tab}",
     .out = marker_banner + "(abc)_____\n",
     .only_conf = plain_conf},
    {.name = "UndefinedSpecialNotCounted",
     .rtf = "{\\rtf1 a\\ldblquote\\bullet\\tab}",
     .out = marker_banner + "(a)_______\n",
     .only_conf = plain_conf},
    {.name = "TabWithoutForcedSpace",
     .rtf = "{\\rtf1 a\\tab b}",
     .out = marker_banner + "(a)\n(b)",
     .only_conf = "word_begin\n\t(\nword_end\n\t)\ncomment_begin\n\t[!\ncomment_end\n\t!]\n"},
    // A tag that asks for an argument still counts as written.
    {.name = "MismatchedBreakStillResets",
     .rtf = "{\\rtf1 abc\\par\\tab}",
     .out = marker_doc("(abc)<br >" + fill(8)),
     .err = "Tag name \"line_break\" do not take so many arguments",
     .extra_conf = "line_break\n\t<br %>\n"},
    {.name = "MismatchedSpecialStillCounts",
     .rtf = "{\\rtf1 \\bullet\\tab}",
     .out = marker_doc("<*>" + fill(7)),
     .err = "Tag name \"chars.bullet\" do not take so many arguments",
     .extra_conf = "chars.bullet\n\t<*%>\n"},
};
// The size of the padding shows what was counted. In UndefinedBreakKeepsCount, \par has no tag, so
// the column stays 3 and five spaces follow; a reset would give eight. In
// MismatchedBreakStillResets the tag is written as "<br >", the column returns to 0 and eight
// follow. A raw \xe9 byte in text counts as one, so "ab\xe9" pads by 5, while the escaped forms
// count as nothing and pad by 8. When editing such literals, note that a C++ hex escape takes in
// every hex digit after it, so a letter like b right behind \xe9 would become part of the escape.
INSTANTIATE_TEST_SUITE_P(Characters, Paragraphs, testing::ValuesIn(character_cases), marker_case_name);

// Expected once for each \cfN whose N is not below the number of stored entries. With one entry,
// \cf1 is already out of range. The message includes its newline because standard error is
// compared whole. A rejected change writes no tag, so text after it stays in the colour that was
// open before.
const std::string fg_warning = "Warning: font color change attempted is invalid\n";

// Builds the debug comments for the entries of a document's first colour table, with each colour
// given as the hex text the comment shows. {"000000", "ff0000"} gives "[!storing color entry 0:
// 000000!][!storing color entry 1: ff0000!]". The caller adds the closing "had N entries" and
// "color table" comments.
std::string colortbl_comments(const std::vector<std::string> &entries)
{
    std::string s;
    // Numbering starts at 0, which fits only the first table. A second table continues the count,
    // so SecondTableAppends spells out its entries 2 and 3 by hand.
    for (size_t i = 0; i < entries.size(); i++)
        s += "[!storing color entry " + std::to_string(i) + ": " + entries[i] + "!]";
    return s;
}

// The color table, read into entries at each ';'.
std::vector<Case> color_table_cases()
{
    // A ';' stores an entry even with no components before it, so the usual leading ';' makes
    // entry 0 black and \cf1 selects the first colour spelled out. WideComponentsShifted expects a
    // value above 255 to be shifted right by 8 bits until it fits: 65535 becomes 255 (ff), 256
    // becomes 1, and 70000 becomes 273 and then 1, hence ff0101. A negative value is not shifted:
    // -1 shows as ffffffff in the comment and is kept as ff. In NestedGroupEndsTable only entries
    // 0 and 1 exist when {\x} ends the table, so \cf2 is rejected.
    std::vector<Case> cases = {
        {.name = "ThreeEntriesInDebugMode",
         .rtf = "{\\rtf1 {\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\\cf1 a}",
         .out = marker_head + colortbl_comments({"000000", "ff0000", "0000ff"}) +
                "[!color table had 3 entries!][!color table!]" + marker_body +
                "[foreground_begin #ff0000](a)[foreground_end]" + marker_tail,
         .args = debug},
        {.name = "NoCommentsOutsideDebugMode",
         .rtf = "{\\rtf1 {\\colortbl;\\red255\\green0\\blue0;}\\cf1 a}",
         .out = marker_doc("[foreground_begin #ff0000](a)[foreground_end]")},
        {.name = "WideComponentsShifted",
         .rtf = "{\\rtf1 {\\colortbl;\\red65535\\green256\\blue70000;}\\cf1 a}",
         .out = marker_head + colortbl_comments({"000000", "ff0101"}) +
                "[!color table had 2 entries!][!color table!]" + marker_body +
                "[foreground_begin #ff0101](a)[foreground_end]" + marker_tail,
         .args = debug},
        {.name = "MissingComponentsAreZero",
         .rtf = "{\\rtf1 {\\colortbl\\red128;\\green9;}\\cf0 a\\cf1 b}",
         .out = marker_doc("[foreground_begin #800000](a)[foreground_begin #000900](b)[foreground_end]"
                    "[foreground_end]")},
        {.name = "ComponentsWithoutSemicolonDropped",
         .rtf = "{\\rtf1 {\\colortbl;\\red1\\green2}\\cf1 a}",
         .out = marker_head + colortbl_comments({"000000"}) +
                "[!color table had 1 entries!][!color table!]" + marker_body + "(a)" + marker_tail,
         .err = fg_warning,
         .args = debug},
        {.name = "EmptyTable",
         .rtf = "{\\rtf1 {\\colortbl}a}",
         .out = marker_head + "[!color table!]" + marker_body + "(a)" + marker_tail,
         .args = debug},
        {.name = "SecondTableAppends",
         .rtf = "{\\rtf1 {\\colortbl;\\red1;}{\\colortbl;\\red2;}\\cf3 a}",
         .out = marker_head + colortbl_comments({"000000", "010000"}) +
                "[!color table had 2 entries!][!color table!]"
                "[!storing color entry 2: 000000!][!storing color entry 3: 020000!]"
                "[!color table had 4 entries!][!color table!]" +
                marker_body + "[foreground_begin #020000](a)[foreground_end]" + marker_tail,
         .args = debug},
        {.name = "NestedGroupEndsTable",
         .rtf = "{\\rtf1 {\\colortbl;\\red1;{\\x}\\red2;}\\cf2 a}",
         .out = marker_doc("(a)"),
         .err = fg_warning},
        {.name = "OtherWordsIgnored",
         .rtf = "{\\rtf1 {\\colortbl;\\ctint128\\cshade50\\red3\\green4\\blue5 x ;}\\cf1 a}",
         .out = marker_doc("[foreground_begin #030405](a)[foreground_end]")},
        // The debug comment shows the components as read; the entry keeps
        // their low 8 bits.
        {.name = "NegativeComponent",
         .rtf = "{\\rtf1 {\\colortbl\\red-1;}\\cf0 a}",
         .out = marker_head + "[!storing color entry 0: ffffffff0000!][!color table had 1 entries!]"
                       "[!color table!]" +
                marker_body + "[foreground_begin #ff0000](a)[foreground_end]" + marker_tail,
         .args = debug},
    };
    // At most 1024 entries: the words after the 1024th are ignored.
    cases.push_back({.name = "At1024Entries",
                     .rtf = "{\\rtf1 {\\colortbl" + repeat(";", 1024) + "\\red9;}\\cf1023 a\\cf1024 b}",
                     .out = marker_doc("[foreground_begin #000000](a)(b)[foreground_end]"),
                     .err = fg_warning});
    return cases;
}
// ValuesIn copies the cases, so the vector returned by the call need not outlive this line.
// At1024Entries tests both sides of the limit: 1024 semicolons fill entries 0 to 1023, and the
// following \red9; is dropped. \cf1023 therefore gives black, while \cf1024 gives the single
// warning and leaves "b" in the same black span as "a".
INSTANTIATE_TEST_SUITE_P(ColorTable, Paragraphs, testing::ValuesIn(color_table_cases()), marker_case_name);

}  // namespace
