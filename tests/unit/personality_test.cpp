// Personalities: reading personality files, writing tags with their
// arguments, choosing font-size tags, and translating characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "base/stop.h"
#include "base/text.h"
#include "inprocess.h"
#include "output/tags.h"
#include "output/translate.h"
#include "personality/loader.h"
#include "personality/unicode.h"
#include "run.h"

using namespace trovix;

namespace {

// Diagnostics collected in a string.
struct Collected {
    // The callback appends to this member through its address, so a Collected must outlive the use
    // of its diag and stay where it is.
    std::string text;
    Diag diag{[](void *u, trovix_diagnostic_kind, const char *t, size_t n) {
                  static_cast<std::string *>(u)->append(t, n);
              },
              &text};
};

// A sink whose output is collected in a string.
struct Captured {
    // Declared before sink, so it is destroyed after it: the text is still there for anything the
    // sink does while it goes.
    std::string text;
    std::unique_ptr<Sink> sink = std::make_unique<Sink>();
    Captured()
    {
        sink->set_target(
            [](void *u, const char *d, size_t n) {
                static_cast<std::string *>(u)->append(d, n);
                return 0;
            },
            &text);
    }
    // What was written since the last take.
    std::string take()
    {
        // The sink may still hold bytes back, so it is flushed before the text is taken. The
        // exchange leaves an empty text, and the next take() starts from there.
        sink->flush();
        return std::exchange(text, {});
    }
};

// Finds the member for a name by searching the table of tags. An unknown name is recorded as a
// failure, and a real member is returned all the same, so that callers can use the result without
// a check.
TagField field_of(const std::string &name)
{
    for (size_t i = 0; i < tag_name_count; i++)
        if (name == tag_names[i].name)
            return tag_names[i].field;
    ADD_FAILURE() << "no tag named " << name;
    return &Personality::bold_begin;
}

const char *tag(const Personality *p, const std::string &name)
{
    return p->*field_of(name);
}

void set_tag(Personality *p, const std::string &name, const char *text)
{
    // The personality gets its own copy through keep(), so the caller's text may go away
    // afterwards. A null text makes the tag absent, which differs from an empty one.
    p->*field_of(name) = text ? p->keep(strdup(text)) : nullptr;
}

void add_alias(Personality *p, int32_t code_point, const char *text)
{
    p->set_alias(code_point, p->keep(strdup(text)));
}

// The code points with an alias: those of the Basic Multilingual Plane,
// and those of `outside` beyond it.
std::vector<int32_t> aliased(const Personality &p, const std::vector<int32_t> &outside = {})
{
    std::vector<int32_t> cps;
    // Code points outside the BMP are not searched for, so an alias such as -5 is seen only if the
    // caller names it. Those inside the BMP are skipped here, since the loop below finds them and
    // they would be listed twice.
    for (int32_t cp : outside)
        if ((cp < 0 || cp >= 65536) && p.alias(cp))
            cps.push_back(cp);
    for (int32_t cp = 0; cp < 65536; cp++)
        if (p.alias(cp))
            cps.push_back(cp);
    return cps;
}

// Writes a personality file and reads it onto `onto` (a new personality
// when none); `err` receives the diagnostics of the reading.
struct Loaded {
    // Empty when the file was read onto a personality of the caller's, which then has to outlive
    // this object. Otherwise p points to what is owned here, and moving the Loaded does not change
    // that address.
    std::unique_ptr<Personality> owned;
    Personality *p;
    std::string err;
    std::string path;
};

Loaded load(const std::string &content, Personality *onto = nullptr)
{
    Loaded l;
    // One directory and a running number for all calls: each file has a path of its own, which is
    // returned because the messages contain it.
    static const std::string dir = temp_dir();
    static int n = 0;
    l.path = dir + "/test" + std::to_string(++n) + ".conf";
    write_file(l.path, content);
    if (onto == nullptr) {
        l.owned = std::make_unique<Personality>();
        onto = l.owned.get();
    }
    l.p = onto;
    Collected diag;
    EXPECT_TRUE(load_personality_file(*l.p, l.path.c_str(), diag.diag));
    // Copied out, since the collector ends with this function.
    l.err = diag.text;
    return l;
}

std::string unknown(const std::string &name, int line, const std::string &path)
{
    return "trovix: unknown name \"" + name + "\" in line " + std::to_string(line) + " of \"" +
           path + "\"\n";
}

}  // namespace

// ---- The file format ------------------------------------------------------

TEST(PersonalityFile, TheExampleFile)
{
    Loaded l = load(
        "#example\n"
        "bold_begin\n"
        "\t[B]\n"
        "document_begin\n"
        "\tfirst\n"
        "#a comment inside a definition\n"
        "\tsecond\\n\n"
        "8226\n"
        "\t*\n");
    ASSERT_NE(l.p, nullptr);
    EXPECT_EQ(l.err, "");
    EXPECT_STREQ(tag(l.p, "bold_begin"), "[B]");
    // The comment adds neither text nor a line. The two lines are joined by a newline, the \n at
    // the end of the second adds another, and the end of the last line itself is not part of the
    // text.
    EXPECT_STREQ(tag(l.p, "document_begin"), "first\nsecond\n");
    EXPECT_STREQ(l.p->alias(8226), "*");
    EXPECT_EQ(tag(l.p, "bold_end"), nullptr);
}

// Each definition below stands under bold_begin, and bold_end follows it,
// so that the end of every definition is checked too.
TEST(PersonalityFile, EscapesInDefinitions)
{
    // A less-than is held back until the next character shows whether it opens a notation, and
    // what is remembered carries over line ends. So "a<" followed by a line "b" gives "a", the
    // newline, then "<b". With nothing after it, a held-back less-than is dropped. A backslash at
    // a line end pairs with the first character of the next line: "a\" and "n" give two newlines,
    // one from the line end and one from the pair.
    struct {
        const char *what;
        std::string lines;  // the definition lines, each with its tab
        std::string text;
    } cases[] = {
        {"two backslashes", "\ta\\\\b", "a\\b"},
        {"backslash and a letter", "\ta\\b", "ab"},
        {"backslash n", "\ta\\nb", "a\nb"},
        {"backslash n at the end", "\ta\\n", "a\n"},
        {"escaped backslash before n", "\t\\\\n", "\\n"},
        {"escaped backslash then backslash n", "\t\\\\\\n", "\\\n"},
        {"U notation", "\tx<U41>y", "xAy"},
        {"U notation of a bullet", "\t<U2022>", "\xe2\x80\xa2"},
        {"U notation of a letter beyond the BMP", "\t<U1F600>", "\xf0\x9f\x98\x80"},
        {"U notation with leading zeros", "\t<U00E9>", "\xc3\xa9"},
        {"backslash before the less-than", "\tx\\<U41>y", "x<U41>y"},
        {"less-than and another letter", "\t<b>", "<b>"},
        {"lower-case u is no notation", "\t<u41>", "<u41>"},
        {"two less-thans", "\t<<U41>", "<A"},
        {"backslash, less-than, letter", "\t\\<b", "<b"},
        {"escaped backslash then notation", "\t\\\\<U41>", "\\A"},
        {"dropped backslash then notation", "\t\\a<U41>", "aA"},
        {"literal then notation", "\t\\<U41><U42>", "<U41>B"},
        {"notation then backslash n", "\t<U41>\\n", "A\n"},
        {"notation without its closing sign", "\t<U41\n\tb", "A\nb"},
        {"notation of code point 0", "\tx<U0>y", "xy"},
        {"notation with no digits", "\tx<U>y", "xy"},
        {"notation with bad digits", "\tx<UZZ>y", "xy"},
        {"notation beyond 0x7FFFFFFF", "\tx<U80000000>y", "xy"},
        {"six-byte notation", "\t<U7FFFFFFF>", "\xfd\xbf\xbf\xbf\xbf\xbf"},
        {"less-than at the end of a line", "\ta<\n\tb", "a\n<b"},
        {"less-than at a line end, U next", "\ta<\n\tU41>", "a\nA"},
        {"less-than at the end of the definition", "\ta<", "a"},
        {"backslash at the end of the definition", "\ta\\", "a"},
        {"backslash at a line end pairs with n", "\ta\\\n\tn", "a\n\n"},
        {"backslash at a line end pairs with b", "\ta\\\n\tb", "a\nb"},
        {"backslash at a line end pairs with a backslash", "\ta\\\n\t\\b", "a\n\\b"},
        {"percent", "\t%", "%"},
        {"escaped percent", "\t50\\\\%", "50\\%"},
        {"backslash percent", "\t\\%", "%"},
        {"two lines", "\tfirst\n\tsecond", "first\nsecond"},
        {"comment between lines", "\ta\n#c\n\tb", "a\nb"},
        {"empty definition line", "\t", ""},
        {"two empty lines", "\t\n\t", "\n"},
        {"spaces kept", "\t  x ", "  x "},
        {"tab inside a line", "\ta\tb", "a\tb"},
        {"high bytes", "\t\xe9\xff", "\xe9\xff"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The definition under test stands between two names. If its end were found too early or
        // too late, bold_end would be lost or unknown-name messages would appear.
        Loaded l = load("bold_begin\n" + c.lines + "\nbold_end\n\tE\n");
        ASSERT_NE(l.p, nullptr);
        EXPECT_EQ(l.err, "");
        ASSERT_NE(tag(l.p, "bold_begin"), nullptr);
        EXPECT_EQ(std::string(tag(l.p, "bold_begin")), c.text);
        EXPECT_STREQ(tag(l.p, "bold_end"), "E");
    }
}

namespace {

// The escape rule written out plainly, over the definition lines (each
// without its tab and newline): the last three characters processed are
// remembered, and carry over from one line to the next.
std::string escape_rule(const std::vector<std::string> &lines)
{
    // The memory below is set up outside the loop over the lines and is not cleared at a line end;
    // that is what lets an escape or a notation begin on one line and be completed on the next.
    std::string out;
    int p1 = 0, p2 = 0, p3 = 0;
    for (const std::string &line : lines) {
        for (size_t i = 0; i < line.size();) {
            // Through unsigned char, so that bytes above 127 are positive numbers like the
            // character constants they are compared with.
            int c = static_cast<unsigned char>(line[i]);
            // A less-than was not written when it was met. Now that the next character is known,
            // it either becomes a notation or is written late, before that character is handled as
            // usual.
            if (p1 == '<') {
                // With a backslash before it the less-than is literal: in "\<U41>" the U finds '<'
                // just before it and '\' before that, so the text stays "<U41>".
                if (c == 'U' && p2 != '\\') {
                    size_t j = i + 1;
                    std::string text;
                    // The number runs to the closing sign or to the end of this line, not beyond
                    // it, so "<U41" without the sign is A and the next line starts afresh.
                    while (j < line.size() && line[j] != '>')
                        text += line[j++];
                    if (j < line.size())
                        j++;
                    // A code point 0 adds nothing.
                    std::string u;
                    if (unicode_to_utf8(static_cast<unsigned>(get_unicode(text.c_str())), u))
                        out += u.c_str();
                    // Nothing before the notation may pair with what follows it, so in "<U41>\n"
                    // the \n is seen as an escape of its own.
                    p1 = p2 = p3 = 0;
                    i = j;
                    continue;
                }
                out += '<';
            }
            // A pair of backslashes gives one and is then forgotten. Without the clearing, the
            // second would pair again: three backslashes and an n must give a backslash and a
            // newline.
            if (p1 == '\\' && c == '\\') {
                out += '\\';
                p1 = p2 = p3 = 0;
                i++;
                continue;
            }
            // A single backslash adds nothing when it is met. It turns a following n into a
            // newline, and before another letter it simply disappears, as in "a\b", which gives
            // "ab".
            if (p1 == '\\' && c == 'n')
                out += '\n';
            else if (c != '<' && c != '\\')
                out += static_cast<char>(c);
            p3 = p2;
            p2 = p1;
            p1 = c;
            i++;
        }
        out += '\n';
    }
    (void)p3;
    // Lines are separated by newlines, not ended by them, so the one added after the last line
    // goes. One line without text thus gives an empty string.
    if (!out.empty())
        out.pop_back();
    return out;
}

}  // namespace

TEST(PersonalityFile, GeneratedDefinitionsFollowTheEscapeRule)
{
    // Backslash, less-than and U stand here several times, so that escapes and notations come up
    // often. A # is harmless inside a definition line, since the tab stands before it and it
    // cannot start a comment.
    static const char alphabet[] = "ab\\\\\\<<<UUn41>%#\t ";
    // A fixed seed gives the same files at each run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; i++) {
        std::vector<std::string> lines(1 + rng() % 3);
        std::string file = "bold_begin\n";
        for (auto &l : lines) {
            size_t n = rng() % 9;
            // `sizeof` counts the terminating NUL of the alphabet, which is left out of the
            // choice.
            for (size_t k = 0; k < n; k++)
                l += alphabet[rng() % (sizeof alphabet - 1)];
            file += "\t" + l + "\n";
        }
        file += "bold_end\n\tE\n";
        Loaded ld = load(file);
        ASSERT_EQ(ld.err, "") << testing::PrintToString(file);
        ASSERT_NE(tag(ld.p, "bold_begin"), nullptr);
        ASSERT_EQ(std::string(tag(ld.p, "bold_begin")), escape_rule(lines))
            << testing::PrintToString(file);
        ASSERT_STREQ(tag(ld.p, "bold_end"), "E") << testing::PrintToString(file);
    }
}

TEST(PersonalityFile, DefinitionBoundaries)
{
    struct {
        const char *what;
        std::string file;
        // Null and empty are different results: a name line directly followed by another name sets
        // an empty text, while a name line that ends with the file, without a newline, is not read
        // and sets nothing.
        const char *bold_begin;  // nullptr: not set
        const char *bold_end;
    } cases[] = {
        {"name followed by a name", "bold_begin\nbold_end\n\tE\n", "", "E"},
        {"empty definition at the end of the file", "bold_begin\n", "", nullptr},
        {"last definition line without a newline", "bold_begin\n\t[B]", "[B]", nullptr},
        {"two lines, no final newline", "bold_begin\n\t[B]\n\tmore", "[B]\nmore", nullptr},
        {"notation at the very end", "bold_begin\n\tx<U41>", "xA", nullptr},
        {"held-back less-than at the very end", "bold_begin\n\tab<", "ab", nullptr},
        {"last name line without a newline is not read", "bold_begin\n\t[B]\nbold_end",
         "[B]", nullptr},
        {"a lone name line without a newline", "bold_begin", nullptr, nullptr},
        {"a later definition replaces", "bold_begin\n\tone\nbold_begin\n\ttwo\n", "two", nullptr},
        {"comments and empty lines around", "#c\n\nbold_begin\n#c\n\tB\n\n#c\nbold_end\n\tE\n",
         "B", "E"},
        {"comment after the definition", "bold_begin\n\tB\n#c\n", "B", nullptr},
        {"a comment ends no definition", "bold_begin\n#x\n#y\n\tB\n", "B", nullptr},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        Loaded l = load(c.file);
        ASSERT_NE(l.p, nullptr);
        EXPECT_EQ(l.err, "");
        if (c.bold_begin) {
            EXPECT_STREQ(tag(l.p, "bold_begin"), c.bold_begin);
        } else {
            EXPECT_EQ(tag(l.p, "bold_begin"), nullptr);
        }
        if (c.bold_end) {
            EXPECT_STREQ(tag(l.p, "bold_end"), c.bold_end);
        } else {
            EXPECT_EQ(tag(l.p, "bold_end"), nullptr);
        }
    }
}

TEST(PersonalityFile, EveryTagNameIsKnown)
{
    std::string file;
    // Each tag gets its own name as its text, in angle brackets. A less-than followed by a letter
    // other than U is plain text, so the names come through unchanged.
    for (size_t i = 0; i < tag_name_count; i++)
        file += std::string(tag_names[i].name) + "\n\t<" + tag_names[i].name + ">\n";
    Loaded l = load(file);
    EXPECT_EQ(l.err, "");
    // Each name once: a file line reaches exactly one tag.
    std::set<std::string> names;
    // With a name twice in the table, the loop below could not tell which of the two members the
    // file had reached.
    for (size_t i = 0; i < tag_name_count; i++)
        EXPECT_TRUE(names.insert(tag_names[i].name).second) << tag_names[i].name;
    // Since the texts all differ, a name that wrote into another tag's member shows up here.
    for (size_t i = 0; i < tag_name_count; i++)
        EXPECT_EQ(std::string(tag(l.p, tag_names[i].name)), "<" + std::string(tag_names[i].name) + ">");
    // After all names of the table were used these two are still unset: no name in a file leads to
    // them.
    EXPECT_EQ(l.p->chars_nonbreaking_hyphen, nullptr);
    EXPECT_EQ(l.p->chars_optional_hyphen, nullptr);
}

// Messages for names that are neither tags nor aliases; "@" stands for the
// file's path.
TEST(PersonalityFile, UnknownNamesAndTheirLines)
{
    // Forty characters, all different, so the message shows exactly where a name was cut.
    const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    struct {
        const char *what;
        std::string file;
        std::vector<std::pair<std::string, int>> unknown;
    } cases[] = {
        {"wrong case, and its definition line", "Bold_begin\n\tx\n", {{"Bold_begin", 1}, {"\tx", 2}}},
        {"trailing space", "bold_begin \n", {{"bold_begin ", 1}}},
        {"leading space", " bold_begin\n", {{" bold_begin", 1}}},
        {"after a comment inside a definition", "bold_begin\n#c\nbad\n", {{"bad", 3}}},
        {"after a longer definition",
         "document_begin\n\tfirst\n#a comment\n\tsecond\nbad\n\tdef\n", {{"bad", 5}, {"\tdef", 6}}},
        {"an empty line ends a definition", "bold_begin\n\ta\n\n\tb\n", {{"\tb", 4}}},
        {"after comments and empty lines", "#c1\n#c2\n\nfoo\n", {{"foo", 4}}},
        {"definition lines of an unknown name", "foo\n\ta\n\tb\nbold_end\n\tE\n",
         {{"foo", 1}, {"\ta", 2}, {"\tb", 3}}},
        {"long name cut at 27", letters + "\nfoo\n", {{letters.substr(0, 27), 1}, {"foo", 2}}},
        {"name of 27", letters.substr(0, 27) + "\nfoo\n", {{letters.substr(0, 27), 1}, {"foo", 2}}},
        {"name of 28", letters.substr(0, 28) + "\nfoo\n", {{letters.substr(0, 27), 1}, {"foo", 2}}},
        {"tag name with padding past 27", "bold_begin" + std::string(20, ' ') + "\n\tB\n",
         {{"bold_begin" + std::string(17, ' '), 1}, {"\tB", 2}}},
        {"number with a trailing space", "65 \n", {{"65 ", 1}}},
        {"number then letters", "6x\n", {{"6x", 1}}},
        {"hex number", "0x41\n", {{"0x41", 1}}},
        {"lower-case u notation", "<u41>\n", {{"<u41>", 1}}},
        {"notation without the less-than", "U41\n", {{"U41", 1}}},
        {"a lone sign", "-\n", {{"-", 1}}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        Loaded l = load(c.file);
        ASSERT_NE(l.p, nullptr);
        std::string want;
        // Built after the load, because the path in the message is known only then. Comparing the
        // whole text checks the order of the messages too, and that there are no others.
        for (auto &[name, line] : c.unknown)
            want += unknown(name, line, l.path);
        EXPECT_EQ(l.err, want);
    }
    Loaded l = load("foo\n\ta\n\tb\nbold_end\n\tE\n");
    // The tabbed lines of an unknown name are reported one by one, but the valid name after them
    // is still read with its definition.
    EXPECT_STREQ(tag(l.p, "bold_end"), "E");
}

TEST(PersonalityFile, Aliases)
{
    // A decimal name must be a number to its last character, though leading blanks and a sign are
    // accepted as strtol accepts them. The last row has 28 digits, 26 zeros and then 65; cut to
    // 27, it ends in 06 and names code point 6, not 65.
    struct {
        const char *what;
        std::string name;
        int32_t code_point;
    } cases[] = {
        {"decimal", "8226", 8226},
        {"U notation", "<U2022>", 8226},
        {"U notation, short", "<U41>", 65},
        {"U notation, zeros", "<U0041>", 65},
        {"U notation, no closing sign", "<U41", 65},
        {"U notation with a sign", "<U+41>", 65},
        {"leading space", " 65", 65},
        {"plus sign", "+65", 65},
        {"negative", "-5", -5},
        {"zero", "0", 0},
        {"name of 27 digits", std::string(25, '0') + "65", 65},
        {"name of 28 digits, cut to 27", std::string(26, '0') + "65", 6},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        Loaded l = load(c.name + "\n\t[alias]\n");
        ASSERT_NE(l.p, nullptr);
        EXPECT_EQ(l.err, "");
        EXPECT_STREQ(l.p->alias(c.code_point), "[alias]");
        // The file must have made this alias and no other. The code point is passed along because
        // aliased() would not find -5 by itself.
        EXPECT_EQ(aliased(*l.p, {c.code_point}), std::vector<int32_t>{c.code_point});
    }
}

TEST(PersonalityFile, AliasesReplaceInPlace)
{
    Loaded l = load("8226\n\t*\n65\n\tA\n<U2022>\n\t+\n66\n\tB\n");
    EXPECT_EQ(l.err, "");
    EXPECT_STREQ(l.p->alias(8226), "+");
    // 0x2022 is 8226, so the third definition replaces the first, and three code points remain
    // from four definitions.
    EXPECT_EQ(aliased(*l.p), (std::vector<int32_t>{65, 66, 8226}));

    // Nor does the allocation figure count a second entry for it: a new code
    // point in its place costs one entry more.
    auto figure = [](const std::string &content) {
        // The same path for all calls. The figure includes the length of the path, so files of
        // different names could differ by more than what is measured.
        static const std::string path = temp_dir() + "/figure.conf";
        write_file(path, content);
        Personality p;
        Collected diag;
        EXPECT_TRUE(load_personality_file(p, path.c_str(), diag.diag));
        return p.loaded.count;
    };
    // The two files have the same length and the same texts and differ in one digit. The first
    // names four code points, the second three, and the difference is the 24 that one entry costs.
    EXPECT_EQ(figure("8226\n\t*\n65\n\tA\n<U2023>\n\t+\n66\n\tB\n") -
                  figure("8226\n\t*\n65\n\tA\n<U2022>\n\t+\n66\n\tB\n"),
              24u);
}

TEST(PersonalityFile, LayeringOnlyChangesWhatIsNamed)
{
    Loaded first = load(
        "bold_begin\n\t[B]\nbold_end\n\t[/B]\nitalic_begin\n\t[I]\n"
        "document_begin\n\t[D]\n65\n\tA1\n66\n\tB1\n");
    ASSERT_NE(first.p, nullptr);
    // Copies of the texts, not pointers to them, since the second load replaces some of these
    // tags.
    std::map<std::string, std::string> before;
    for (size_t i = 0; i < tag_name_count; i++) {
        const char *t = tag(first.p, tag_names[i].name);
        if (t)
            before[tag_names[i].name] = t;
    }
    // Reads onto the personality that first owns. second.owned stays empty, so first has to live
    // to the end of the test.
    Loaded second = load("bold_end\n\t[/B2]\n66\n\tB2\n67\n\tC2\n", first.p);
    EXPECT_EQ(second.p, first.p);
    EXPECT_EQ(second.err, "");
    for (size_t i = 0; i < tag_name_count; i++) {
        std::string name = tag_names[i].name;
        SCOPED_TRACE(name);
        const char *t = tag(second.p, name);
        // Three outcomes are possible for a tag: named in the second file, set by the first and
        // untouched, or still absent. All tags are walked through, so a change to one that neither
        // file names is found too.
        if (name == "bold_end") {
            EXPECT_STREQ(t, "[/B2]");
        } else if (before.count(name)) {
            EXPECT_EQ(std::string(t ? t : "(null)"), before[name]);
        } else {
            EXPECT_EQ(t, nullptr);
        }
    }
    EXPECT_STREQ(second.p->alias(65), "A1");
    EXPECT_STREQ(second.p->alias(66), "B2");
    EXPECT_STREQ(second.p->alias(67), "C2");
}

TEST(PersonalityFile, FileThatCannotBeOpened)
{
    std::string path = temp_dir() + "/missing.conf";
    Personality p;
    Collected first;
    // A missing file is reported but is no failure of the call, and the personality stays as it
    // was: empty here, and with its earlier tag in the second half.
    EXPECT_TRUE(load_personality_file(p, path.c_str(), first.diag));
    EXPECT_EQ(first.text, path + ": No such file or directory\n");
    EXPECT_EQ(tag(&p, "bold_begin"), nullptr);
    EXPECT_FALSE(p.has_aliases());

    set_tag(&p, "bold_begin", "[B]");
    Collected second;
    EXPECT_TRUE(load_personality_file(p, path.c_str(), second.diag));
    EXPECT_EQ(second.text, path + ": No such file or directory\n");
    EXPECT_STREQ(tag(&p, "bold_begin"), "[B]");
}

// The unknown-name message through the program, with the file found on the
// search path.
TEST(PersonalityFile, ProgramReportsUnknownNames)
{
    std::string dir = temp_dir();
    write_file(dir + "/p.conf", "bold_begin\n\t[B]\n#c\nBold_end\n\t[/B]\n");
    RunResult r = run_trovix({"-P", dir, "-t", "p", "--dump"}, "{\\rtf1 x}");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, unknown("Bold_end", 4, dir + "/p.conf") + unknown("\t[/B]", 5, dir + "/p.conf") +
                         "Dump mode.\n");
}

// ---- The reader against the line-by-line reader it replaced ---------------

namespace reference {

// The reader that came before, which read a personality file character by
// character through stdio, kept here as the model of the format: every
// name, escape, comment and line number of a file must come out the same
// from load_personality_file.  Its aliases land in the same record, and the
// code points it names are noted for the comparison.
struct Text {
    std::string s;
    // cap models the size of a growing buffer whose sizes go into the allocation figure; the
    // characters themselves are held by s.
    size_t cap = 16;
    Allocations &alloc;
    explicit Text(Allocations &a) : alloc(a) { alloc.add(cap); }
    void append(char c)
    {
        // Room for a terminating NUL is included, so the sixteenth character doubles 16 to 32. The
        // whole new size is added, not just the growth, which makes 48 for such a text. The
        // figures of both readers are compared, so the steps matter.
        if (s.size() + 1 >= cap) {
            cap *= 2;
            alloc.add(cap);
        }
        s += c;
    }
};

// Called when the name line has been read. It takes all comment and tabbed lines that follow,
// moves line_num on by the lines it ends, and returns a malloc'd text that the caller hands to
// keep(). With no such line the text is empty.
char *give_definition(FILE *f, int &line_num, Allocations &alloc)
{
    Text t(alloc);
    int p1 = 0, p2 = 0;
    std::string utf8;
    for (;;) {
        int c = fgetc(f);
        if (c == EOF)
            break;
        if (c == '#') {
            leave_line(f);
            line_num++;
            continue;
        }
        if (c != '\t') {
            // This character begins the next name line. It is given back so that the caller's
            // fgets reads that line whole.
            ungetc(c, f);
            break;
        }
        while ((c = fgetc(f)) != EOF && c != '\n') {
            if (p1 == '<') {
                if (c == 'U' && p2 != '\\') {
                    // Reads on from the stream itself, past the digits and the closing sign, so
                    // the loop continues after the notation. A line end is left in the stream and
                    // ends this definition line as usual.
                    if (get_unicode_utf8(f, alloc, utf8))
                        for (char u : utf8) {
                            // Code point 0 is encoded as a NUL byte and must add nothing to the
                            // text.
                            if (u == 0)
                                break;
                            t.append(u);
                        }
                    p1 = p2 = 0;
                    continue;
                }
                t.append('<');
            }
            if (p1 == '\\' && c == '\\') {
                t.append('\\');
                p1 = p2 = 0;
                continue;
            }
            if (p1 == '\\' && c == 'n')
                t.append('\n');
            else if (c != '<' && c != '\\')
                t.append(static_cast<char>(c));
            p2 = p1;
            p1 = c;
        }
        // The file stopped inside this line, so no newline is added and no line is counted.
        if (c == EOF)
            break;
        t.append('\n');
        line_num++;
    }
    // The newline added after the last line is not part of the definition: a line "a\n", with the
    // escape, has by now given a and two newlines, and one of them stays.
    if (!t.s.empty() && t.s.back() == '\n')
        t.s.pop_back();
    char *text = static_cast<char *>(malloc(t.s.size() + 1));
    memcpy(text, t.s.c_str(), t.s.size() + 1);
    return text;
}

// Returns 0 when the name was a tag or an alias, and by then its definition has been read and
// line_num has moved. Returns 1 for any other name, with nothing read from the file.
int match_name(const char *name, Personality &p, std::set<int32_t> &named, FILE *f, int &line_num)
{
    Allocations &alloc = p.loaded;
    bool may_be_tag = name[0] >= 'a' && name[0] <= 'z';
    for (size_t i = 0; may_be_tag && i < tag_name_count; i++) {
        if (strcmp(name, tag_names[i].name) == 0) {
            p.*(tag_names[i].field) = p.keep(give_definition(f, line_num, alloc));
            return 0;
        }
    }
    char *end = nullptr;
    long number = strtol(name, &end, 10);
    // At least one digit was read and nothing follows the number. "65 " fails because strtol stops
    // at the blank, and "-" because no number was found.
    bool is_number = end != name && *end == 0;
    if (is_number || strncmp(name, "<U", 2) == 0) {
        // The number is cut to 32 bits: where long has 64, 4294967361 is 2^32 + 65 and names code
        // point 65. For a notation the two characters "<U" are skipped.
        int32_t cp = is_number ? static_cast<int32_t>(number) : get_unicode(name + 2);
        named.insert(cp);
        // set_alias() tells whether the code point had an alias already. Only a new one takes
        // another entry, and the 24 of that entry are counted here.
        if (!p.set_alias(cp, p.keep(give_definition(f, line_num, alloc))))
            alloc.add(24);
        return 0;
    }
    return 1;
}

void load(Personality &p, std::set<int32_t> &named, const char *path, const Diag &diag)
{
    FILE *f = fopen(path, "r");
    if (f == nullptr) {
        diag.printf("%s: %s\n", path, strerror(errno));
        return;
    }
    // Counted after the file was opened, so a missing file leaves the figure unchanged.
    p.loaded.add(strlen(path) + 1);
    int line_num = 1;
    // fgets leaves room for the NUL, so at most 28 characters of a line arrive: a name of 27 and
    // its newline, or the first 28 characters of a longer line.
    char line[29];
    // Reaching the end of the file while reading a line stops the loop before that line is used;
    // this is why a last name without a newline is not read.
    while (fgets(line, sizeof line, f) && !feof(f)) {
        // Kept, because match_name() moves line_num over the definition while the message needs
        // the line of the name.
        int this_line = line_num;
        line_num++;
        size_t len = strlen(line);
        // The newline did not fit into the buffer, or a NUL byte hides it. The rest of the line is
        // skipped, so that it is not taken for another name.
        if (len > 0 && line[len - 1] != '\n')
            leave_line(f);
        if (line[0] == '\n' || line[0] == '#')
            continue;
        // Removes the last character whatever it is: the newline of a normal line, or the 28th
        // character of a long one, which is how such a name comes to be cut to 27.
        if (len > 0)
            line[len - 1] = 0;
        if (match_name(line, p, named, f, line_num) == 1)
            diag.printf("trovix: unknown name \"%s\" in line %d of \"%s\"\n", line, this_line, path);
    }
    fclose(f);
}

}  // namespace reference

namespace {

// One personality loaded by both readers, file after file.
struct BothReaders {
    Personality now, before;
    // Filled by the reference reader alone. It keeps the code points of all files loaded so far,
    // so that compare() also looks at aliases from the first file after the second was read.
    std::set<int32_t> named;  // every code point the files name
    void load(const std::string &path)
    {
        Collected a, b;
        EXPECT_TRUE(load_personality_file(now, path.c_str(), a.diag));
        reference::load(before, named, path.c_str(), b.diag);
        // The messages contain names, lines and the path, so equal texts mean that both readers
        // cut and counted in the same way.
        EXPECT_EQ(a.text, b.text);
    }
    // Every tag and every alias the same, and the allocation figure.
    void compare() const
    {
        auto same = [](const char *x, const char *y) {
            // An absent tag and an empty one are not the same, and strcmp must not be given a null
            // pointer.
            return (x == nullptr && y == nullptr) || (x && y && strcmp(x, y) == 0);
        };
        for (size_t i = 0; i < tag_name_count; i++)
            EXPECT_TRUE(same(now.*(tag_names[i].field), before.*(tag_names[i].field)))
                << tag_names[i].name;
        // The same count and the same text for every code point named: the
        // same aliases.
        EXPECT_EQ(now.alias_count(), before.alias_count());
        // Looking at the named code points alone would miss an alias set under a wrong one; the
        // equal counts above close that gap.
        for (int32_t cp : named)
            EXPECT_TRUE(same(now.alias(cp), before.alias(cp))) << "alias of " << cp;
        EXPECT_EQ(now.loaded.count, before.loaded.count);
    }
};

// A personality file made of the pieces the format has, with the cases at
// its edges: names around the 28-byte line buffer, numbers strtol reads in
// odd ways, NUL bytes, escapes and notations across line ends, comments
// inside definitions, and a file that stops anywhere.
std::string generated_file(std::mt19937 &rng)
{
    auto pick = [&](std::initializer_list<const char *> list) {
        return std::string(*(list.begin() + rng() % list.size()));
    };
    auto some = [&](const std::string &alphabet, size_t most) {
        std::string s;
        for (size_t n = rng() % (most + 1); n > 0; n--)
            s += alphabet[rng() % alphabet.size()];
        return s;
    };
    // The NUL byte is why this is a string with a length: as a plain C string the alphabet would
    // end before it.
    static const std::string text_bytes = std::string("ab\\\\\\<<<UUUn41F>>%#\t x0-+\xe9\xff", 28) + '\0';
    std::string file;
    for (int records = 1 + rng() % 12; records > 0; records--) {
        switch (rng() % 12) {
        case 0: case 1: case 2:
            file += pick({"bold_begin", "bold_end", "document_begin", "chars.bullet", "unisymbol_print",
                          "fontsize_begin", "Bold_begin", "bold_begin ", "bold_beginx"});
            break;
        case 3: case 4: case 5:
            // From -40000 to 69999, so negative numbers and some beyond the BMP come up. The cast
            // comes before the subtraction, which would wrap around if done unsigned.
            file += std::to_string(static_cast<int32_t>(rng() % 110000) - 40000);
            break;
        case 6:
            // The digits chosen next are put directly after this prefix, so the large ones grow
            // beyond the range of long and the long run of zeros pushes the name up to the point
            // where it is cut. The empty ending stands twice, so half of these names end in the
            // number.
            file += pick({"", "+", " ", "-", "0", "00000000000000000000000000", "4294967361", "-0",
                          "99999999999999999999", "2147483648", "-2147483649"}) +
                    std::to_string(rng() % 70000) + pick({"", "", " ", "x"});
            break;
        case 7:
            file += "<U" + pick({"", "U", "+", " ", "0x", "-"}) + some("0123456789abcdefABCDEFG", 9) +
                    pick({">", "", ">x", ">>"});
            break;
        case 8:
            file += some(std::string("abcdefghijklmnopqrstuvwxyz_.0123456789 <U>#\t", 45) + '\0', 32);
            break;
        case 9:
            file += pick({"#", "#comment", "", "\t", "\tstray", " "});
            break;
        case 10:
            // Twenty to 31 characters of padding bring these names below, at and above the length
            // of 27 where a name is cut.
            file += std::string(pick({"bold_begin", "12", "<U41>", "#c", "x"})) +
                    std::string(20 + rng() % 12, pick({" ", "0", "x"})[0]);
            break;
        default:
            // The newline in this alphabet breaks the piece into several short lines, some of them
            // empty.
            file += some(std::string("ab1\n", 4) + '\0', 6);
            break;
        }
        file += '\n';
        for (int lines = rng() % 4; lines > 0; lines--) {
            if (rng() % 8 == 0)
                file += "#" + some("abc\\<", 4) + "\n";
            // One line in six may have up to 40 characters, enough to pass the 16 at which the
            // counted buffer grows; the others have at most 8.
            file += "\t" + some(text_bytes, rng() % 6 == 0 ? 40 : 8) + "\n";
        }
    }
    // Half of the files stay whole. A quarter lose their last newline, and a quarter are cut at
    // any point, which may leave an empty file or the middle of a notation.
    switch (rng() % 4) {
    case 0:
        file.pop_back();  // no newline at the end
        break;
    case 1:
        file.resize(rng() % (file.size() + 1));  // stopped anywhere
        break;
    }
    return file;
}

}  // namespace

TEST(PersonalityFile, GeneratedFilesReadAsBefore)
{
    static const std::string dir = temp_dir();
    std::mt19937 rng(16);
    for (int i = 0; i < 3000; i++) {
        std::string first = generated_file(rng), second = generated_file(rng);
        SCOPED_TRACE(testing::PrintToString(first) + " then " + testing::PrintToString(second));
        // New files each time: rewriting one waits for the disk.
        std::string a = dir + "/a" + std::to_string(i), b = dir + "/b" + std::to_string(i);
        write_file(a, first);
        write_file(b, second);
        // The second file is read over the first, so replaced tags and aliases are compared too.
        // The check after the first load shows which of the two files brought a difference.
        BothReaders r;
        r.load(a);
        r.compare();
        r.load(b);
        r.compare();
        unlink(a.c_str());
        unlink(b.c_str());
        // After a first failure nothing more is generated, so the report shows one pair of files.
        // The files are already removed at this point.
        if (testing::Test::HasFailure())
            break;
    }
}

// The shipped personalities, and two of them over each other.
TEST(PersonalityFile, ShippedFilesReadAsBefore)
{
    const std::string share = TROVIX_SOURCE_DIR "/share/";
    for (const char *name : {"html", "latex", "md", "rtf", "text", "vt"}) {
        SCOPED_TRACE(name);
        BothReaders r;
        r.load(share + name + ".conf");
        // Both readers would also agree on a file that is missing, with the same message and no
        // aliases; this makes sure that something was read.
        EXPECT_GT(r.now.alias_count(), 100u);
        r.compare();
    }
    BothReaders r;
    r.load(share + "text.conf");
    r.load(share + "html.conf");
    r.compare();
    // A directory reads as an empty file, a missing file is reported.
    r.load(share);
    r.load(share + "missing.conf");
    r.compare();
}

// ---- Writing tags ---------------------------------------------------------

TEST(SafePrintf, PlaceholdersAndEscapes)
{
    // The result is -1 when a placeholder found no argument, and that placeholder is left out:
    // "%%" with x gives "x" and -1. Spare arguments are ignored with result 0. A backslash counts
    // only directly before a percent sign, so "\%%" gives "%x" and "a\b" stays as it is. Arguments
    // are written unread: "50%" as an argument keeps its sign.
    struct {
        const char *tag;
        std::vector<const char *> args;
        const char *out;
        int result;
    } cases[] = {
        {"a%b", {}, "ab", -1},
        {"%", {"x"}, "x", 0},
        {"50\\%", {}, "50%", 0},
        {"[%]", {"a", "b"}, "[a]", 0},
        {nullptr, {}, "", 0},
        {nullptr, {"x"}, "", 0},
        {"", {}, "", 0},
        {"plain", {}, "plain", 0},
        {"%%", {"x"}, "x", -1},
        {"%-%", {"a", "b"}, "a-b", 0},
        {"a%b%c", {"X"}, "aXbc", -1},
        {"%", {}, "", -1},
        {"\\\\%", {}, "\\%", 0},
        {"\\%%", {"x"}, "%x", 0},
        {"a\\b", {}, "a\\b", 0},
        {"\\", {}, "\\", 0},
        {"%\\", {"x"}, "x\\", 0},
        {"%", {"50%"}, "50%", 0},
        {"%", {"\\%"}, "\\%", 0},
        {"<%|%|%>", {"1", "2", "3"}, "<1|2|3>", 0},
        {"\\%\\%", {}, "%%", 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.tag ? c.tag : "(null)");
        Captured out;
        int r = safe_printf(*out.sink, static_cast<int>(c.args.size()), c.tag, c.args.data());
        EXPECT_EQ(out.take(), c.out);
        EXPECT_EQ(r, c.result);
    }
}

// The conversion writes a tag with no escape and at most one placeholder
// from its shape, found once by the tag's address: as safe_printf would.
TEST(PlainTags, ShapesWriteWhatTheTagWrites)
{
    PlainTags tags;
    const char *list[] = {"<b>", "", "plain", "%", "a%b", "[%]", "<span style=\"color:%\">",
                          "50\\%", "%%", "a%b%c", "\\\\%", "a\\b", "%\\", "\\textbf{%}"};
    for (const char *tag : list) {
        SCOPED_TRACE(tag);
        // A copy, while the second result is a reference: if both referred to the same stored
        // shape, the comparison would prove nothing.
        PlainTags::Shape first = tags.shape(tag);
        const PlainTags::Shape &again = tags.shape(tag);
        EXPECT_EQ(first.len, again.len);
        EXPECT_EQ(first.hole, again.hole);
        if (first.len < 0) {
            // A negative length means that the tag has no shape. That is expected for an escaped
            // percent sign and for more than one placeholder, as in "50\%" and "%%".
            EXPECT_TRUE(strstr(tag, "\\%") || std::count(tag, tag + strlen(tag), '%') > 1);
            continue;  // written the general way
        }
        // The null pointer stands for a call without arguments. It needs the cast, since the
        // braces must hold values of one type.
        for (const char *arg : {static_cast<const char *>(nullptr), "x"}) {
            if (arg == nullptr && first.hole >= 0)
                continue;  // a placeholder with nothing for it: the general way
            // hole is the position of the placeholder, negative when there is none. For "[%]" it
            // is 1: the text before it is "[", the text after it starts at 2, and with x the
            // result is "[x]". An argument for a tag without a placeholder is not used.
            std::string t(tag);
            std::string built =
                first.hole < 0 ? t : t.substr(0, first.hole) + arg + t.substr(first.hole + 1);
            Captured out;
            EXPECT_EQ(safe_printf(*out.sink, arg ? 1 : 0, tag, &arg), 0);
            EXPECT_EQ(out.take(), built);
        }
    }
}

// Numbers go into tags through format_long: every length of number, both
// signs, and the ends of the range read as printf writes them.
TEST(FormatLong, WritesWhatPrintfWrites)
{
    const long values[] = {0, 5, 9, 10, 42, 99, 100, 101, 962, 999, 1000, 9999, 10000, 21295,
                           65535, 100000, 1234567, 2147483647L, 9223372036854775807L};
    // The smallest long is written as -v - 1, because its positive counterpart does not fit into a
    // long. For the other values the third entry just repeats the second.
    for (long v : values)
        for (long x : {v, -v, v == 9223372036854775807L ? -v - 1 : -v}) {
            // The longest number, the smallest long, has 19 digits and a sign, so 32 bytes hold it
            // with its NUL.
            char got[32], want[32];
            int n = format_long(x, got);
            snprintf(want, sizeof want, "%ld", x);
            EXPECT_STREQ(got, want);
            EXPECT_EQ(n, static_cast<int>(strlen(want)));
        }
}

// Parameters are read as strtol reads them (its clamping at the ends of
// long included), then cut to int.
TEST(ParseInt, ReadsWhatStrtolReads)
{
    const char *cases[] = {"0", "962", "-21295", "  12", "\t-7x", "+5", "12abc", "", "-", "x1",
                           "2147483647", "2147483648", "-2147483649", "123456789012345678",
                           "9223372036854775807", "9223372036854775808", "-9223372036854775808",
                           "-9223372036854775809", "99999999999999999999999", "00000000000000000000042",
                           "12345678", "-12345678", "123456789", "-123456789x", "1-2"};
    for (const char *s : cases) {
        // The cast matters at the ends: 2147483648 fits into a 64-bit long but becomes -2147483648
        // as an int, and 9223372036854775808 is first clamped to the largest long, whose lower 32
        // bits give -1.
        EXPECT_EQ(parse_int(s), static_cast<int>(strtol(s, nullptr, 10))) << s;
        EXPECT_EQ(parse_param(s), parse_int(s)) << s;
    }
}

TEST(SafePrintf, TagWithTooManyPlaceholdersIsReported)
{
    Personality p;
    set_tag(&p, "bold_begin", "[%]");
    set_tag(&p, "font_begin", "<%|%>");
    set_tag(&p, "chars.bullet", "*");
    struct {
        const char *what;
        // The tag is passed as a member, and the message still has to show the name under which a
        // file sets it.
        TagField field;
        std::vector<const char *> args;
        const char *out;
        const char *err;
    } cases[] = {
        {"no argument", &Personality::bold_begin, {}, "[]",
         "Tag name \"bold_begin\" do not take so many arguments"},
        {"one argument, two placeholders", &Personality::font_begin, {"Arial"}, "<Arial|>",
         "Tag name \"font_begin\" do not take so many arguments"},
        {"dotted name", &Personality::chars_bullet, {"x"}, "*", ""},
        {"absent tag", &Personality::bold_end, {}, "", ""},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        Captured out;
        Collected err;
        // The tag is written even when it asks for more than it is given, with the open
        // placeholders left out: "<%|%>" with Arial gives "<Arial|>" and one message. Too many
        // arguments and an absent tag are no reason for a message.
        write_tag(*out.sink, p, err.diag, c.field, static_cast<int>(c.args.size()), c.args.data());
        EXPECT_EQ(out.take(), c.out);
        EXPECT_EQ(err.text, c.err);
    }
}

TEST(AssembleString, FirstPlaceholderTakesTheNumber)
{
    struct {
        const char *tag;
        int value;
        const char *result;
    } cases[] = {
        {"(%)", 233, "(233)"},
        {"%-%", 5, "5-"},
        {"a\\%b", 7, "a%b"},
        {"a\\%b%", 7, "a%b7"},
        {"plain", 1, "plain"},
        {"", 1, ""},
        {"%", 0, "0"},
        {"%", -1, "-1"},
        {"%", -2147483647 - 1, "-2147483648"},
        {"%", 2147483647, "2147483647"},
        {"[U+%]", 8226, "[U+8226]"},
        {"&#%;", 233, "&#233;"},
        {"\\\\%", 3, "\\%"},
        {"a\\b", 3, "a\\b"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.tag);
        Allocations alloc;
        // Filled beforehand, to show that the result replaces the old text and is not added to it.
        std::string s = "old";
        // The first unescaped placeholder takes the number and later ones vanish: "%-%" with 5
        // gives "5-". An escaped one is not counted, so "a\%b%" with 7 gives "a%b7".
        ASSERT_TRUE(assemble_string(c.tag, c.value, alloc, s));
        EXPECT_EQ(s, c.result);
    }
    Allocations alloc;
    std::string s;
    // An absent tag is told apart from an empty one by the return value: null gives false, ""
    // gives true and an empty text.
    EXPECT_FALSE(assemble_string(nullptr, 5, alloc, s));
}

// ---- Font sizes -----------------------------------------------------------

namespace {
// Both values lie outside the standard sizes, so they cannot be confused with a size in the
// `chosen` column. The sizes asked for may be 0 or negative.
constexpr int GENERIC = -1;
constexpr int FATAL = 0;

std::unique_ptr<Personality> size_personality(const std::vector<int> &sizes, bool generic)
{
    auto p = std::make_unique<Personality>();
    for (int s : sizes) {
        // The size stands in the text of its tags, so the output tells which pair was chosen.
        std::string b = "[b" + std::to_string(s) + "]", e = "[e" + std::to_string(s) + "]";
        set_tag(p.get(), "fontsize" + std::to_string(s) + "_begin", b.c_str());
        set_tag(p.get(), "fontsize" + std::to_string(s) + "_end", e.c_str());
    }
    if (generic) {
        set_tag(p.get(), "fontsize_begin", "[fs %]");
        set_tag(p.get(), "fontsize_end", "[/fs %]");
    }
    return p;
}
}  // namespace

TEST(FontSize, ChoiceOfTags)
{
    const std::vector<int> all = {8, 10, 12, 14, 18, 24, 36, 48};
    // The tags of the exact size come first, then the generic pair, and a substitute is looked for
    // when both are missing: 12 with tags for 8 and 14 still takes the generic pair if there is
    // one. Among substitutes, 15 lies nearer to 14 than to 18, while 16 lies in the middle and
    // goes up. The last resort does not include 24, 36 and 48, so 50 with tags for 24 alone is
    // fatal.
    struct {
        int size;
        std::vector<int> sizes;  // standard sizes whose tags are set
        bool generic;            // fontsize_begin and fontsize_end set
        int chosen;              // the size whose tags are written, GENERIC or FATAL
    } cases[] = {
        {12, {12}, false, 12},
        {12, all, true, 12},
        {13, {}, true, GENERIC},
        {12, {8, 14}, true, GENERIC},
        {13, {12, 14}, false, 14},
        {16, {14, 18}, false, 18},
        {50, {24}, false, FATAL},
        {41, {48}, false, 48},
        {40, {48}, false, FATAL},
        // A standard size without its own tags starts at the next larger one.
        {12, {10, 14}, false, 14},
        {8, {10, 12}, false, 10},
        {10, {8, 18}, false, 18},
        {24, {8, 36}, false, 36},
        {24, {8, 48}, false, 8},
        {36, {48}, false, FATAL},
        {36, {24}, false, FATAL},
        {48, {36}, false, FATAL},
        {48, {12, 36}, false, 12},
        // Other sizes start at the nearest, ties going up.
        {5, {8}, false, 8},
        {5, {10}, false, 10},
        {0, {8}, false, 8},
        {-4, {10}, false, 10},
        {9, {8, 12}, false, 12},
        {9, {8}, false, 8},
        {11, {10, 12}, false, 12},
        {15, {14, 18}, false, 14},
        {20, {18, 24}, false, 18},
        {21, {18, 24}, false, 24},
        {29, {24, 36}, false, 24},
        {30, {24, 36}, false, 36},
        {30, {24}, false, FATAL},
        {42, {36, 48}, false, 48},
        {42, {36}, false, FATAL},
        {100, {8}, false, 8},
        // The last resort, in the order 12, 14, 10, 18, 8.
        {30, {8, 10, 12, 14, 18}, false, 12},
        {100, {8, 10, 14, 18}, false, 14},
        {100, {8, 10, 18}, false, 10},
        {100, {8, 18}, false, 18},
        {50, {}, false, FATAL},
    };
    for (auto &c : cases) {
        std::string sizes;
        for (int s : c.sizes)
            sizes += " " + std::to_string(s);
        SCOPED_TRACE("size " + std::to_string(c.size) + " with" + sizes +
                     (c.generic ? " and fontsize_begin" : ""));
        auto p = size_personality(c.sizes, c.generic);
        Captured out;
        Collected err;
        if (c.chosen == FATAL) {
            // The conversion stops there; the line is added where it is caught.
            for (auto stdsize : {begin_std_fontsize, end_std_fontsize}) {
                try {
                    stdsize(*out.sink, *p, err.diag, c.size);
                    // Reached only when the call returned without throwing.
                    ADD_FAILURE() << "no fatal error";
                } catch (const FatalError &e) {
                    EXPECT_STREQ(e.message,
                                 "output personality lacks sufficient font size change capability");
                }
                // The choice fails before anything is written, so no half of a tag reaches the
                // output.
                EXPECT_EQ(out.take(), "");
            }
            EXPECT_EQ(err.text, "");
            continue;
        }
        std::string b, e;
        if (c.chosen == GENERIC) {
            b = "[fs " + std::to_string(c.size) + "]";
            e = "[/fs " + std::to_string(c.size) + "]";
        } else {
            b = "[b" + std::to_string(c.chosen) + "]";
            e = "[e" + std::to_string(c.chosen) + "]";
        }
        begin_std_fontsize(*out.sink, *p, err.diag, c.size);
        // Taken between the two calls, so that each tag is checked by itself; together they must
        // name the same size, or the output would close what it had not opened.
        EXPECT_EQ(out.take(), b);
        end_std_fontsize(*out.sink, *p, err.diag, c.size);
        EXPECT_EQ(out.take(), e);
        EXPECT_EQ(err.text, "");
    }
}

// The fatal case in a real run: a personality with no font-size tags.
TEST(FontSize, ProgramStopsWithoutSizeTags)
{
    std::string dir = temp_dir();
    write_file(dir + "/nosize.conf", "bold_begin\n\t[B]\n");
    write_file(dir + "/onesize.conf", "fontsize12_begin\n\t[b12]\nfontsize12_end\n\t[e12]\n");
    RunResult r = run_trovix({"-P", dir, "--nosize"}, "{\\rtf1\n\\fs24 x}");
    EXPECT_EQ(r.status, 10);
    EXPECT_EQ(r.err, "Error (line 1): output personality lacks sufficient font size change "
                     "capability\n");
    // \fs counts half points, so 50 asks for size 25. No tags near it are set, and the pair for 12
    // is found as the last resort.
    r = run_trovix({"-P", dir, "--onesize"}, "{\\rtf1\n\\fs50 x}");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("[b12]x[e12]"), std::string::npos) << r.out;
}

TEST(FontSize, GenericTagWithTooManyPlaceholders)
{
    auto p = size_personality({}, false);
    set_tag(p.get(), "fontsize_begin", "<%:%>");
    Captured out;
    Collected err;
    // The generic tag is given one argument, the size. The second placeholder stays empty, and the
    // message names the tag while the output is still written.
    begin_std_fontsize(*out.sink, *p, err.diag, 13);
    EXPECT_EQ(out.take(), "<13:>");
    EXPECT_EQ(err.text, "Tag name \"fontsize_begin\" do not take so many arguments");
}

// ---- Character translation ------------------------------------------------

namespace {

// What a conversion sets up to translate characters through a personality:
// its charmaps, found on the tests' search path (which holds share/, with
// SYMBOL.charmap), its allocation figure and its diagnostics.
struct Translator {
    // The order of the members matters: charmaps is built from the three before it, and tr from
    // charmaps, alloc and err. In another order they would be given members not yet constructed.
    SearchPath path;
    Allocations alloc;
    Collected err;
    Charmaps charmaps{path, alloc, err.diag, false};
    Translation tr;
    Translator(const Personality &p, bool noremap = false)
        : tr(p, charmaps, alloc, err.diag, noremap)
    {
        // Set after charmaps was built, so charmaps works with the path as it is at the time of a
        // lookup. Nothing may be translated before this has run.
        path.path = test_search_path;
        EXPECT_GT(path.check(), 0u);
    }
};

struct CharCase {
    const char *what;
    const char *encoding;
    int ch;
    std::vector<std::pair<int32_t, const char *>> aliases;
    const char *unisymbol;
    // Null and "" differ: byte 0 of CP1252 is translated to an empty text, while a byte without a
    // mapping gives null.
    const char *result;  // nullptr: cannot be translated
};

}  // namespace

TEST(TranslateChar, Cases)
{
    // An alias is looked for first, by code point: byte 0x80 of CP1252 is U+20AC, so the alias for
    // 8364 is used and the one for 128 is not. Next comes unisymbol_print, for code points above
    // 127, which is why byte 0x61 of SYMBOL, alpha, is written with it. What is left is written as
    // the original byte, not as its code point.
    const CharCase cases[] = {
        {"alias", "CP1252", 0xe9, {{233, "&eacute;"}}, nullptr, "&eacute;"},
        {"unisymbol_print", "CP1252", 0xe9, {}, "[U+%]", "[U+233]"},
        {"neither: the byte itself", "CP1252", 0xe9, {}, nullptr, "\xe9"},
        {"alias before unisymbol_print", "CP1252", 0xe9, {{233, "e'"}}, "[U+%]", "e'"},
        {"ASCII with unisymbol_print", "CP1252", 'A', {}, "[U+%]", "A"},
        {"ASCII alias", "CP1252", 'A', {{65, "[A]"}}, nullptr, "[A]"},
        {"code point differs from the byte", "CP1252", 0x80, {}, "[U+%]", "[U+8364]"},
        {"alias by code point", "CP1252", 0x80, {{8364, "EUR"}, {128, "no"}}, nullptr, "EUR"},
        {"byte, not code point, when plain", "CP1252", 0x80, {}, nullptr, "\x80"},
        {"byte the code page lacks", "CP1252", 0x81, {}, "[U+%]", nullptr},
        {"letter case of the name", "cp1252", 0xe9, {}, "[U+%]", "[U+233]"},
        {"byte 0", "CP1252", 0, {}, nullptr, ""},
        {"charmap alias", "SYMBOL", 0x61, {{945, "alpha"}}, nullptr, "alpha"},
        // The code point decides, not the byte: Symbol's a is alpha.
        {"charmap byte not above 127", "SYMBOL", 0x61, {}, "[U+%]", "[U+945]"},
        {"charmap byte not above 127, plain", "SYMBOL", 0x61, {}, nullptr, "a"},
        // Symbol's quotation mark is U+2200; written as the byte itself, it
        // is the quotation mark the format escapes.
        {"escaped byte through a charmap", "SYMBOL", '"', {{'"', "&quot;"}}, nullptr, "&quot;"},
        {"charmap byte above 127", "SYMBOL", 0xe5, {}, "[U+%]", "[U+8721]"},
        {"charmap byte above 127, plain", "SYMBOL", 0xe5, {}, nullptr, "\xe5"},
        {"charmap byte unmapped", "SYMBOL", 0, {}, nullptr, nullptr},
        {"incomplete UTF-8", "UTF-8", 0xc3, {}, nullptr, nullptr},
        {"UTF-8 ASCII", "UTF-8", 'z', {}, nullptr, "z"},
        // No converter at all: printable ASCII still stands for itself.
        {"unknown encoding, letter", "NO-SUCH-CODEPAGE", 'A', {}, "[U+%]", "A"},
        {"unknown encoding, alias", "NO-SUCH-CODEPAGE", 'A', {{65, "[A]"}}, nullptr, "[A]"},
        {"unknown encoding, space", "NO-SUCH-CODEPAGE", ' ', {}, nullptr, " "},
        {"unknown encoding, tilde", "NO-SUCH-CODEPAGE", '~', {}, nullptr, "~"},
        {"unknown encoding, high byte", "NO-SUCH-CODEPAGE", 0xe9, {{233, "e"}}, "[U+%]", nullptr},
        {"unknown encoding, DEL", "NO-SUCH-CODEPAGE", 0x7f, {}, nullptr, nullptr},
        {"unknown encoding, control", "NO-SUCH-CODEPAGE", 0x1f, {}, nullptr, nullptr},
    };
    for (const CharCase &c : cases) {
        SCOPED_TRACE(c.what);
        Personality p;
        for (auto &[cp, text] : c.aliases)
            add_alias(&p, cp, text);
        if (c.unisymbol)
            set_tag(&p, "unisymbol_print", c.unisymbol);
        // A new one for each case, after the aliases and tags are in place, so that nothing kept
        // from an earlier case can answer this one.
        Translator t(p);
        const char *r = t.tr.translate_char(c.encoding, c.ch);
        EXPECT_EQ(t.err.text, "");
        if (c.result == nullptr) {
            EXPECT_EQ(r, nullptr) << r;
        } else {
            EXPECT_STREQ(r, c.result);
        }
        // A second call gives the same text.
        const char *again = t.tr.translate_char(c.encoding, c.ch);
        if (c.result) {
            EXPECT_STREQ(again, c.result);
        }
    }
}

TEST(TranslateChar, EncodingsInAnyLetterCaseAgree)
{
    Personality p;
    set_tag(&p, "unisymbol_print", "<%>");
    Translator t(p);
    for (int ch = 0; ch < 256; ch++) {
        SCOPED_TRACE(ch);
        const char *a = t.tr.translate_char("CP1252", ch);
        // Copied at once, because the returned text is not relied on past the next call. Bytes
        // without a mapping, such as 0x81, are compared as "(null)".
        std::string sa = a ? a : "(null)";
        const char *b = t.tr.translate_char("cp1252", ch);
        std::string sb = b ? b : "(null)";
        // Uses another encoding between the two spellings, so that the second cannot be answered
        // just because its converter was the last in use. CP437 maps all 256 bytes, hence the
        // assertion below.
        const char *c = t.tr.translate_char("CP437", ch);  // another converter in between
        ASSERT_NE(c, nullptr);
        const char *d = t.tr.translate_char("Cp1252", ch);
        std::string sd = d ? d : "(null)";
        EXPECT_EQ(sa, sb);
        EXPECT_EQ(sa, sd);
    }
}

// Without remapping every byte stands for itself, in any encoding, but an
// ASCII character the format escapes is still escaped.
TEST(TranslateChar, NoRemapGivesEveryByteAsItIs)
{
    Personality p;
    add_alias(&p, 65, "[A]");
    add_alias(&p, 0xe9, "e'");
    set_tag(&p, "unisymbol_print", "[U+%]");
    Translator t(p, true);
    for (const char *enc : {"NO-SUCH-CODEPAGE", "CP1252", "SYMBOL"}) {
        for (int ch = 0; ch < 256; ch++) {
            SCOPED_TRACE(std::string(enc) + " " + std::to_string(ch));
            const char *r = t.tr.translate_char(enc, ch);
            ASSERT_NE(r, nullptr);
            // The alias for A is used because it is ASCII. The one for 0xE9 and unisymbol_print
            // are set as well, and the checks below show that neither is.
            if (ch == 65) {
                EXPECT_STREQ(r, "[A]");
                continue;
            }
            EXPECT_EQ(static_cast<unsigned char>(r[0]), ch);
            // For byte 0 the text is empty and r[0] is its terminating NUL; r[1] would lie behind
            // the end of the string.
            if (ch != 0) {
                EXPECT_EQ(r[1], 0);
            }
        }
    }
    EXPECT_EQ(t.err.text, "");
}

TEST(TranslateChar, BadCharacterCodes)
{
    Personality p;
    Translator t(p);
    struct {
        int ch;
        const char *err;
    } cases[] = {
        {256, "op_translate_char called with bad char 0x100\n"},
        {1000, "op_translate_char called with bad char 0x3e8\n"},
        {-1, "op_translate_char called with bad char 0xffffffff\n"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.ch);
        // One translator serves all three codes, so the message of the last one is removed first.
        t.err.text.clear();
        EXPECT_EQ(t.tr.translate_char("CP1252", c.ch), nullptr);
        // The code is printed as an unsigned hexadecimal number, which is why -1 appears as
        // 0xffffffff.
        EXPECT_EQ(t.err.text, c.err);
    }
}

namespace {
// Four bytes for a code point, most significant first, which is the form translate_units() reads:
// 0xE9 becomes 00 00 00 E9.
std::string units(const std::vector<uint32_t> &cps)
{
    std::string s;
    for (uint32_t cp : cps) {
        s += static_cast<char>(cp >> 24);
        s += static_cast<char>(cp >> 16);
        s += static_cast<char>(cp >> 8);
        s += static_cast<char>(cp);
    }
    return s;
}
}  // namespace

TEST(TranslateUnits, Cases)
{
    struct {
        const char *what;
        std::vector<uint32_t> cps;
        // Allows a length that is no multiple of four. Of 7 bytes the first four are one
        // character, and the remaining three are dropped without output.
        int bytes;  // -1: all of them
        // Aliases are found by the full code point, beyond the BMP too. An empty alias removes its
        // character, so {0x41, 0x42} with an empty text for 0x41 gives "B".
        std::vector<std::pair<int32_t, const char *>> aliases;
        const char *unisymbol;
        std::string result;
    } cases[] = {
        // A code point up to 255 is its byte (a Latin-1 personality's
        // character); one above, without alias or notation, UTF-8: its low
        // byte would be another character.
        {"Latin-1 code point", {0x41, 0xe9}, -1, {}, nullptr, "A\xe9"},
        {"above 255 as UTF-8", {0x41, 0x20ac}, -1, {}, nullptr, "A\xe2\x82\xac"},
        {"U+2022 is no quotation mark", {0x2022}, -1, {}, nullptr, "\xe2\x80\xa2"},
        {"incomplete last unit", {0x41, 0x20ac}, 7, {}, nullptr, "A"},
        {"no bytes", {0x41, 0x20ac}, 0, {}, nullptr, ""},
        {"less than one unit", {0x41}, 3, {}, nullptr, ""},
        {"unisymbol_print above 127", {0x41, 0x20ac}, -1, {}, "[U+%]", "A[U+8364]"},
        {"alias", {0x41, 0x20ac}, -1, {{0x20ac, "EUR"}}, "[U+%]", "AEUR"},
        {"alias for ASCII", {0x41}, -1, {{0x41, "[A]"}}, nullptr, "[A]"},
        {"128 is above 127", {0x80}, -1, {}, "[U+%]", "[U+128]"},
        {"127 is not", {0x7f}, -1, {}, "[U+%]", "\x7f"},
        {"negative as a signed number", {0xffffffe9}, -1, {}, "[U+%]", "\xe9"},
        {"beyond the BMP", {0x10ffff}, -1, {}, "&#%;", "&#1114111;"},
        {"UTF-8 beyond the BMP", {0x1f600}, -1, {}, nullptr, "\xf0\x9f\x98\x80"},
        {"alias beyond the BMP", {0x1f600}, -1, {{0x1f600, ":)"}}, nullptr, ":)"},
        {"empty alias", {0x41, 0x42}, -1, {{0x41, ""}}, nullptr, "B"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        Personality p;
        for (auto &[cp, text] : c.aliases)
            add_alias(&p, cp, text);
        if (c.unisymbol)
            set_tag(&p, "unisymbol_print", c.unisymbol);
        Translator t(p);
        std::string u = units(c.cps);
        size_t bytes = c.bytes < 0 ? u.size() : static_cast<size_t>(c.bytes);
        // The translation is added to what the text holds.
        std::string r = "before|";
        t.tr.translate_units(u.data(), bytes, r);
        EXPECT_EQ(r, "before|" + c.result);
        // The same again, now from what the first run kept.
        r.clear();
        // The text is cleared first because the function appends; the second result must be the
        // same without the part before it.
        t.tr.translate_units(u.data(), bytes, r);
        EXPECT_EQ(r, c.result);
    }
}

// A format whose notation holds 16-bit units (RTF's \uN) writes a
// character above U+FFFF as its surrogate pair through unisymbol_pair_print.
TEST(TranslateUnits, PairNotation)
{
    Personality p;
    set_tag(&p, "unisymbol_print", "\\u%\\'3f");
    set_tag(&p, "unisymbol_pair_print", "\\u%\\'3f\\u%\\'3f");
    Translator t(p);
    // For 0x1F600, taking off 0x10000 leaves 0xF600. Its upper ten bits, 0x3D, give 0xD83D, which
    // is 55357, and its lower ten, 0x200, give 0xDE00, which is 56832. 0x10FFFF is the last code
    // point that has a pair; 0x110000 has none and goes through unisymbol_print as one number.
    std::string u = units({0x1f600, 0xe9, 0x10ffff, 0x110000});
    std::string r;
    t.tr.translate_units(u.data(), u.size(), r);
    EXPECT_EQ(r, "\\u55357\\'3f\\u56832\\'3f\\u233\\'3f\\u56319\\'3f\\u57343\\'3f\\u1114112\\'3f");

    Personality only_pairs;
    set_tag(&only_pairs, "unisymbol_pair_print", "<% %>");
    Translator t2(only_pairs);
    r.clear();
    t2.tr.translate_units(u.data(), u.size(), r);
    // Without unisymbol_print, U+00E9 is written as its byte. 0x110000 has neither a pair nor a
    // notation here and comes out as the UTF-8 of U+FFFD.
    EXPECT_EQ(r, "<55357 56832>\xe9<56319 57343>\xef\xbf\xbd");
}

TEST(TranslateUnits, NoRemapIsNotLookedAt)
{
    Personality p;
    add_alias(&p, 0xe9, "e'");
    Translator t(p, true);
    std::string u = units({0xe9});
    std::string r;
    // The translator was made with noremap, and yet the alias of a code point above 127 is used;
    // translate_char() would give the byte 0xE9 itself.
    t.tr.translate_units(u.data(), 4, r);
    EXPECT_EQ(r, "e'");
}

// Long runs come back whole.
TEST(TranslateUnits, LongRuns)
{
    Personality p;
    add_alias(&p, 0x2022, "0123456789");
    set_tag(&p, "unisymbol_print", "&#%;");
    Translator t(p);
    for (size_t n : {99u, 100u, 101u, 250u, 30000u}) {
        SCOPED_TRACE(n);
        std::vector<uint32_t> cps;
        std::string want;
        // Each round adds three kinds of character: one with an alias, a plain letter and one in
        // the notation. That makes 10 + 1 + 6 = 17 bytes from 12 bytes of input, so the output
        // outgrows the input.
        for (size_t i = 0; i < n; i++) {
            cps.push_back(0x2022);
            want += "0123456789";
            cps.push_back('a' + static_cast<uint32_t>(i % 26));
            want += static_cast<char>('a' + i % 26);
            cps.push_back(0xe9);
            want += "&#233;";
        }
        std::string u = units(cps);
        std::string r;
        t.tr.translate_units(u.data(), u.size(), r);
        // Compared as a condition, so that a failure prints two lengths and not two texts of up to
        // 510000 bytes.
        EXPECT_TRUE(r == want) << "length " << r.size() << " instead of " << want.size();
    }
}

// A run of characters written as themselves ends at the first byte the
// table does not give as itself, however many of printable ASCII a
// personality maps (the scan looks at blocks when they are few).
TEST(TranslateChar, PlainRunsEndAtTheFirstMappedByte)
{
    // (HTML's: " & ' < = > `; LaTeX's are more than the scan takes.)
    const std::vector<std::string> mapped_sets = {"",        "&",        "<>&\"",
                                                  "\"&'<=>`", "<>&\"'=`~", "\\{}%$#_^~"};
    std::mt19937 rng(11);
    for (const std::string &mapped : mapped_sets) {
        SCOPED_TRACE("mapped: " + mapped);
        Personality p;
        // Through unsigned char, so that the alias is set for a code point from 0 to 255 even
        // where char is signed.
        for (char ch : mapped)
            add_alias(&p, static_cast<unsigned char>(ch), "X");
        Translator t(p);
        CharTable *table = t.tr.table("CP1252");
        // The mapped characters stand beside control and high bytes and beside letters that are
        // plain, so a replaced character does not always end a run.
        const std::string pool = "abcXYZ 019.,-!\x7f\x80\xe9\x01\x1f" + mapped;
        for (int i = 0; i < 3000; i++) {
            // Mostly a's, with about one character in twelve replaced: the runs are long enough to
            // pass over blocks and still end at varying places.
            std::string s(1 + rng() % 70, 'a');
            for (char &ch : s)
                if (rng() % 12 == 0)
                    ch = pool[rng() % pool.size()];
            // Starting at each position in turn gives runs with every distance from the start of
            // the string and every remaining length up to its end.
            for (size_t at = 0; at < s.size(); at++) {
                const char *want = s.c_str() + at;
                // The plain byte-by-byte search is the model. It has no check for the end of the
                // string: the terminating NUL stops it, because the table does not give byte 0 as
                // itself.
                while (table->plain[static_cast<unsigned char>(*want)])
                    want++;
                ASSERT_EQ(plain_end(*table, s.c_str() + at, s.c_str() + s.size()), want)
                    << "at " << at << " of " << s;
            }
        }
    }
}
