// Page headers and footers: under a personality with the page_header and
// page_footer tags, the first page's header is written as the body begins
// and its footer after the body, one of each (with \titlepg the first-page
// variant, else the plain one, else the right-page one); the others are
// left out, as all of them are under a personality without the tags.  The
// fixtures keep the writers' forms: Word 2007+ (the corpus's
// testRTFVarious), LibreOffice 7.4 (tests/data/structure/header-footer.rtf,
// which gives every header twice), Word 97 (tdf107413, a table in the
// header) and the first-page footer of footer-para.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "marker_case.h"
#include "run.h"

namespace {

using Case = MarkerCase;

class Headers : public testing::TestWithParam<Case> {};

TEST_P(Headers, WholeOutput)
{
    check_marker_case(GetParam());
}

const std::string page_tags =
    "page_header_begin\n\t[page_header_begin]\npage_header_end\n\t[page_header_end]\n"
    "page_footer_begin\n\t[page_footer_begin]\npage_footer_end\n\t[page_footer_end]\n";
const std::string header_tags_only =
    "page_header_begin\n\t[page_header_begin]\npage_header_end\n\t[page_header_end]\n";

std::string header(const std::string &inner)
{
    return "[page_header_begin]" + inner + "[page_header_end]";
}

std::string footer(const std::string &inner)
{
    return "[page_footer_begin]" + inner + "[page_footer_end]";
}

// Word 2007+: the right-page header and footer after the section's settings.
const std::string word =
    "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\n\\sectd \\ltrsect\\linex0\\sectdefaultcl\\sftnbj "
    "{\\headerr \\ltrpar \\pard\\plain \\ltrpar\\s15\\ql \\li0\\ri0\\widctlpar\\tqc\\tx4680\\itap0 \n"
    "\\rtlch\\fcs1 \\af31507\\afs22\\alang1025 \\ltrch\\fcs0 {\\rtlch\\fcs1 \\af31507 \\ltrch\\fcs0 "
    "\\insrsid4535536 This is the header text}{\\rtlch\\fcs1 \\af31507 \\ltrch\\fcs0 \\insrsid12662658 .}"
    "{\\rtlch\\fcs1 \n\\af31507 \\ltrch\\fcs0 \\insrsid4535536 \n\\par }}\n"
    "{\\footerr \\ltrpar \\pard\\plain \\ltrpar\\s17\\ql \\li0\\ri0\\widctlpar\\itap0 \\rtlch\\fcs1 "
    "\\af31507\\afs22\\alang1025 \\ltrch\\fcs0 \n{\\rtlch\\fcs1 \\af31507 \\ltrch\\fcs0 \\insrsid4535536 "
    "This is the footer text.\n\\par }}\n"
    "{\\rtlch\\fcs1 \\af31507 \\ltrch\\fcs0 \\b\\insrsid14556934\\charrsid14556934 Bold}\\par }";

const std::string word_header = "(This)( )(is)( )(the)( )(header)( )(text)(.)[line_break]";
const std::string word_footer = "(This)( )(is)( )(the)( )(footer)( )(text.)[line_break]";
const std::string word_body = "[bold_begin](Bold)[bold_end][line_break]";

// LibreOffice 7.4: each header in the page style table and after \sectd,
// the first page's with \titlepg.
const std::string libreoffice =
    "{\\rtf1\\ansi\\deff3\\adeflang1025\n"
    "{\\*\\pgdsctbl\n{\\pgdsc0\\pgdscuse451\\pgndec{\\header\\pard\\plain \\s21\\ql\\ltrpar{\\loch\n"
    "Header text on later pages}\n\\par }\\pgdscnxt0 Default Page Style;}}\n"
    "\\formshade{\\*\\pgdscno1}\\paperh16838\\sectd\\sbknone\\pgndec{\\header\\pard\\plain \\s21\\ql"
    "\\ltrpar{\\loch\nHeader text on later pages}\n\\par }{\\footer\\pard\\plain \\s22\\ql\\ltrpar{\\loch\n"
    "Footer text, page }{\\loch\n{\\field{\\*\\fldinst  PAGE }{\\fldrslt 2}}}\n\\par }\\titlepg\\titlepg"
    "{\\headerf\\pard\\plain \\s21\\ql\\ltrpar{\\loch\nFirst-page header text}\n\\par }\\titlepg"
    "{\\footerf\\pard\\plain \\s22\\ql\\ltrpar{\\loch\nFirst-page footer text}\n\\par }\\ftnbj\n"
    "\\pgndec\\pard\\plain \\s0\\ql\\ltrpar{\\loch\nBody of page one.}\n\\par }";

const std::string lo_body = "(Body)( )(of)( )(page)( )(one.)[line_break]";

const Case header_cases[] = {
    {.name = "WithoutTheTagsLeftOut",
     .rtf = word,
     .out = marker_doc(word_body)},
    {.name = "WordRightPage",
     .rtf = word,
     .out = marker_doc(header(word_header) + word_body + footer(word_footer)),
     .extra_conf = page_tags},
    {.name = "LibreOfficeFirstPage",
     .rtf = libreoffice,
     .out = marker_doc(header("(First-page)( )(header)( )(text)[line_break]") + lo_body +
                       footer("(First-page)( )(footer)( )(text)[line_break]")),
     .extra_conf = page_tags},
    {.name = "PlainBeforeRight",
     .rtf = "{\\rtf1 {\\headerr R}{\\header P}{\\headerl L}x}",
     .out = marker_doc(header("(P)") + "(x)"),
     .extra_conf = page_tags},
    {.name = "PageFieldShowsItsResult",
     .rtf = "{\\rtf1 {\\footer Page {\\field{\\*\\fldinst  PAGE }{\\fldrslt 1}} of "
            "{\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 3}}}x}",
     .out = marker_doc("(x)" + footer("(Page)( )(1)( )(of)( )(3)")),
     .extra_conf = page_tags},
    // A first page without a first-page header has none.
    {.name = "TitlePageWithoutItsHeader",
     .rtf = "{\\rtf1 \\titlepg{\\header H}{\\footerf F}x}",
     .out = marker_doc("(x)" + footer("(F)")),
     .extra_conf = page_tags},
    {.name = "TitlePageSwitchedOff",
     .rtf = "{\\rtf1 \\titlepg0{\\headerf F}{\\header H}x}",
     .out = marker_doc(header("(H)") + "(x)"),
     .extra_conf = page_tags},
    {.name = "LeftPagesOnly",
     .rtf = "{\\rtf1 {\\headerl L}{\\footerl L}x}",
     .out = marker_doc("(x)"),
     .extra_conf = page_tags},
    {.name = "LaterSectionsNotTheFirstPage",
     .rtf = "{\\rtf1 x\\sect{\\header H}y}",
     .out = marker_doc("(x)[paragraph_begin](y)"),
     .extra_conf = page_tags},
    {.name = "HeaderAfterTheBodyBeganStaysInPlace",
     .rtf = "{\\rtf1 x{\\header H}y}",
     .out = marker_doc("(x)" + header("(H)") + "(y)"),
     .extra_conf = page_tags},
    {.name = "HeadersOnly",
     .rtf = "{\\rtf1 {\\header H}{\\footer F}x}",
     .out = marker_doc(header("(H)") + "(x)"),
     .extra_conf = header_tags_only},
    // Word 97: a table in the header ends with it.
    {.name = "TableInTheHeader",
     .rtf = "{\\rtf1 {\\header \\pard\\plain \\trowd \\cellx1000\\cellx2000\\pard \\intbl {A\\cell B\\cell }"
            "\\pard \\intbl {\\row }}\\pard x\\par}",
     .out = marker_doc(header("[table_begin][table_row_begin][table_cell_begin](A)[table_cell_end]"
                              "[table_cell_begin](B)[table_cell_end][table_row_end][table_end]") +
                       "(x)[line_break]"),
     .extra_conf = page_tags},
    // footer-para: nothing but a first-page footer; the body begins for it.
    {.name = "FooterOfAnEmptyPage",
     .rtf = "{\\rtf1\\ansi\\ansicpg0\\titlepg\n{\\footerf\n\\pard\\qc\\plain All Rights Reserved.\\par}\n}",
     .out = marker_doc(footer("[center_begin](All)( )(Rights)( )(Reserved.)[line_break][center_end]")),
     .extra_conf = page_tags},
};
INSTANTIATE_TEST_SUITE_P(PageParts, Headers, testing::ValuesIn(header_cases), marker_case_name);

// A picture in the header is saved like any other (the corpus's fdo79319,
// a WMF in Word 97's header).
TEST(HeaderPictures, Saved)
{
    std::string dir = temp_dir();
    write_file(dir + "/pages.conf", page_tags);
    std::string work = temp_dir();
    RunResult r = run_trovix({"-P", dir + ":" + TROVIX_TEST_DATA, "--marker", "--pages"},
                             "{\\rtf1{\\header \\pard\\plain {\\pict\\wmetafile8\\picw64\\pich64 "
                             "d7cdc69a}\\par}\\pard x\\par}",
                             work);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, marker_doc(header("[!picture data found, WMF type is MM_ANISOTROPIC, picture "
                                       "dimensions are 64 by 64, depth 1!][imagelink_begin]pict001.wmf"
                                       "[imagelink_end][line_break]") +
                                "(x)[line_break]"));
    EXPECT_EQ(read_file(work + "/pict001.wmf"), "\xd7\xcd\xc6\x9a");
}

}  // namespace
