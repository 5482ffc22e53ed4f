// A hyperlink is made only for a target whose written text is a relative
// reference, an anchor, or has one of the allowed schemes; any other target
// is converted through its result, whether or not the target is written
// with its quotation marks, and whatever bytes the translation leaves out
// in front of or inside the scheme.
#include <gtest/gtest.h>

#include "run.h"

TEST(LinkScheme, OnlyAllowedSchemesAreLinks)
{
    struct Case {
        std::string target;
        bool link;
    } cases[] = {
        {"\"javascript:alert(1)\"", false},
        {"\"JavaScript:alert(1)\"", false},
        {"javascript:alert(1)", false},
        {"\"vbscript:msgbox\"", false},
        {"\"data:text/html,x\"", false},
        {"\"data:image/svg+xml,<svg/onload=alert(1)>\"", false},
        {"\"file:///etc/passwd\"", false},
        {"\"c:\\\\windows\"", false},
        // Bytes the translation drops: a high byte, a UTF-8 byte order mark,
        // a no-break space, a soft hyphen, a control character.
        {"\"\xffjavascript:alert(1)\"", false},
        {"\xff\"javascript:alert(1)\"", false},
        {"\"\xef\xbb\xbfjavascript:alert(1)\"", false},
        {"\"\xa0javascript:alert(1)\"", false},
        {"\"java\xadscript:alert(1)\"", false},
        {"\"java\x01script:alert(1)\"", false},
        {"\"\x7fvbscript:x\"", false},
        {"\"\"javascript:alert(1)\"", false},
        {"\"data:image/png;base64,AAAA\"", true},
        {"\"data:image/jpeg;base64,AAAA\"", true},
        {"\"http://example.org/\"", true},
        {"\"HTTPS://example.org/a:b\"", true},
        {"\"mailto:someone@example.org\"", true},
        {"\"ftp://example.org/file\"", true},
        {"\"page.html\"", true},
        {"\"dir/page:1.html\"", true},
        {"\"#anchor\"", true},
    };
    for (const Case &c : cases) {
        std::string rtf = "{\\rtf1{\\field{\\*\\fldinst{HYPERLINK " + c.target +
                          "}}{\\fldrslt shown}}}";
        RunResult r = convert_marker(rtf);
        EXPECT_EQ(r.out.find("[hyperlink_begin]") != std::string::npos, c.link) << c.target;
        EXPECT_EQ(r.out.find("(shown)") != std::string::npos, !c.link) << c.target;
    }
}

// What reaches a reader of each format: no script scheme in the output of any
// shipped personality that writes links, with the bytes in front dropped.
TEST(LinkScheme, NoScriptLinkInShippedFormats)
{
    std::string rtf = "{\\rtf1{\\field{\\*\\fldinst{HYPERLINK \"\xef\xbb\xbfjavascript:alert(1)\"}}"
                      "{\\fldrslt shown}}{\\field{\\*\\fldinst{HYPERLINK \xffvbscript:x}}"
                      "{\\fldrslt also}}}";
    for (const char *p : {"--html", "--md", "--rtf", "--text", "--latex", "--vt"}) {
        RunResult r = run_trovix({"-P", TROVIX_SOURCE_DIR "/share/", p}, rtf);
        EXPECT_EQ(r.status, 0) << p;
        EXPECT_EQ(r.out.find("script:"), std::string::npos) << p << "\n" << r.out;
        EXPECT_NE(r.out.find("shown"), std::string::npos) << p;
    }
}
