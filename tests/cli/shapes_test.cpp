// Shapes and drawing objects: the text of a text box (\shptxt, or an old
// drawing object's \dptxbxtext) is written where the shape stands, once;
// a shape's \shprslt, which repeats it for readers that do not know
// shapes, is left out when the shape itself gave its text or picture; the
// other shape properties are not text.  The fixtures keep the forms of the
// writers (Word 2007+ from the corpus's testRTFVarious, the old drawing
// object of fdo56512, LibreOffice 7.4's frames of tests/data/structure).
#include <gtest/gtest.h>

#include <string>

#include "marker_case.h"

namespace {

using Case = MarkerCase;

class Shapes : public testing::TestWithParam<Case> {};

TEST_P(Shapes, WholeOutput)
{
    check_marker_case(GetParam());
}

const std::string shape_comment = "[!Drawn Shape (ignored-not implemented yet)!]";

// Word's text box: the text in \shptxt and again in the \shprslt drawing
// object (trimmed of most shape properties).
const std::string word_text_box =
    "{\\shp{\\*\\shpinst\\shpleft4866\\shptop1990\\shpright8593\\shpbottom2658\\shpfhdr0\\shpz0\\shplid1026\n"
    "{\\sp{\\sn shapeType}{\\sv 202}}{\\sp{\\sn fFlipH}{\\sv 0}}{\\sp{\\sn lTxid}{\\sv 65536}}"
    "{\\sp{\\sn fLayoutInCell}{\\sv 1}}{\\shptxt \\ltrpar \\pard\\plain \\ltrpar\\ql \\li0\\ri0\\itap0 "
    "\\rtlch\\fcs1 \n\\af31507\\afs22\\alang1025 \\ltrch\\fcs0 {\\rtlch\\fcs1 \\af31507 \\ltrch\\fcs0 "
    "\\insrsid4535536 Here is a text box\n\\par }}}{\\shprslt{\\*\\do\\dobxcolumn\\dobypara\\dodhgt8192"
    "\\dptxbx\\dptxlrtb{\\dptxbxtext\\ltrpar \\pard\\plain \\ltrpar\\ql \\li0\\ri0\\itap0 \\rtlch\\fcs1 "
    "\\af31507\\afs22\\alang102\n\\ltrch\\fcs0 {\\rtlch\\fcs1 \\af31507 \\ltrch\\fcs0 \\insrsid4535536 "
    "Here is a text box\n\\par }}\\dpx4866\\dpy1990\\dpxsize3727\\dpysize668\\dpfillpat1\\dplinew15}}}";

// A document that begins with a shape: the shape's comment comes before
// the body.
std::string shape_first(const std::string &body)
{
    return marker_head + shape_comment + marker_body + body + marker_tail;
}

const std::string text_box_words = "(Here)( )(is)( )(a)( )(text)( )(box)[line_break]";

const Case text_box_cases[] = {
    {.name = "WordTextBoxOnce",
     .rtf = "{\\rtf1 a " + word_text_box + " b}",
     .out = marker_doc("(a)( )" + shape_comment + text_box_words + "( )(b)")},
    // With no text of its own the shape's fallback is what shows.
    {.name = "FallbackOfAShapeWithoutText",
     .rtf = "{\\rtf1 {\\shp{\\*\\shpinst\\shpleft0{\\sp{\\sn shapeType}{\\sv 20}}}"
            "{\\shprslt{\\*\\do\\dobxcolumn\\dptxbx{\\dptxbxtext old box\\par}}}}}",
     .out = shape_first("(old)( )(box)[line_break]")},
    {.name = "OldDrawingObject",
     .rtf = "{\\rtf1\\ansi\\ansicpg1255\n{\\*\\do\\dobxpage\\dobypara\\dodhgt8192\\dptxbx\\dptxbxmar0\n"
            "{\\dptxbxtext\\ltrpar\\vertalc\\qr\\rtlch \xf2\xe5\xf1\xf7 \\par}\n"
            "\\dpx929\\dpy1700\\dpxsize10556\\dpysize221\\dplinehollow0}\n}",
     .out = marker_doc("[align_right_begin](" + std::string("[U+1506][U+1493][U+1505][U+1511]") +
                       ")( )[line_break][align_right_end]")},
    {.name = "PropertiesAreNotText",
     .rtf = "{\\rtf1 {\\shp{\\*\\shpinst{\\sp{\\sn wzName}{\\sv Shape1}}{\\sp{\\sn gtextUNICODE}"
            "{\\sv Text inside the shape.}}}}x}",
     .out = shape_first("(x)")},
    // LibreOffice 7.4: a frame is a shape in a SHAPE field, without \shprslt.
    {.name = "LibreOfficeFrame",
     .rtf = "{\\rtf1 {\\field{\\*\\fldinst SHAPE }{\\fldrslt{\\shp{\\*\\shpinst\\shpleft3118\\shptop0"
            "\\shpwr2\\shpz0{\\sp{\\sn shapeType}{\\sv 202}}{\\sp{\\sn wzDescription}{\\sv }}"
            "{\\shptxt \\loch\\ltrpar{\nText inside the frame.}\\par\\loch\\ltrpar{\nSecond.}\\par}}}}}}",
     .out = shape_first("(Text)( )(inside)( )(the)( )(frame.)[line_break](Second.)"
                                       "[line_break]")},
    // A group of shapes: its fallback goes when a shape in it has text.
    {.name = "GroupOfShapes",
     .rtf = "{\\rtf1 {\\shpgrp{\\*\\shpinst\\shpleft0{\\sp{\\sn shapeType}{\\sv 0}}"
            "{\\shp{\\*\\shpinst{\\shptxt in the group}}{\\shprslt inner copy}}}"
            "{\\shprslt{\\*\\do\\dptxbx{\\dptxbxtext outer copy}}}}}",
     .out = shape_first("(in)( )(the)( )(group)")},
    {.name = "ResultsOfOtherShapesStay",
     .rtf = "{\\rtf1 {\\shp{\\*\\shpinst{\\shptxt A}}{\\shprslt a}}"
            "{\\shp{\\*\\shpinst}{\\shprslt b}}}",
     .out = shape_first("(A)" + shape_comment + "(b)")},
};
INSTANTIATE_TEST_SUITE_P(TextBoxes, Shapes, testing::ValuesIn(text_box_cases), marker_case_name);

}  // namespace
