// Runs of text: where nothing reads the words one by one, the reader keeps
// the text words and spaces between two other words as one run.  The runs
// it makes, the chains that keep their words, and the same conversions
// with every word kept apart: documents with text of every shape (spaces,
// tabs and line ends, a ';' or NUL byte where a word begins, escapes that
// wait for a converter that is missing, \u fallbacks, header spaces,
// tables, fields, fonts, pictures, the information group) and the test
// data and corpus documents, under personalities that write text
// differently (html, latex's line limit, text, the marker personality's
// word tags), with and without --debug.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "loaded.h"
#include "run.h"

using namespace trovix;

namespace {

Input memory(const std::string &rtf)
{
    Input in;
    in.data = reinterpret_cast<const unsigned char *>(rtf.data());
    in.size = rtf.size();
    return in;
}

// The tree's text words as they are stored, runs whole: [text] each.
std::string stored(const std::string &rtf)
{
    Allocations alloc;
    WordTree tree(alloc);
    Reader reader(memory(rtf), tree, alloc);
    Word root = reader.read();
    std::string s;
    TreeWalk walk(tree, root);
    for (TreeWalk::Event e; (e = walk.next()) != TreeWalk::End;)
        if (e == TreeWalk::Text)
            s += "[" + std::string(walk.text(), walk.length()) + "]";
        else if (e == TreeWalk::Group)
            walk.enter();
    return s;
}

struct Output {
    std::string out, err;
};

Output convert(const Personality &p, const std::string &rtf, bool keep_all, bool debug)
{
    Output o;
    Options opt;
    opt.debug = debug;
    Conversion c(p, opt, Diag{collect_to_string, &o.err});
    c.out.set_target(append_to_string, &o.out);
    static const std::string pictures = temp_dir();  // not the current directory
    c.picture_target.directory = pictures;
    Reader reader(memory(rtf), c.tree, c.alloc);
    reader.keep_all_words = keep_all;
    run_conversion(c, reader, false);
    return o;
}

// Documents of random text pieces in the places text goes.
std::vector<std::string> generated()
{
    static const std::vector<std::string> pieces = {
        "word", "x", " ", "  ", "\t", " \t ", "\n", "\r\n", " \n ", "\n\n  ", ";", " ;", "; ",
        std::string(1, '\0'), std::string(" \0b", 3), std::string("a\0b c", 5), "\\'e9",
        "\\'41", "\\u8217 ", "\\u233\\'e9", "\\uc2 ", "\\uc0 ", "\\par ", "\\par\n", "\\tab ",
        "\\b ", "\\b0 ", "\\i ", "{", "}", "{\\i ", "\\~", "\\-", "\\\\", "\\{", "\\}", "<&>\"'",
        "\\cell ", "\\row ", "\\intbl ", "\\trowd ", "\\pard ", "\\f1 ", "\\f2 ", "\\fs24 ",
        "{\\field{\\*\\fldinst HYPERLINK  \"http://e.org/a b\" }{\\fldrslt link text}}",
        "{\\field{\\*\\fldinst SYMBOL 97 \\\\f \"Symbol\"}{\\fldrslt a}}", "{\\*\\bkmkstart b}",
        "{\\pict\\pngblip 89 50 4e\n47 0d}", "{\\xe {\\v entry one}}", "{\\tc {\\v toc entry}}",
        "\\u1060?", "\\u1061?\\u1062?", "\\u-10179?\\u-8704?", "\\u1092 ?", "\\u1082\\'3f",
        "{\\footnote \\u8224?\\pard note}", "{\\*\\bkmkstart \\u1060?\\u1061?}", "{\\*\\u1060?}",
        "{\\*\\atnauthor \\u1060?}{\\*\\annotation \\u1061?x}", "\\uc1 ",
        "\xe9\xff", "long words past the line limit of latex output that go on and on",
    };
    static const char *head =
        "{\\rtf1\\ansi\\ansicpg1252 {\\fonttbl{\\f0\\froman Times New Roman;}"
        "{\\f1\\fcharset204 Cyr Font;}{\\f2\\cpg709 Missing;}}\n"
        "{\\colortbl ;\\red255\\green0\\blue0; ;}{\\info{\\title The  title}"
        "{\\keywords one two, three}{\\author A. N. Other}}\n  \n";
    std::mt19937 rng(1611);
    std::vector<std::string> docs;
    for (int d = 0; d < 60; d++) {
        std::string doc = d % 3 == 0 ? "{\\rtf1 " : head;
        int depth = 0;
        for (int i = 0; i < 400; i++) {
            const std::string &p = pieces[rng() % pieces.size()];
            if (p == "}" && depth == 0)
                continue;
            depth += p == "{" || p == "{\\i " ? 1 : p == "}" ? -1 : 0;
            doc += p;
        }
        docs.push_back(doc + std::string(static_cast<size_t>(depth), '}') + "}");
    }
    return docs;
}

std::string read_file(const std::filesystem::path &p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The RTF files under the test data, and under the corpus when it is there.
std::vector<std::string> files()
{
    std::vector<std::string> docs;
    std::vector<std::filesystem::path> dirs = {TROVIX_TEST_DATA,
                                               std::string(TROVIX_SOURCE_DIR) + "/samples"};
    if (const char *corpus = getenv("TROVIX_CORPUS"))
        dirs.push_back(corpus);
    for (auto &dir : dirs)
        for (auto &e : std::filesystem::recursive_directory_iterator(dir))
            if (e.is_regular_file() && e.path().extension() == ".rtf" &&
                e.file_size() < (4u << 20))
                docs.push_back(read_file(e.path()));
    return docs;
}

}  // namespace

TEST(Runs, WhatTheReaderKeepsTogether)
{
    struct {
        std::string rtf, want;
    } cases[] = {
        {"{\\rtf1 Hello big  world\\par next}", "[\\rtf1][Hello big world][\\par][next]"},
        // Tabs are spaces; a line end parts two spaces, and vanishes in a word.
        {"{\\rtf1 a\t\tb \n c\nd}", "[\\rtf1][a b  cd]"},
        // A ';' where a word begins is a word of its own; inside one it is text.
        {"{\\rtf1 a ;b;c \n;}", "[\\rtf1][a ][;][b;c ][;]"},
        // A NUL byte ends its word's text; where a word begins, it is a word.
        {std::string("{\\rtf1 ab\0cd ef \0g h}", 21), "[\\rtf1][ab ef ][][ h]"},
        {"{\\rtf1 caf\\'e9 au lait}", "[\\rtf1][caf][\\'e9][ au lait]"},
        // Escapes one after another are one word (as Word writes code page
        // 932 text), up to a line end, a space or another word; in the
        // chains that keep their words, one word each.
        {"{\\rtf1 \\'82\\'b1\\'82\\'f1\r\n\\'82\\'c9 \\'82\\'bf\\'x}",
         "[\\rtf1][\\'82\\'b1\\'82\\'f1][\\'82\\'c9][ ][\\'82\\'bf][\\'x}]"},
        {"{\\rtf1{\\info{\\title \\'82\\'b1}}\\'82\\'b1}",
         "[\\rtf1][\\info][\\title][\\'82][\\'b1][\\'82\\'b1]"},
        // The tables, the information group, fields and pictures keep their
        // words, in the groups inside too; the chain around them does not.
        {"{\\rtf1{\\fonttbl{\\f0 Times New Roman;}}{\\info{\\title A b}}x y}",
         "[\\rtf1][\\fonttbl][\\f0][Times][ ][New][ ][Roman;][\\info][\\title][A][ ][b][x y]"},
        // A NUL byte right after the table's name (a fuzzer's) ends the
        // word there, as for the conversion: the table keeps its words.
        {std::string("{\\rtf1{\\fonttbl") + '\0' + "?{\\f0 \\u1060?A b;}}x}",
         "[\\rtf1][\\fonttbl][\\f0][\\u1060][?A][ ][b;][x]"},
        {"{\\rtf1 a b{\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt c d}} e f}",
         "[\\rtf1][a b][\\field][\\*][\\fldinst][HYPERLINK][ ][\"u\"][\\fldrslt][c][ ][d][ e f]"},
        {"{\\rtf1{\\pict\\pngblip 89 50\n4e} a b}", "[\\rtf1][\\pict][\\pngblip][89][ ][504e][ a b]"},
        // \uN words with a fallback of one byte (a word of its own: before a
        // backslash or brace) or one escape are one word, a space after the
        // number included; the chains that keep words (a note's among them)
        // keep these apart too.
        {"{\\rtf1 \\u1060?\\u-1092?\\u1040? x\\u1081 ?\\u1082\\'3f\\'e4 y{\\i \\u1060?} and so on and on}",
         "[\\rtf1][\\u1060?\\u-1092?][\\u1040][? x][\\u1081 ?\\u1082\\'3f][\\'e4][ y][\\i][\\u1060?][ and so on and on]"},
        {"{\\rtf1 \\u1060? \\u1061? \\u1062?  \\u1063? x \\par more text to read}",
         "[\\rtf1][\\u1060? \\u1061? ][\\u1062][? ][\\u1063][? x ][\\par][more text to read]"},
        {"{\\rtf1 \\u1060 \\u1061?\\u12345678?\\u1062;\\u1063\n?\\par}",
         "[\\rtf1][\\u1060][\\u1061?][\\u12345678][?][\\u1062][;][\\u1063][?][\\par]"},
        {"{\\rtf1{\\info{\\title \\u1060?}}{\\footnote \\u1060?\\u1061?}}",
         "[\\rtf1][\\info][\\title][\\u1060][?][\\footnote][\\u1060][?][\\u1061][?]"},
    };
    for (auto &c : cases)
        EXPECT_EQ(stored(c.rtf), c.want) << testing::PrintToString(c.rtf);
    // A long row of escapes is held in words of 1024 escapes at most, so
    // that the conversion can let each go as it passes.
    std::string row;
    for (int i = 0; i < 2000; i++)
        row += "\\'a1";
    EXPECT_EQ(stored("{\\rtf1 " + row + "}"),
              "[\\rtf1][" + row.substr(0, 4096) + "][" + row.substr(4096) + "]");
}

// Input that ends inside a \u run or right after a backslash, read from
// memory of its exact size: no byte after it is looked at (the sanitizer
// build sees any that is).
TEST(Runs, NothingIsReadPastTheInput)
{
    std::string doc = "{\\rtf1 x\\u45\\'3?345\\'3?\\u1060?\\u1061?\\u1062 ?\\u1063\\'3f\\";
    for (size_t n = 1; n <= doc.size(); n++) {
        std::unique_ptr<unsigned char[]> exact(new unsigned char[n]);
        memcpy(exact.get(), doc.data(), n);
        Input in;
        in.data = exact.get();
        in.size = n;
        Allocations alloc;
        WordTree tree(alloc);
        Reader reader(in, tree, alloc);
        reader.read();
    }
}

TEST(Runs, WriteWhatTheWordsWrite)
{
    std::vector<std::string> docs = generated();
    for (std::string &f : files())
        docs.push_back(std::move(f));
    for (const char *name : {"html", "latex", "text", "marker"}) {
        const Personality &p = loaded_personality(name);
        for (size_t i = 0; i < docs.size(); i++) {
            for (bool debug : {false, true}) {
                SCOPED_TRACE(std::string(name) + " document " + std::to_string(i) +
                             (debug ? " --debug" : ""));
                Output runs = convert(p, docs[i], false, debug);
                Output words = convert(p, docs[i], true, debug);
                ASSERT_EQ(runs.out, words.out);
                ASSERT_EQ(runs.err, words.err);
            }
        }
    }
}
