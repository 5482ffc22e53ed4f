// The block layer: paragraphs, headings, lists and tables.  The case tables
// convert with the marker personality plus block tags that show their
// arguments; the fixture table converts the documents of data/structure
// (written by LibreOffice, or cut from Word, WordPad and TextEdit
// documents of the corpus) with the shipped personalities.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "marker_case.h"
#include "structure_fixture.h"

namespace {

using Case = MarkerCase;

// Every block tag, each writing its name and its arguments.
const std::string blocks_conf =
    "para_begin\n\t[p%1]\npara_end\n\t[/p]\npara_properties\n\t{%1}\n"
    "para_align_center\n\t center\npara_align_right\n\t right\npara_align_justify\n\t justify\n"
    "para_indent_left\n\t li=%1pt\npara_indent_right\n\t ri=%2\npara_indent_first\n\t fi=%2\n"
    "para_space_before\n\t sb=%2\npara_space_after\n\t sa=%2\nempty_paragraph\n\t[empty]\n"
    "heading_begin\n\t[h%1%2]\nheading_end\n\t[/h%1]\n"
    "bullet_list_begin\n\t[ul %2]\nbullet_list_end\n\t[/ul]\n"
    "number_list_begin\n\t[ol %1 %3]\nnumber_list_end\n\t[/ol]\n"
    "bullet_item_begin\n\t[li %2%4]\nbullet_item_end\n\t[/li]\n"
    "number_item_begin\n\t[li %2%4]\nnumber_item_end\n\t[/li]\nitem_label\n\t[label %1]\n"
    "table_begin\n\t[table%1]\ntable_column\n\t %3\ntable_end\n\t[/table]\n"
    "table_row_begin\n\t[tr]\ntable_row_end\n\t[/tr]\n"
    "table_cell_begin\n\t[td%1]\ntable_cell_end\n\t[/td]\n"
    "table_header_cell_begin\n\t[th%1]\ntable_header_cell_end\n\t[/th]\n"
    "cell_span_columns\n\t cols=%1\ncell_span_rows\n\t rows=%1\n";

// A format that writes a cell on one line (as Markdown and text do).
const std::string joined_conf =
    "para_end\n\t/\nblock_separator\n\t~\ntable_begin\n\t[table]\ntable_end\n\t[/table]\n"
    "table_row_begin\n\t|\ntable_row_end\n\t\\n\ntable_cell_end\n\t|\n"
    "table_covered_cell\n\t^|\ntable_spanned_column\n\t+|\n"
    "table_delimiter_begin\n\t|\ntable_delimiter_cell\n\t-|\ntable_delimiter_end\n\t\\n\n"
    "cell_paragraph_separator\n\t<br>\ncell_line_break\n\t<lb>\n";

Case block(std::string name, std::string rtf, std::string inner)
{
    return {.name = std::move(name), .rtf = std::move(rtf), .out = marker_doc(inner),
            .extra_conf = blocks_conf};
}

std::string times(const std::string &s, int n)
{
    std::string all;
    for (int i = 0; i < n; i++)
        all += s;
    return all;
}

class Blocks : public testing::TestWithParam<Case> {};

TEST_P(Blocks, WholeOutput)
{
    check_marker_case(GetParam());
}

const Case paragraph_cases[] = {
    // Properties come before the text; a group's \par leaves them standing.
    block("PropertiesInTwipsAndPoints",
          "{\\rtf1 \\pard\\plain \\ql \\li1134\\ri567\\fi-283\\sb240\\sa120 Indented {\\b bold\\par still} "
          "bold\\par\\pard\\qc\\par\\pard last}",
          "[p{ li=56.7pt ri=567 fi=-283 sb=240 sa=120}](Indented)( )[bold_begin](bold)[bold_end][/p]"
          "[p{ li=56.7pt ri=567 fi=-283 sb=240 sa=120}][bold_begin](still)[bold_end]( )(bold)[/p]"
          "[empty][p](last)[/p]"),
    // Formatting open at a paragraph's end closes in it and opens again.
    block("AttributesReopenInNextBlock", "{\\rtf1 {\\i a\\par b}\\par}",
          "[p][italic_begin](a)[italic_end][/p][p][italic_begin](b)[italic_end][/p]"),
    block("PlainEndsAttributesAtBlock", "{\\rtf1 \\b a\\par\\plain b\\par}",
          "[p][bold_begin](a)[bold_end][/p][p](b)[/p]"),
    // An attribute open twice shows once in the blocks after the first (a
    // writer that sets the font or size anew in each paragraph piles up
    // thousands); closing the later one shows the earlier one again, in
    // its place among the others.
    block("HiddenAttributesNotReopened",
          "{\\rtf1 \\fs20 a\\fs24\\b b\\b c\\par d\\par}",
          "[p][fontsize10_begin](a)[fontsize12_begin][bold_begin](b)[bold_begin](c)[bold_end][bold_end]"
          "[fontsize12_end][fontsize10_end][/p]"
          "[p][fontsize12_begin][bold_begin](d)[bold_end][fontsize12_end][/p]"),
    block("HiddenAttributeShownAgain", "{\\rtf1 \\b a\\i b\\b c\\par d\\b0 e\\b0 f\\par}",
          "[p][bold_begin](a)[italic_begin](b)[bold_begin](c)[bold_end][italic_end][bold_end][/p]"
          "[p][italic_begin][bold_begin](d)[bold_end][italic_end][bold_begin][italic_begin](e)[italic_end]"
          "[bold_end][italic_begin](f)[italic_end][/p]"),
    // The same in a frame of more entries than kinds, whose blocks find
    // what they write from the kinds.
    block("HiddenAttributeShownAgainInALargeFrame",
          "{\\rtf1 \\b a" + times("\\i", 40) + " \\b b\\par c\\b0 d\\par}",
          "[p][bold_begin](a)" + times("[italic_begin]", 40) + "[bold_begin](b)[bold_end]" +
              times("[italic_end]", 40) +
              "[bold_end][/p][p][italic_begin][bold_begin](c)[bold_end][italic_end]"
              "[bold_begin][italic_begin](d)[italic_end][bold_end][/p]"),
    // Past 64 entries to write (groups nested deep, each with its
    // formatting), a block writes the topmost entry of each kind alone, and
    // one below shows again before the text after its group.
    block("DeepFramesWriteTopmostOfEachKind",
          "{\\rtf1 \\i a" + times("{\\b ", 70) + "b\\par c" + times("}", 70) + " d\\par}",
          "[p][italic_begin](a)" + times("[bold_begin]", 70) + "(b)" + times("[bold_end]", 70) +
              "[italic_end][/p][p][italic_begin][bold_begin](c)[bold_end]( )(d)[italic_end][/p]"),
    block("DeepFrameShownAgainBeforeText",
          "{\\rtf1 " + times("{\\b ", 70) + "a\\par b} c" + times("}", 69) + "\\par}",
          "[p][bold_begin](a)[bold_end][/p][p][bold_begin](b)[bold_end][bold_begin]( )(c)[bold_end][/p]"),
    block("LineInsidePageAndSectionBetween", "{\\rtf1 a\\line b\\page c\\sect d}",
          "[p](a)[line_break](b)[/p][page_break][p](c)[/p][p](d)[/p]"),
    block("AlignmentAtTheFirstText", "{\\rtf1 \\pard\\qc {\\b centred} text\\par}",
          "[p{ center}][bold_begin](centred)[bold_end]( )(text)[/p]"),
};
INSTANTIATE_TEST_SUITE_P(Paragraphs, Blocks, testing::ValuesIn(paragraph_cases), marker_case_name);

const Case heading_cases[] = {
    // By name in any case; a localised name counts with its outline level;
    // a paragraph's own level marks it; level 9 is body text in Word.
    block("ByStyleNameOrOutlineLevel",
          "{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1\\outlinelevel0 heading 1;}{\\s2 HEADING 2;}"
          "{\\s3\\outlinelevel2 \\'dcberschrift 3;}{\\s4 \\'dcberschrift 4;}}"
          "\\pard\\plain\\s1 One\\par\\pard\\plain\\s2 Two\\par\\pard\\plain\\s3 Three\\par"
          "\\pard\\plain\\s4 Four\\par\\pard\\outlinelevel1 Own\\par\\pard\\outlinelevel9 Body}",
          "[h1](One)[/h1][h2](Two)[/h2][h3](Three)[/h3][p](Four)[/p][h2](Own)[/h2][p](Body)[/p]"),
    // StarOffice's outline level, a destination before the style's name.
    block("StarOfficeOutlineLevel",
          "{\\rtf1{\\stylesheet{\\s1 Normal;}{\\s2\\b{\\*\\soutlvl1} heading 2;}{\\s3{\\*\\soutlvl0} Titel;}}"
          "\\pard\\plain\\s2 Two\\par\\pard\\plain\\s3 One\\par}",
          "[h2](Two)[/h2][h1](One)[/h1]"),
    block("EmptyHeadingIsEmptyParagraph",
          "{\\rtf1{\\stylesheet{\\s1 heading 1;}}\\pard\\s1\\b {\\insrsid1 \n\\par }{x\\par}}",
          "[empty][h1][bold_begin](x)[bold_end][/h1]"),
};
INSTANTIATE_TEST_SUITE_P(Headings, Blocks, testing::ValuesIn(heading_cases), marker_case_name);

// Word 97+ lists: a bullet list with a numbered level inside, and a list
// whose override starts it at 5.
const std::string word_lists =
    "{\\rtf1{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23\\levelstartat1"
    "{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}}{\\listlevel\\levelnfc0\\levelstartat1"
    "{\\leveltext\\'02\\'01.;}{\\levelnumbers\\'01;}}\\listid10}{\\list\\listtemplateid2"
    "{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}\\listid20}}"
    "{\\*\\listoverridetable{\\listoverride\\listid10\\listoverridecount0\\ls1}"
    "{\\listoverride\\listid20\\listoverridecount1{\\lfolevel\\listoverridestartat"
    "{\\listlevel\\levelstartat5}}\\ls2}}"
    "Before\\par{\\listtext\\'95\\tab}\\pard\\ls1\\ilvl0 Apple\\par{\\listtext 1.\\tab}\\pard\\ls1\\ilvl1 "
    "Green\\par{\\listtext 2.\\tab}\\pard\\ls1\\ilvl1 Red\\par{\\listtext\\'95\\tab}\\pard\\ls1 Banana\\par"
    "\\pard After\\par{\\listtext 5.\\tab}\\pard\\ls2 Five\\par{\\listtext 6.\\tab}\\pard\\ls2 Six\\par}";

const Case list_cases[] = {
    block("WordListsNestAndStart", word_lists,
          "[p](Before)[/p][ul 0][li 1][label [U+8226]](Apple)[ol 1 1][li 1][label (1.)](Green)[/li]"
          "[li 2][label (2.)](Red)[/li][/ol][/li][li 2][label [U+8226]](Banana)[/li][/ul][p](After)[/p]"
          "[ol 5 0][li 5][label (5.)](Five)[/li][li 6][label (6.)](Six)[/li][/ol]"),
    // \\ls0 is no list in Word, but OpenOffice defines an override 0.
    block("OverrideZeroWhereDefined",
          "{\\rtf1{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext "
          "\\'02\\'00.;}{\\levelnumbers\\'01;}}\\listid1}}{\\listoverridetable{\\listoverride\\listid1"
          "\\listoverridecount0\\ls0}}\\pard{\\listtext 1.\\tab}\\ilvl0\\ls0 First\\par\\pard{\\listtext 2.\\tab}"
          "\\ilvl0\\ls0 Second\\par}",
          "[ol 1 0][li 1][label (1.)](First)[/li][li 2][label (2.)](Second)[/li][/ol]"),
    block("OverrideZeroUndefined",
          "{\\rtf1{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext "
          "\\'02\\'00.;}{\\levelnumbers\\'01;}}\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1"
          "\\listoverridecount0\\ls1}}\\pard\\ls0 Not a list\\par}",
          "[p](Not)( )(a)( )(list)[/p]"),
    // A level without markers (levelnfc 255) makes no item.
    block("LevelWithoutMarkersIsNoList",
          "{\\rtf1{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc255\\levelstartat1"
          "{\\leveltext\\'00;}{\\levelnumbers;}}\\listid1}}{\\*\\listoverridetable"
          "{\\listoverride\\listid1\\listoverridecount0\\ls1}}\\pard\\ls1 Not an item\\par}",
          "[p](Not)( )(an)( )(item)[/p]"),
    // Word 95 numbering: \pn on each paragraph, \pntext its marker.
    {.name = "OldStyleNumbering",
     .rtf = "{\\rtf1{\\fonttbl{\\f1 Symbol;}}{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0"
            "{\\pntxtb\\'B7}}\\fi-720\\li720 One\\par{\\pntext\\f1\\'B7\\tab}Two\\par\\pard Between\\par"
            "{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta.}}\\fi-360\\li360 First\\par"
            "{\\pntext 2.\\tab}Second\\par}",
     .out = marker_head +
            "[fonttable_begin][fonttable_fontnr 1][fonttable_fontname Symbol][fonttable_end]"
            "[!font table contains 1 fonts total!]" +
            marker_body +
            "[ul 0][li 1{ li=36pt fi=-720}][label [U+8226]](One)[/li][li 2{ li=36pt fi=-720}]"
            "[label [U+8226]](Two)[/li][/ul][p](Between)[/p][ol 1 0][li 1{ li=18pt fi=-360}][label (1.)]"
            "(First)[/li][li 2{ li=18pt fi=-360}][label (2.)](Second)[/li][/ol]" +
            marker_tail,
     .extra_conf = blocks_conf,
     .share = true},
};
INSTANTIATE_TEST_SUITE_P(Lists, Blocks, testing::ValuesIn(list_cases), marker_case_name);

// One row of two cells, and what it gives.
const std::string row = "\\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\cell b\\cell\\row";
const std::string row_out = "[tr][td][p](a)[/p][/td][td][p](b)[/p][/td][/tr]";

const Case table_cases[] = {
    // A cell that covers two columns of the grid spans them; the paragraph
    // after the last row is not in the table.
    block("GridSpanAndParagraphAfter",
          "{\\rtf1 Before\\par\\trowd\\trgaph108\\cellx2000\\cellx4000\\pard\\intbl A\\cell B\\cell\\row"
          "\\trowd\\cellx4000\\pard\\intbl Wide\\cell\\row\\pard After\\par}",
          "[p](Before)[/p][table 2000 2000][tr][td][p](A)[/p][/td][td][p](B)[/p][/td][/tr]"
          "[tr][td cols=2][p](Wide)[/p][/td][/tr][/table][p](After)[/p]"),
    block("MergedCellsAndHeaderRow",
          "{\\rtf1\\trowd\\trhdr\\clmgf\\cellx1000\\clmrg\\cellx2000\\cellx3000\\pard\\intbl H\\cell\\cell "
          "C\\cell\\row\\trowd\\clvmgf\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl Tall\\cell x\\cell "
          "y\\cell\\row\\trowd\\clvmrg\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl\\cell z\\cell w\\cell\\row}",
          "[table 1000 1000 1000][tr][th cols=2][p](H)[/p][/th][th][p](C)[/p][/th][/tr]"
          "[tr][td rows=2][p](Tall)[/p][/td][td][p](x)[/p][/td][td][p](y)[/p][/td][/tr]"
          "[tr][td][p](z)[/p][/td][td][p](w)[/p][/td][/tr][/table]"),
    // Boundaries that go back: each cell takes the next free column (five
    // columns here, none shared), and a vertical merge begun in a row is
    // not continued in the same row.
    block("MergeBegunInTheSameRow",
          "{\\rtf1\\trowd\\cellx2000\\clvmgf\\cellx1000\\clvmrg\\cellx500\\pard\\intbl a\\cell b\\cell "
          "c\\cell\\row\\pard x\\par}",
          "[table 500 500 1000 1872 1872][tr][td cols=3][p](a)[/p][/td][td][p](b)[/p][/td][td][p](c)[/p][/td]"
          "[/tr][/table][p](x)[/p]"),
    // A large frame (see HiddenAttributeShownAgainInALargeFrame) whose group
    // ends the cell.
    block("LargeFrameEndsInACell",
          "{\\rtf1\\trowd\\cellx3000\\pard\\intbl {" + times("\\b", 40) +
              " x\\par y\\cell}\\row\\pard z\\par}",
          "[table 3000][tr][td][p][bold_begin](x)[bold_end][/p][p][bold_begin](y)[bold_end][/p][/td]"
          "[/tr][/table][p](z)[/p]"),
    // Word's nested table: the inner row's properties after its cells, and
    // the fallback text for readers without nesting, which is left out.
    block("NestedTable",
          "{\\rtf1\\trowd\\cellx3000\\cellx6000\\pard\\intbl outer\\par\\pard\\intbl\\itap2 in1\\nestcell "
          "in2\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}{\\nonesttables\\par}"
          "\\pard\\intbl after\\cell B\\cell\\row\\pard Next\\par}",
          "[table 3000 3000][tr][td][p](outer)[/p][table 1000 1000][tr][td][p](in1)[/p][/td]"
          "[td][p](in2)[/p][/td][/tr][/table][p](after)[/p][/td][td][p](B)[/p][/td][/tr][/table]"
          "[p](Next)[/p]"),
    // Formatting whose group spans \cell and \row closes inside the cell.
    block("AttributesAcrossCellAndRow",
          "{\\rtf1\\trowd\\cellx3000\\pard\\intbl {\\b one\\cell}\\row\\pard {\\b two}\\par}",
          "[table 3000][tr][td][p][bold_begin](one)[bold_end][/p][/td][/tr][/table]"
          "[p][bold_begin](two)[bold_end][/p]"),
    // A table of more rows than are held at once is written in parts of
    // 8192 rows, each laid out from its own rows: a cell merged down across
    // the end of a part ends there (the next part's first cell is a cell of
    // its own).
    block("LongTableInParts",
          "{\\rtf1" + times(row, 8190) +
              "\\trowd\\clvmgf\\cellx2000\\cellx4000\\pard\\intbl Tall\\cell b\\cell\\row" +
              times("\\trowd\\clvmrg\\cellx2000\\cellx4000\\pard\\intbl\\cell b\\cell\\row", 2) +
              times(row, 2) + "\\pard After\\par}",
          "[table 2000 2000]" + times(row_out, 8190) +
              "[tr][td rows=2][p](Tall)[/p][/td][td][p](b)[/p][/td][/tr][tr][td][p](b)[/p][/td][/tr]"
              "[/table][table 2000 2000][tr][td][/td][td][p](b)[/p][/td][/tr]" +
              times(row_out, 2) + "[/table][p](After)[/p]"),
    {.name = "JoinedCellsFlattenNesting",
     .rtf = "{\\rtf1\\trowd\\cellx3000\\cellx6000\\pard\\intbl outer\\par\\pard\\intbl\\itap2 in1\\nestcell "
            "in2\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}{\\nonesttables\\par}"
            "\\pard\\intbl after\\line more\\cell B\\cell\\row\\pard Next\\par}",
     .out = marker_doc("[table]|[table_cell_begin](outer)<br>(in1)<br>(in2)<br>(after)<lb>(more)|"
                       "[table_cell_begin](B)|\n|-|-|\n[/table]~(Next)/"),
     .extra_conf = joined_conf},
    {.name = "JoinedCellsKeepColumns",
     .rtf = "{\\rtf1\\trowd\\clmgf\\cellx1000\\clmrg\\cellx2000\\cellx3000\\pard\\intbl wide\\cell\\cell "
            "C\\cell\\row\\trowd\\clvmgf\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl Tall\\cell x\\cell "
            "y\\cell\\row\\trowd\\clvmrg\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl\\cell z\\cell w\\cell\\row}",
     .out = marker_doc("[table]|[table_cell_begin](wide)|+|[table_cell_begin](C)|\n|-|-|-|\n"
                       "|[table_cell_begin](Tall)|[table_cell_begin](x)|[table_cell_begin](y)|\n"
                       "|^|[table_cell_begin](z)|[table_cell_begin](w)|\n[/table]"),
     .extra_conf = joined_conf},
};
INSTANTIATE_TEST_SUITE_P(Tables, Blocks, testing::ValuesIn(table_cases), marker_case_name);

// A cell's output past a megabyte (a page laid out in one cell) is put
// aside in a temporary file and written back in its place; a covered
// cell's, which is not written, is passed over.  Where no file can be
// made, it is held: the same output.
TEST(Blocks, LargeCellsPutAside)
{
    const std::string big = times("\\pard\\intbl w\\par ", 120000);
    Case c = block("LargeCellsPutAside",
                   "{\\rtf1\\trowd\\clvmgf\\cellx2000\\cellx4000" + big + "\\pard\\intbl a\\cell b\\cell\\row"
                   "\\trowd\\clvmrg\\cellx2000\\cellx4000" + big + "\\pard\\intbl c\\cell d\\cell\\row}",
                   "[table 2000 2000][tr][td rows=2]" + times("[p](w)[/p]", 120000) +
                       "[p](a)[/p][/td][td][p](b)[/p][/td][/tr][tr][td][p](d)[/p][/td][/tr][/table]");
    check_marker_case(c);
    NoTemporaryFiles none;
    check_marker_case(c);
}

// A line's first characters that a format reads as markup are escaped:
// at a block's start and after a line break, before any formatting.
TEST(Blocks, LineStartEscapes)
{
    Case c = {.name = "LineStart",
              .rtf = "{\\rtf1 - dash\\par 12) x\\line + plus\\par a - b\\par {\\b - bold}\\par "
                     "123456789012. long\\par 1{\\i 2}. y\\par}",
              .out = "[\\- dash][12\\) x/\\+ plus][a - b][*- bold*][123456789012. long][12\\. y]",
              .only_conf = "comments\n\tnone\npara_begin\n\t[\npara_end\n\t]\nline_break\n\t/\n"
                           "bold_begin\n\t*\nbold_end\n\t*\nline_start_characters\n\t-+=.)\n"
                           "line_start_escape\n\t\\\\\n"};
    check_marker_case(c);
}

// ---- the fixtures of data/structure through the shipped personalities ----

const StructureFixture fixtures[] = {
    {"paragraphs", "html",
     {"<p>", "First paragraph", "</p>",
      "<p style=\"margin-left:56.7pt;margin-right:28.35pt;text-indent:28.35pt;margin-top:14.15pt;"
      "margin-bottom:7.1pt;\">",
      "<p style=\"text-align:center;\">", "Centred paragraph", "<p><br></p>",
      "<p style=\"text-align:right;\">", "Line one", "<br>\n", "line two", "</p>"}},
    {"headings", "html",
     {"<h1", "Chapter heading", "</h1>", "<p>", "<h2", "Section heading", "</h2>", "<h3",
      "Subsection heading", "</h3>", "Text under heading three", "</p>"}},
    {"corpus-heading-word", "html", {"<h1", "Heading 1", "</h1>", "<h2", "</h2>", "<h3", "</h3>",
                                     "<p", "Paragraph"}},
    {"list-bullets-nested", "html",
     {"Before the list.", "<ul>\n<li>", "Apple", "<ul>\n<li>", "Green apple", "</li>\n<li>", "Red apple",
      "</li>\n</ul>\n</li>\n<li>", "Banana", "</li>\n</ul>", "After the list."}},
    {"list-numbered-start3", "html", {"<ol start=\"3\">", "Third item", "Fifth item", "</ol>"}},
    {"list-numbered-start3", "md", {"Before the list.\n\n3. ", "Third item\n4. ", "Fifth item\n\nAfter"}},
    {"list-mixed", "text", {"1. Numbered one", "    ", "Bullet under one", "a) Letter under bullet",
                            "2. Numbered two"}},
    {"corpus-list-word", "html", {"Here is a list:", "<ul>", "Bullet 3", "</ul>", "<ol start=\"1\">",
                                  "Number bullet 3", "</ol>"}},
    {"corpus-list-wordpad", "html", {"<ul>\n<li>", "Bullet", "</li>\n</ul>"}},
    {"corpus-list-textedit", "html", {"<li>", "two", "<ul>\n<li>", "sub", "</ul>", "<ul>", "new list"}},
    {"corpus-list-legacy", "html", {"<ol start=\"1\">", "Numbered", "</ol>", "<ul>", "Bulleted", "</ul>"}},
    {"corpus-list-word-nested", "md", {"1. One", "\n    1. Three", "\n                    - Eleven",
                                       "Out of list!", "7. Seven Start\n8. Eight Continue"}},
    {"table-3x3-header", "html", {"Before the table.", "<table", "<tr><th>", "Name", "</th>", "Count",
                                  "</th></tr>", "<tr><td>", "Apple", "</td></tr>", "</table>",
                                  "After the table."}},
    {"table-merged", "html", {"<td colspan=\"2\">", "A1+B1 merged", "<td rowspan=\"2\">", "A2+A3 merged",
                              "<td colspan=\"2\" rowspan=\"2\">", "B3+C3+B4+C4", "A4", "</table>"}},
    {"table-merged", "md", {"| A1+B1 merged | | C1 |\n| --- | --- | --- |\n", "| A4 | | |\n"}},
    {"table-nested", "html", {"outer B1", "<table", "inner 1", "inner 4", "</table>", "after the inner table",
                              "</td></tr>", "outer B2", "</table>", "After the outer table."}},
    {"table-then-paragraph", "html", {"two", "</table>", "<p>", "Plain paragraph right after the table."}},
    {"corpus-table-vmerge-word97", "html", {"<td rowspan=\"3\">", "Shipper:", "<td rowspan=\"3\">",
                                            "Date:", "File No:", "Ocean B/L:"}},
    {"corpus-table-nested-word", "html", {"<tr><td></td><td><table", "N", "O", "P", "</table>\n</td></tr>"}},
    {"corpus-table-wordpad", "md", {"| a | b |\n| --- | --- |\n| c | d |\n"}},
};

TEST(StructureFixtures, ShippedPersonalities)
{
    for (const StructureFixture &fx : fixtures)
        check_structure_fixture(fx);
}

}  // namespace
