// The font table and the code pages: \ansi, \ansicpg, \pc, \pca, \mac and
// \deff in the header, the font table with \fcharset and \cpg, the
// symbol-font rules, and the font change \fN with its converter switch.
// Every case compares the program's whole output.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "marker_case.h"
#include "run.h"
#include "trovix/trovix.h"

namespace {

const std::string data_dir = TROVIX_TEST_DATA;
const std::string share_dir = std::string(TROVIX_SOURCE_DIR) + "/share";
// The marker personality first; share/ holds the charmaps (SYMBOL and the
// Macintosh code pages that iconv does not know).
const std::string search = data_dir + ":" + share_dir;

std::string doc(const std::string &header, const std::string &body)
{
    return marker_head + header + marker_body + body + marker_tail;
}

using Fonts = std::vector<std::pair<int, std::string>>;

// What the font table handler writes for these entries; `total` is the
// count in the comment (the entries of all tables read so far).
std::string table(const Fonts &fonts, int total = -1, bool with_begin = true)
{
    std::string s = with_begin ? "[fonttable_begin]" : "";
    for (auto &f : fonts)
        s += "[fonttable_fontnr " + std::to_string(f.first) + "][fonttable_fontname " + f.second +
             "]";
    if (total < 0)
        total = static_cast<int>(fonts.size());
    return s + "[fonttable_end][!font table contains " + std::to_string(total) + " fonts total!]";
}

std::string u(int cp) { return "[U+" + std::to_string(cp) + "]"; }

// A directory with two more personalities for layering or on their own:
// "plain", the marker personality without `fonttable_begin` (so a font
// change names the font instead of its number), and "extra", a few aliases.
const std::string &personality_dir()
{
    static std::string dir;
    if (!dir.empty())
        return dir;
    dir = temp_dir();
    std::string marker = read_file(data_dir + "/marker.conf");
    std::string plain;
    bool skipping = false;
    size_t pos = 0;
    while (pos < marker.size()) {
        size_t end = marker.find('\n', pos);
        if (end == std::string::npos)
            end = marker.size();
        std::string line = marker.substr(pos, end - pos);
        pos = end + 1;
        if (line == "fonttable_begin") {
            skipping = true;
            continue;
        }
        if (skipping && !line.empty() && line[0] == '\t')
            continue;
        skipping = false;
        plain += line + "\n";
    }
    write_file(dir + "/plain.conf", plain);
    write_file(dir + "/extra.conf",
               "# aliases for the tests\n"
               "945\n\t{alpha}\n"
               "233\n\t{e-acute}\n"
               "60\n\t{lt}\n"
               "62\n\t{gt}\n"
               "38\n\t{amp}\n"
               "34\n\t{quot}\n");
    return dir;
}

RunResult convert(const std::string &rtf, const std::vector<std::string> &personalities = {"marker"},
                  const std::vector<std::string> &extra = {})
{
    std::vector<std::string> args = {"-P", personality_dir() + ":" + search};
    for (auto &p : personalities)
        args.push_back("--" + p);
    args.insert(args.end(), extra.begin(), extra.end());
    return run_trovix(args, rtf);
}

struct Case {
    const char *name;
    std::string rtf;
    std::string out;
    std::vector<std::string> personalities = {"marker"};
    std::vector<std::string> args = {};
    std::string err = "";
};

void check(const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = convert(c.rtf, c.personalities, c.args);
        EXPECT_EQ(r.status, 0);
        bool debug = false;
        for (auto &a : c.args)
            debug = debug || a == "--debug";
        if (!debug) {  // debug mode also writes statistics to standard error
            EXPECT_EQ(r.err, c.err);
        }
        EXPECT_EQ(r.out, c.out);
    }
}

}  // namespace

TEST(FontTable, HeaderCodePageAndDefaultFont)
{
    check({
        {"\\ansicpg keeps its code page when the default font names another",
         R"({\rtf1\ansi\ansicpg1251\deff0{\fonttbl{\f0\fcharset0 Times;}}\'e0})",
         doc(table({{0, "Times"}}), u(1072))},
        {"without \\ansicpg the default font gives the document's code page",
         R"({\rtf1\ansi\deff0{\fonttbl{\f0\fcharset204 Times;}}\'e0})",
         doc(table({{0, "Times"}}), u(1072))},
        {"\\deff chooses which font is the default",
         R"({\rtf1\deff1{\fonttbl{\f0\fcharset204 A;}{\f1\fcharset238 B;}}\'e0})",
         doc(table({{0, "A"}, {1, "B"}}), u(341))},
        {"a default font without an encoding leaves the header's code page",
         R"({\rtf1\pc\deff0{\fonttbl{\f0 Wingdings;}}\'e0})", doc(table({{0, "Wingdings"}}), u(945))},
        {"a default font that is not in the table changes nothing",
         R"({\rtf1\pc\deff7{\fonttbl{\f0\fcharset204 A;}}\'e0})", doc(table({{0, "A"}}), u(945))},
        // The converter was opened at the end of the font table group; a
        // header word after it counts from the next opening only.
        {"a header code page after the table waits for the next opening",
         R"({\rtf1\deff0{\fonttbl{\f0\fcharset204 A;}}\ansicpg1253 \'e0{\i\'e0}\'e0})",
         doc(table({{0, "A"}}), u(1072) + "[italic_begin]" + u(1072) + "[italic_end]" + u(944))},
    });
}

// One byte under each header code-page word and \ansicpg value: the code
// page table and the fallback to CP1252.
TEST(FontTable, HeaderCodePages)
{
    struct CP {
        const char *header;
        const char *bytes;
        int code_point;
    };
    const CP cases[] = {
        {"\\ansi", "\\'8e", 381},           {"\\pc", "\\'e0", 945},
        {"\\pca", "\\'e0", 211},            {"\\mac", "\\'8e", 233},
        {"\\mac\\ansi", "\\'8e", 381},      {"\\ansicpg1250", "\\'e0", 341},
        {"\\ansicpg1251", "\\'e0", 1072},   {"\\ansicpg1253", "\\'e0", 944},
        {"\\ansicpg1255", "\\'e0", 1488},  {"\\ansicpg1258", "\\'e1", 225},   {"\\ansicpg874", "\\'e0", 3648},
        {"\\ansicpg866", "\\'e0", 1088},    {"\\ansicpg437", "\\'e0", 945},
        {"\\ansicpg10000", "\\'8e", 233},   {"\\ansicpg10007", "\\'e0", 1072},
        {"\\ansicpg10029", "\\'81", 256},   {"\\ansicpg10006", "\\'e1", 945},
        {"\\ansicpg42", "\\'b7", 8226},     {"\\ansicpg932", "\\'82\\'a0", 12354},
        {"\\ansicpg0", "\\'8e", 381},       {"\\ansicpg", "\\'8e", 381},
        {"\\ansicpg1252", "\\'8e", 381},    {"\\ansicpg99999", "\\'8e", 381},
        {"\\ansicpg-1251", "\\'8e", 381},
    };
    for (const CP &c : cases) {
        SCOPED_TRACE(c.header);
        RunResult r = convert(std::string("{\\rtf1") + c.header + " " + c.bytes + "}");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, doc("", u(c.code_point)));
    }
}

// One byte under a font of each \fcharset value: the character-set table.
TEST(FontTable, CharacterSets)
{
    struct CS {
        int charset;
        const char *bytes;
        int code_point;
    };
    const CS cases[] = {
        {0, "\\'8e", 381},        {1, "\\'8e", 381},       {2, "\\'b7", 8226},
        {77, "\\'8e", 233},       {79, "\\'8e", 381},      {85, "\\'e1", 945},
        {86, "\\'da", 286},       {88, "\\'81", 256},      {89, "\\'e0", 1072},
        {128, "\\'82\\'a0", 12354}, {161, "\\'e0", 944},   {162, "\\'f0", 287},
        {177, "\\'e0", 1488},     {186, "\\'e0", 261},     {204, "\\'e0", 1072},
        {222, "\\'e0", 3648},     {238, "\\'e0", 341},     {254, "\\'e0", 945},
        {255, "\\'8e", 381},      {300, "\\'8e", 381},     {-5, "\\'8e", 381},
    };
    for (const CS &c : cases) {
        SCOPED_TRACE(c.charset);
        // \ansicpg1251 keeps the default away from the font, so that the
        // byte shows the font's own encoding.
        RunResult r = convert("{\\rtf1\\ansicpg1251{\\fonttbl{\\f1\\fcharset" +
                              std::to_string(c.charset) + " F;}}\\f1" + c.bytes + " x}");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        // The symbol encoding has its own letter x: xi.
        std::string x = c.charset == 2 ? "([U+958])" : "(x)";
        EXPECT_EQ(r.out, doc(table({{1, "F"}}),
                             "[font_begin 1]" + u(c.code_point) + "( )" + x + "[font_end]"));
    }
}

TEST(FontTable, FontEncodings)
{
    check({
        {"\\cpg wins over \\fcharset, whatever their order",
         R"({\rtf1{\fonttbl{\f1\fcharset0\cpg936 SimSun;}{\f2\cpg936\fcharset204 SimHei;}})"
         R"(\f1\'c4\'e3\f2\'c4\'e3 x})",
         doc(table({{1, "SimSun"}, {2, "SimHei"}}),
             "[font_begin 1]" + u(20320) + "[font_begin 2]" + u(20320) +
                 "( )(x)[font_end][font_end]")},
        {"a symbol font: its letters and bytes go through SYMBOL",
         R"({\rtf1{\fonttbl{\f2\fnil\fcharset2 Symbol;}}\f2 a\'b7 x})",
         doc(table({{2, "Symbol"}}), "[font_begin 2]({alpha})" + u(8226) + "( )(" + u(958) + ")[font_end]"),
         {"marker", "extra"}},
        {"a symbol font opens no font attribute when the font text is its name",
         R"({\rtf1{\fonttbl{\f2\fnil\fcharset2 Symbol;}}\f2 a\'b7 x})",
         doc(table({{2, "Symbol"}}, -1, false), "({alpha})" + u(8226) + "( )(" + u(958) + ")"),
         {"plain", "extra"}},
        {"symbol in the name without \\fcharset, or the whole name in any case",
         R"({\rtf1{\fonttbl{\f3 MT Extra Symbol;}{\f4\fcharset0 SYMBOL;}{\f9\fcharset0 Symbol Sans;}})"
         R"(\f3\'b7\f4\'b7\f9\'b7 x})",
         doc(table({{3, "MT Extra Symbol"}, {4, "SYMBOL"}, {9, "Symbol Sans"}}),
             "[font_begin 3]" + u(8226) + "[font_begin 4]" + u(8226) + "[font_begin 9]" + u(183) +
                 "( )(x)[font_end][font_end][font_end]")},
        {"the font attribute is left out for names holding \"Symbol\", case-sensitively",
         R"({\rtf1{\fonttbl{\f3 MT Extra Symbol;}{\f4\fcharset0 SYMBOL;}{\f9\fcharset0 Symbol Sans;}})"
         R"(\f3\'b7\f4\'b7\f9\'b7 x})",
         doc(table({{3, "MT Extra Symbol"}, {4, "SYMBOL"}, {9, "Symbol Sans"}}, -1, false),
             u(8226) + "[font_begin SYMBOL]" + u(8226) + u(183) + "( )(x)[font_end]"),
         {"plain"}},
        // Wingdings names no encoding: \f5 opens the converter for the
        // document's default and pushes no encoding, so the nested group
        // does not see font 6's CP1250; after it, the frame of the outer
        // group gives CP1250 again.
        {"a font without an encoding uses the document's default",
         R"({\rtf1\ansicpg1251{\fonttbl{\f5 Wingdings;}{\f6\fcharset238 B;}}\f6\'e0{\f5\'e0}\'e0})",
         doc(table({{5, "Wingdings"}, {6, "B"}}),
             "[font_begin 6]" + u(341) + "[font_begin 5]" + u(1072) + "[font_end]" + u(341) +
                 "[font_end]")},
        // The example of the font rules: font 1 in CP1251, the default
        // CP1252; an encoding is restored after a nested group only from
        // the frame of the group directly around it.
        {"code pages across nested groups",
         R"({\rtf1{\fonttbl{\f1\fcharset204 A;}}\f1\'e0{\i\'e1{\b\'e2}\'e3}\'e4})",
         doc(table({{1, "A"}}), "[font_begin 1]" + u(1072) + "[italic_begin]" + u(1073) +
                                    "[bold_begin]" + u(1074) + "[bold_end]" + u(227) +
                                    "[italic_end]" + u(1076) + "[font_end]")},
        {"the font's encoding ends with its group",
         R"({\rtf1{\fonttbl{\f1\fcharset204 A;}}{\f1\'e0}\'e0})",
         doc(table({{1, "A"}}), "[font_begin 1]" + u(1072) + "[font_end]" + u(224))},
    });
}

TEST(FontTable, TableShapes)
{
    check({
        {"a font written without a subgroup is not stored",
         R"({\rtf1{\fonttbl\f0\fswiss Helvetica;}x\f0 y})",
         doc(table({}), "(x)[!invalid font number 0!](y)")},
        {"an empty font table writes nothing at all", R"({\rtf1{\fonttbl}x})", doc("", "(x)")},
        {"two entries with the same number: the first counts",
         R"({\rtf1\deff1{\fonttbl{\f1\fcharset204 A;}{\f1\fcharset238 B;}}\'e0 x\f1\'e0 y})",
         doc(table({{1, "A"}, {1, "B"}}, -1, false),
             u(1072) + "( )(x)[font_begin A]" + u(1072) + "( )(y)[font_end]"),
         {"plain"}},
        {"an entry whose first word is a group ends the table, which is closed",
         R"({\rtf1{\fonttbl{\f0 A;}{{\f1 B;}}{\f2 C;}}x\f2 y\f0 z})",
         doc(table({{0, "A"}}), "(x)[!invalid font number 2!](y)[font_begin 0](z)[font_end]")},
        {"family words, \\panose and \\falt groups and escapes are not part of the name",
         R"({\rtf1{\fonttbl{\f0\froman\fprq2\fcharset0{\*\panose 02020603}Times{\*\falt Tms} New\'e9 Roman;rest}}x})",
         doc(table({{0, "Times New Roman"}}), "(x)")},
        {"entries with other words than \\f first are passed over",
         R"({\rtf1{\fonttbl{\b bold;}{\f1 A;}{}stray{\f2 B;}}x})",
         doc(table({{1, "A"}, {2, "B"}}), "(x)")},
        {"\\f followed by no digits is font 0",
         R"({\rtf1{\fonttbl{\f A;}}x\f0 y})", doc(table({{0, "A"}}), "(x)[font_begin 0](y)[font_end]")},
        {"a second font table adds to the first",
         R"({\rtf1{\fonttbl{\f0 A;}}{\fonttbl{\f1 B;}}x\f1 y})",
         doc(table({{0, "A"}}) + table({{1, "B"}}, 2), "(x)[font_begin 1](y)[font_end]")},
        {"a name over 511 characters is dropped, with a message",
         "{\\rtf1{\\fonttbl{\\f0 " + std::string(300, 'x') + " " + std::string(300, 'y') +
             " Z;}}x}",
         doc(table({{0, " Z"}}), "(x)"), {"marker"}, {}, "Invalid font table entry\n"},
        {"a name of 511 characters is kept",
         "{\\rtf1{\\fonttbl{\\f0 " + std::string(510, 'n') + ";}}x}",
         doc(table({{0, std::string(510, 'n')}}), "(x)")},
    });
}

TEST(FontTable, FontChange)
{
    check({
        {"an unknown font number is noted in the output and changes nothing",
         R"({\rtf1{\fonttbl{\f1\fcharset204 A;}}\b x\f99 y\'e0})",
         doc(table({{1, "A"}}), "[bold_begin](x)[!invalid font number 99!](y)" + u(224) + "[bold_end]")},
        {"\\f without a number does nothing", R"({\rtf1{\fonttbl{\f0 A;}}x\f y})",
         doc(table({{0, "A"}}), "(x)(y)")},
        {"with fonttable_begin the font text is the number",
         R"({\rtf1{\fonttbl{\f3 Arial;}}\f3 x})", doc(table({{3, "Arial"}}), "[font_begin 3](x)[font_end]")},
        {"without fonttable_begin the font text is the name",
         R"({\rtf1{\fonttbl{\f3 Arial;}}\f3 x})",
         doc(table({{3, "Arial"}}, -1, false), "[font_begin Arial](x)[font_end]"), {"plain"}},
        {"negative font numbers",
         R"({\rtf1{\fonttbl{\f-2 Neg;}}\f-2 x})", doc(table({{-2, "Neg"}}), "[font_begin -2](x)[font_end]")},
    });
}

// A font name is document text: in the tag arguments and in the debug
// dump it goes through the personality's translation.
TEST(FontTable, NamesAreTranslated)
{
    const std::string name = "A{lt}b{gt}{amp}{quot}c{quot}";
    check({
        {"in the table and in the font attribute",
         R"({\rtf1{\fonttbl{\f0 A<b>&"c";}}\f0 x})",
         doc(table({{0, name}}, -1, false), "[font_begin " + name + "](x)[font_end]"),
         {"plain", "extra"}},
        {"in the debug dump",
         R"({\rtf1{\fonttbl{\f0 A<b>&"c";}}x})",
         doc(table({{0, name}}) + "[!font table dump: \n font 0 = " + name +
                 " encoding = (none)\n!][!font table!]",
             "(x)"),
         {"marker", "extra"}, {"--debug"}},
    });
}

TEST(FontTable, DebugDump)
{
    RunResult r = convert(
        R"({\rtf1{\fonttbl{\f0\fcharset204 Times;}{\f1 Wingdings;}{\f2 Symbol;}{\f3\cpg932 Gothic;}}x})",
        {"marker"}, {"--debug"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, doc(table({{0, "Times"}, {1, "Wingdings"}, {2, "Symbol"}, {3, "Gothic"}}) +
                             "[!font table dump: \n"
                             " font 0 = Times encoding = CP1251\n"
                             " font 1 = Wingdings encoding = (none)\n"
                             " font 2 = Symbol encoding = SYMBOL\n"
                             " font 3 = Gothic encoding = CP932\n"
                             "!][!font table!]",
                         "(x)"));
}

// A second font table dumps its own fonts, not all the fonts seen so far:
// many small tables write as much as they hold.
TEST(FontTable, DebugDumpOfEachTableHoldsItsFonts)
{
    RunResult r = convert(R"({\rtf1{\fonttbl{\f0 A;}}{\fonttbl{\f1 B;}}x})", {"marker"}, {"--debug"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("[!font table dump: \n font 0 = A encoding = (none)\n!]"), std::string::npos);
    EXPECT_NE(r.out.find("[!font table dump: \n font 1 = B encoding = (none)\n!]"), std::string::npos)
        << r.out;
}

// The table holds 8192 fonts; further entries are written into the
// output but not kept, and nothing is stored beyond the table.
TEST(FontTable, MoreFontsThanTheTableHolds)
{
    std::string entries;
    Fonts fonts;
    for (int i = 0; i < 8200; i++) {
        entries += "{\\f" + std::to_string(i) + "\\fcharset204 F" + std::to_string(i) + ";}";
        fonts.push_back({i, "F" + std::to_string(i)});
    }
    RunResult r = convert("{\\rtf1{\\fonttbl" + entries +
                          "}\\f8191\\'e0\\f8192\\'e0\\f0 x{\\fonttbl{\\f9000 Late;}}\\f9000 y}");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              doc(table(fonts, 8192),
                  "[font_begin 8191]" + u(1072) + "[!invalid font number 8192!]" + u(1072) +
                      "[font_begin 0](x)" + table({{9000, "Late"}}, 8192) +
                      "[!invalid font number 9000!](y)[font_end][font_end]"));
}
