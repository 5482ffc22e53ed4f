// A hyperlink whose target would run code is converted through its result,
// whether or not the target is written with its quotation marks.
#include <gtest/gtest.h>

#include "run.h"

TEST(LinkScheme, CodeRunningTargetsAreNotLinks)
{
    struct Case {
        const char *target;
        bool link;
    } cases[] = {
        {"\"javascript:alert(1)\"", false},
        {"\"JavaScript:alert(1)\"", false},
        {"javascript:alert(1)", false},
        {"\"vbscript:msgbox\"", false},
        {"\"data:text/html,x\"", false},
        {"\"data:image/png;base64,AAAA\"", true},
        {"\"http://example.org/\"", true},
    };
    for (const Case &c : cases) {
        std::string rtf = std::string("{\\rtf1{\\field{\\*\\fldinst{HYPERLINK ") + c.target +
                          "}}{\\fldrslt shown}}}";
        RunResult r = convert_marker(rtf);
        EXPECT_EQ(r.out.find("[hyperlink_begin]") != std::string::npos, c.link) << c.target;
        EXPECT_EQ(r.out.find("(shown)") != std::string::npos, !c.link) << c.target;
    }
}
