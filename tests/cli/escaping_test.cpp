// Characters a format treats as markup never reach its output raw, whatever
// path they take: through a charmap that maps an ASCII byte to another
// character (a Symbol font, code page 864), through a field that names a
// symbol, and with --noremap.  Each case converts with a shipped personality
// and looks at what the reader of the format would see.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run.h"

namespace {

struct Case {
    const char *what;
    std::string personality;
    std::vector<std::string> args;
    std::string rtf;
    std::vector<std::string> present;  // must be in the output
    std::vector<std::string> absent;   // must not
};

void check(const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"-P", TROVIX_SOURCE_DIR "/share/", "--" + c.personality};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = run_trovix(args, c.rtf);
        EXPECT_EQ(r.status, 0);
        for (const std::string &s : c.present)
            EXPECT_NE(r.out.find(s), std::string::npos) << s << "\n" << r.out;
        for (const std::string &s : c.absent)
            EXPECT_EQ(r.out.find(s), std::string::npos) << s << "\n" << r.out;
    }
}

const std::string injection = "x\" onmouseover=alert(1) autofocus \"";

}  // namespace

TEST(Escaping, InformationDecodedThroughTheSymbolFont)
{
    check({
        {"default font is a symbol font", "html", {},
         "{\\rtf1\\deff1{\\fonttbl{\\f1\\fcharset2 Symbol;}}{\\info{\\author " + injection + "}}t}",
         {"<meta name=\"author\" content=\"&#958;&#8704; &#959;"}, {"onmouseover=", "\" autofocus"}},
        {"symbol font chosen before the information group", "html", {},
         "{\\rtf1{\\fonttbl{\\f1\\fcharset2 Symbol;}}\\f1{\\info{\\title " + injection + "}}t}",
         {"&#8704;"}, {"onmouseover=", "\" autofocus"}},
        {"the same in Markdown", "md", {},
         "{\\rtf1\\deff1{\\fonttbl{\\f1\\fcharset2 Symbol;}}{\\info{\\author " + injection + "}}t}",
         {"\xe2\x88\x80"}, {"\" onmouseover"}},
    });
}

TEST(Escaping, MarkupOfOtherFormats)
{
    check({
        // Byte 92 of the symbol encoding is the therefore sign, not a backslash.
        {"SYMBOL 92 in RTF", "rtf", {}, "{\\rtf1{\\field{\\*\\fldinst SYMBOL 92}{\\fldrslt }}\\par after}",
         {"\\u8756\\'3f", "after\\par\n}"}, {"\\\\\\par", "\\after"}},
        // In code page 864 the percent sign is the Arabic one.
        {"code page 864 percent in LaTeX", "latex", {}, "{\\rtf1\\ansi\\ansicpg864 50% off\\par next}",
         {"50\\trovixu{1642} off"}, {"50% off"}},
        {"a plain percent in LaTeX", "latex", {}, "{\\rtf1 50% off}", {"50\\% off"}, {"50% off"}},
    });
}

// --noremap writes characters as they come, but never as markup.
TEST(Escaping, NoRemapStillEscapes)
{
    const std::string rtf = "{\\rtf1 ^^5cinput /etc/hostname <b onmouseover=\"x\"> 100% \\{x\\}}";
    check({
        {"html", "html", {"--noremap"}, rtf,
         {"&lt;b onmouseover&#61;&quot;x&quot;&gt;"}, {"<b ", "onmouseover=\""}},
        {"latex", "latex", {"--noremap"}, rtf,
         {"\\textasciicircum{}\\textasciicircum{}5cinput", "100\\%", "\\{x\\}"}, {"^^5c", "100% "}},
        {"rtf", "rtf", {"--noremap"}, "{\\rtf1 a\\\\b\\{c\\}}", {"a\\\\b\\{c\\}"}, {}},
        {"md", "md", {"--noremap"}, rtf, {}, {"<b "}},
    });
}

// What a format's reader would take for something else: a font family in
// the body of an RTF output (no font of that name), a bidirectional
// override in terminal output (terminals do not end it with the line).
TEST(Escaping, NothingTheReaderMisreads)
{
    check({
        {"font family in the body of RTF", "rtf", {}, "{\\rtf1 \\froman x\\fswiss y}", {"xy\\par\n}"},
         {"{\\fTimes", "Palatino", "Helvetica"}},
        {"font family in HTML stays a font list", "html", {}, "{\\rtf1 \\froman x}",
         {"font-family:Times,Palatino"}, {}},
        {"bidirectional override in vt", "vt", {}, "{\\rtf1 a\\u8238?evil\\u8236?b}",
         {"\x1b[2m[RLO]\x1b[22m", "\x1b[2m[PDF]\x1b[22m"}, {"\xe2\x80\xae"}},
    });
}
