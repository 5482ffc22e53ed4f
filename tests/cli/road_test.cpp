// The conversion of one small document, end to end, as the program writes it.
#include <gtest/gtest.h>

#include "run.h"

// Runs one RTF string through convert_marker and compares status, error text and the whole marker
// output, so one marker moved, added or lost fails it.
TEST(Road, OneDocumentComesOutInOrder)
{
    // The empty entry before the first semicolon of \colortbl is colour 0, so \cf1 picks red 255,
    // written #ff0000.
    RunResult r = convert_marker(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
        "\\pard\\qc\\f0 Hello \\b\\cf1 world\\b0\\par}");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // \b0 ends bold while \cf1 still holds: the colour, opened inside bold, closes first and
    // reopens around the line break.
    EXPECT_EQ(r.out,
              "[document_begin][header_begin][utf8_encoding]"
              "[! Translation from RTF performed by Trovix, version 1.0.0 !]"
              "[fonttable_begin][fonttable_fontnr 0][fonttable_fontname Arial][fonttable_end]"
              "[!font table contains 1 fonts total!]"
              "[header_end][body_begin][font_begin 0][center_begin](Hello)( )"
              "[bold_begin][foreground_begin #ff0000](world)"
              "[foreground_end][bold_end][foreground_begin #ff0000][line_break]"
              "[foreground_end][font_end][center_end][body_end][document_end]");
}
