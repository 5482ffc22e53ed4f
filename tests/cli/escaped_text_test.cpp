// Escaped backslashes and braces are document text: a personality that gives
// them aliases gets the aliases, one without gets the bare characters.
#include <gtest/gtest.h>

#include "run.h"

namespace {
// A personality with nothing but aliases for the three escaped characters.
std::string escaping_dir()
{
    std::string dir = temp_dir();
    write_file(dir + "/esc.conf",
               "92\n\t[backslash]\n123\n\t[open]\n125\n\t[close]\n"
               "comment_begin\n\t<!\ncomment_end\n\t!>\n");
    return dir;
}
}  // namespace

TEST(EscapedText, BracesAndBackslashUseTheAliases)
{
    struct Case {
        const char *rtf;
        const char *with_aliases;
        const char *marker;
    } cases[] = {
        {"{\\rtf1 a\\{b}", "a[open]b", "(a){(b)"},
        {"{\\rtf1 a\\}b}", "a[close]b", "(a)}(b)"},
        {"{\\rtf1 a\\\\b}", "a[backslash]b", "(a)\\(b)"},
        {"{\\rtf1 \\{\\\\\\}}", "[open][backslash][close]", "{\\}"},
    };
    std::string dir = escaping_dir();
    for (const Case &c : cases) {
        RunResult r = run_trovix({"-P", dir, "--esc"}, c.rtf);
        EXPECT_EQ(r.status, 0) << c.rtf;
        std::string text = r.out.substr(r.out.find("!>") + 2);  // after the banner
        EXPECT_EQ(text, c.with_aliases) << c.rtf;
        RunResult m = convert_marker(c.rtf);
        EXPECT_NE(m.out.find(c.marker), std::string::npos) << c.rtf << "\n" << m.out;
    }
}
