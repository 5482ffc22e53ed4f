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
