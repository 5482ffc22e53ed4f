// Breaks, tabs and section breaks before any text start the body, so that
// output formats with a separate header (HTML's head, LaTeX's preamble) never
// get them in the header.
#include <gtest/gtest.h>

#include "run.h"

TEST(BodyStart, BreaksBeforeTextStartTheBody)
{
    const std::string head =
        "[document_begin][header_begin][utf8_encoding]"
        "[! Translation from RTF performed by Trovix, version 1.0.0 !]";
    struct Case {
        const char *rtf;
        const char *after_banner;
    } cases[] = {
        {"{\\rtf1 \\par x}", "[header_end][body_begin][line_break](x)"},
        {"{\\rtf1 \\line x}", "[header_end][body_begin][line_break](x)"},
        {"{\\rtf1 \\page x}", "[header_end][body_begin][page_break](x)"},
        {"{\\rtf1 \\sect x}", "[header_end][body_begin][paragraph_begin](x)"},
        {"{\\rtf1 \\tab x}",
         "[header_end][body_begin][forced_space][forced_space][forced_space][forced_space]"
         "[forced_space][forced_space][forced_space][forced_space]\n(x)"},
        // Text first: the breaks change nothing.
        {"{\\rtf1 x\\par}", "[header_end][body_begin](x)[line_break]"},
    };
    for (const Case &c : cases) {
        RunResult r = convert_marker(c.rtf);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, head + c.after_banner + "[body_end][document_end]") << c.rtf;
    }
}

// Text given as escaped bytes opens the table cell and the paragraph before
// its characters are written, as a text word does.
TEST(BodyStart, EscapedBytesOpenCellsAndParagraphs)
{
    struct Case {
        const char *rtf;
        const char *expected;
    } cases[] = {
        {"{\\rtf1\\pard\\intbl\\'e4\\cell\\row\\pard}",
         "[table_begin][table_row_begin][table_cell_begin][U+228][table_cell_end]"
         "[table_row_end][table_end]"},
        {"{\\rtf1\\pard\\qc\\'e4 x\\par}", "[center_begin][U+228]( )(x)[line_break][center_end]"},
        {"{\\rtf1\\pard\\intbl\\qc\\'e4\\cell\\row\\pard}",
         "[table_begin][table_row_begin][table_cell_begin][center_begin][U+228]"
         "[table_cell_end][table_row_end][center_end][table_end]"},
    };
    for (const Case &c : cases) {
        RunResult r = convert_marker(c.rtf);
        EXPECT_EQ(r.status, 0);
        size_t at = r.out.find("[body_begin]");
        ASSERT_NE(at, std::string::npos) << r.out;
        EXPECT_EQ(r.out.substr(at + 12), std::string(c.expected) + "[body_end][document_end]")
            << c.rtf;
    }
}

// Every other kind of document text opens the pending table row and cell too.
TEST(BodyStart, OtherTextOpensTheCell)
{
    const char *open = "[table_begin][table_row_begin][table_cell_begin]";
    struct Case {
        const char *text;
        const char *expected;
    } cases[] = {
        {"\\u945?", "[U+945]"},
        {"\\bullet", "[chars.bullet]"},
        {"\\\\", "\\"},
        {"\\{", "{"},
        {"{\\field{\\*\\fldinst{HYPERLINK \"http://x\"}}{\\fldrslt y}}",
         "[hyperlink_begin]\"http://x\"[hyperlink_end]"},
    };
    for (const Case &c : cases) {
        std::string rtf = std::string("{\\rtf1\\pard\\intbl ") + c.text + "\\cell\\row\\pard}";
        RunResult r = convert_marker(rtf);
        EXPECT_NE(r.out.find(std::string(open) + c.expected + "[table_cell_end]"),
                  std::string::npos)
            << rtf << "\n" << r.out;
    }
}

// A break after a table's last paragraph comes after the table, not between
// its rows; a break inside a table paragraph stays in the cell.
TEST(BodyStart, BreakAfterTheLastTableParagraphEndsTheTable)
{
    struct Case {
        const char *rtf;
        const char *expected;
    } cases[] = {
        {"{\\rtf1\\pard\\intbl A\\cell\\row\\pard\\par B}",
         "[table_begin][table_row_begin][table_cell_begin](A)[table_cell_end][table_row_end]"
         "[table_end][line_break](B)"},
        {"{\\rtf1\\pard\\intbl A\\par B\\cell\\row\\pard}",
         "[table_begin][table_row_begin][table_cell_begin](A)[line_break](B)[table_cell_end]"
         "[table_row_end][table_end]"},
        {"{\\rtf1\\pard\\intbl A\\cell\\row\\pard\\sect}",
         "[table_begin][table_row_begin][table_cell_begin](A)[table_cell_end][table_row_end]"
         "[table_end][paragraph_begin]"},
    };
    for (const Case &c : cases) {
        RunResult r = convert_marker(c.rtf);
        size_t at = r.out.find("[body_begin]");
        ASSERT_NE(at, std::string::npos) << r.out;
        EXPECT_EQ(r.out.substr(at + 12), std::string(c.expected) + "[body_end][document_end]")
            << c.rtf;
    }
}
