// The RTF tokenizer: how the input bytes become words and groups.
//
// A tree is shown as a compact string: a text word as [text], a group as
// {contents}.  So {\rtf1 Hi} reads as {[\rtf1][Hi]}.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "base/stop.h"
#include "inprocess.h"
#include "rtf/dump.h"
#include "run.h"

using namespace std::string_literals;
using namespace trovix;

namespace {

// The line count of the last reading.
int lineno = 0;

std::string tokens(const std::string &rtf)
{
    auto d = read_doc(rtf);
    lineno = d->lineno;
    return show_tree(d->tree, d->root);
}

long read_file_stream(void *user, char *buffer, size_t size)
{
    return static_cast<long>(fread(buffer, 1, size, static_cast<FILE *>(user)));
}

std::string tokens_from_stream(FILE *f)
{
    auto d = read_doc_stream(read_file_stream, f);
    lineno = d->lineno;
    return show_tree(d->tree, d->root);
}

// Reads from a real file through the read callback.
std::string tokens_from_file(const std::string &rtf)
{
    static const std::string path = temp_dir() + "/in.rtf";
    write_file(path, rtf);
    FILE *f = fopen(path.c_str(), "r");
    EXPECT_NE(f, nullptr);
    std::string s = tokens_from_stream(f);
    fclose(f);
    return s;
}

// Reads from a pipe, which cannot seek: the bytes are written by a thread.
std::string tokens_from_pipe(const std::string &rtf)
{
    signal(SIGPIPE, SIG_IGN);  // the reader may stop before the writer is done
    int fds[2];
    if (pipe(fds) != 0)
        abort();
    std::thread writer([&] {
        size_t off = 0;
        while (off < rtf.size()) {
            ssize_t n = write(fds[1], rtf.data() + off, rtf.size() - off);
            if (n <= 0)
                break;
            off += static_cast<size_t>(n);
        }
        close(fds[1]);
    });
    FILE *f = fdopen(fds[0], "r");
    std::string s = tokens_from_stream(f);
    fclose(f);
    writer.join();
    return s;
}

// A reader of its own over bytes in memory, for the character reader.
struct CharReader {
    std::string in;
    Allocations alloc;
    WordTree tree{alloc};
    Input input;
    std::unique_ptr<Reader> reader;
    explicit CharReader(std::string bytes) : in(std::move(bytes))
    {
        input.data = reinterpret_cast<const unsigned char *>(in.data());
        input.size = in.size();
        reader = std::make_unique<Reader>(input, tree, alloc);
    }
};

struct Case {
    const char *what;
    std::string rtf;
    std::string tree;
};

void check_cases(const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tokens(c.rtf), c.tree);
    }
}

}  // namespace

TEST(Tokenizer, LineEndsVanishInsideText)
{
    check_cases({
        {"CR LF", "Hel\r\nlo", "[Hello]"},
        {"LF", "Hel\nlo", "[Hello]"},
        {"CR alone", "Hel\rlo", "[Hello]"},
        {"several line ends", "a\r\n\r\n\n\rb", "[ab]"},
        {"line ends between words", "\n\n{a}\r\n", "{[a]}"},
        {"line end after a group", "{a}\nb", "{[a]}[b]"},
        {"nothing but line ends", "\n\r\n\n", ""},
        {"empty input", "", ""},
    });
}

TEST(Tokenizer, TabsAndSpaces)
{
    check_cases({
        {"tab between words", "a\tb", "[a][ ][b]"},
        {"run of spaces and tabs", "a \t  \t b", "[a][ ][b]"},
        {"only tabs", "\t\t", "[ ]"},
        {"space run ends at a line end", "a \n b", "[a][ ][ ][b]"},
        {"spaces at the end", "a   ", "[a][ ]"},
        {"spaces around a group", " {x} ", "[ ]{[x]}[ ]"},
    });
}

TEST(Tokenizer, BackslashAtLineEndReadsAsPar)
{
    check_cases({
        {"backslash LF", "\\\nText", "[\\par][Text]"},
        {"backslash CR LF", "\\\r\nText", "[\\par][Text]"},
        {"after text", "one\\\ntwo", "[one][\\par][two]"},
        {"at the end of the input", "x\\\n", "[x][\\par]"},
        {"inside a group", "{a\\\nb}", "{[a][\\par][b]}"},
        {"\\par takes one space", "\\par  x", "[\\par][ ][x]"},
        // An escaped backslash is the character, not the start of a control
        // word: the line end after it stays a line end.
        {"escaped backslash at line end", "a\\\\\nb", "[a][\\\\][b]"},
        {"escaped backslash CR LF", "a\\\\\r\nb", "[a][\\\\][b]"},
        {"escaped then starting backslash", "\\\\\\\nb", "[\\\\][\\par][b]"},
        {"backslash inside a hex escape", "\\'e\\\nx", "[\\'e\\][x]"},
        {"control word then line end", "\\b\nx", "[\\b][x]"},
        {"two backslash lines", "\\\n\\\n", "[\\par][\\par]"},
    });
}

TEST(Tokenizer, ControlWords)
{
    check_cases({
        {"space delimiter consumed", "\\fs24 x", "[\\fs24][x]"},
        {"non-digit ends the parameter", "\\fs24x", "[\\fs24][x]"},
        {"second space kept", "\\fs24  x", "[\\fs24][ ][x]"},
        {"line end delimiter", "\\fs24\nx", "[\\fs24][x]"},
        {"CR LF delimiter", "\\b\r\nx", "[\\b][x]"},
        {"tab delimiter", "\\b\tx", "[\\b][x]"},
        {"line end inside the name", "\\fs\n24", "[\\fs][24]"},
        {"destination", "\\*\\destination", "[\\*][\\destination]"},
        {"negative parameter", "\\b-1 ", "[\\b-1]"},
        {"second minus ends the parameter", "\\b-1-2", "[\\b-1][-2]"},
        {"minus alone", "\\x-", "[\\x-]"},
        {"semicolon after a word", "\\fswiss;", "[\\fswiss][;]"},
        {"font table entry", "{\\fonttbl{\\f0\\fswiss Arial;}}",
         "{[\\fonttbl]{[\\f0][\\fswiss][Arial;]}}"},
        {"brace ends a word", "\\b{x}", "[\\b]{[x]}"},
        {"closing brace ends a word", "{\\b}x", "{[\\b]}[x]"},
        {"backslash ends a word", "\\b\\i", "[\\b][\\i]"},
        {"text after the parameter", "\\ab12cd", "[\\ab12][cd]"},
        {"unicode escape", "\\u8226?", "[\\u8226][?]"},
        {"negative unicode escape", "\\u-3913?", "[\\u-3913][?]"},
        {"lone backslash before a space", "\\ x", "[\\][x]"},
        {"lone backslash before ;", "\\;", "[\\][;]"},
        {"lone backslash at the end", "\\", "[\\]"},
        {"word cut by the end", "{\\rtf", "{[\\rtf]}"},
        {"parameter cut by the end", "\\fs2", "[\\fs2]"},
        {"any character is part of the name", "\\|x", "[\\|x]"},
        {"colon", "\\:", "[\\:]"},
    });
}

TEST(Tokenizer, ControlSymbols)
{
    check_cases({
        {"backslash", "\\\\", "[\\\\]"},
        {"open brace", "a\\{b", "[a][\\{][b]"},
        {"close brace", "a\\}b", "[a][\\}][b]"},
        {"underscore", "\\_", "[\\_]"},
        {"tilde takes no delimiter", "\\~x", "[\\~][x]"},
        {"hyphen then space", "\\- x", "[\\-][ ][x]"},
        {"escaped braces do not group", "{\\{\\}}", "{[\\{][\\}]}"},
        {"two in a row", "\\\\\\\\", "[\\\\][\\\\]"},
    });
}

TEST(Tokenizer, HexEscapes)
{
    check_cases({
        {"plain", "\\'e9", "[\\'e9]"},
        {"followed by text", "\\'e9x", "[\\'e9][x]"},
        {"space as second character", "\\'4 x", "[\\'4 ][x]"},
        {"digits not checked", "\\'zz", "[\\'zz]"},
        {"braces taken as digits", "{\\'{}}", "{[\\'{}]}"},
        {"line end taken as a digit", "\\'\n9", "[\\'\n9]"},
        {"two escapes", "\\'41\\'42", "[\\'41][\\'42]"},
        {"cut after one digit", "\\'e", "[\\'e]"},
        {"cut after the apostrophe", "\\'", "[\\']"},
        {"cut inside a group", "{\\'", "{[\\']}"},
    });
}

TEST(Tokenizer, TextRuns)
{
    check_cases({
        {"semicolon inside a run", "Arial;", "[Arial;]"},
        {"semicolon starts a word", ";x", "[;][x]"},
        {"two semicolons", ";;", "[;][;]"},
        {"run with semicolons", "a;b c", "[a;b][ ][c]"},
        {"run ends at a brace", "x{y}z", "[x]{[y]}[z]"},
        {"run ends at a backslash", "ab\\b", "[ab][\\b]"},
        {"run ends at a tab", "ab\tc", "[ab][ ][c]"},
        {"digits and punctuation", "12.5%!", "[12.5%!]"},
    });
}

TEST(Tokenizer, UnbalancedBraces)
{
    check_cases({
        {"unclosed group", "{a", "{[a]}"},
        {"two unclosed", "{{a}", "{{[a]}}"},
        {"deep unclosed", "{{{", "{{{}}}"},
        {"extra closing brace ends reading", "{a}}b", "{[a]}"},
        {"closing brace first", "}abc", ""},
        {"closing brace after text", "a}b{c}", "[a]"},
        {"empty group", "{}", "{}"},
        {"empty groups", "{}{{}}", "{}{{}}"},
    });
}

// The brace that closes the \rtf group ends the document: a writer's
// trailing data after it is not read (the corpus's tdf108947 closes its
// \rtf group early and goes on with paragraphs and a stray brace).
TEST(Tokenizer, DocumentEndsWithItsRtfGroup)
{
    check_cases({
        {"words after the \\rtf group", "{\\rtf1 a}\\par\\pard{\\f0 Date}}", "{[\\rtf1][a]}"},
        {"a second document after the first", "{\\rtf1 a}{\\rtf1 b}", "{[\\rtf1][a]}"},
        {"\\rtf without a version", "{\\rtf a} b", "{[\\rtf][a]}"},
        {"a group that is not \\rtf goes on", "{\\rtfx a} b", "{[\\rtfx][a]}[ ][b]"},
        {"nor does a group that only holds \\rtf", "{{\\rtf1 a}} b", "{{[\\rtf1][a]}}[ ][b]"},
        {"text before the \\rtf group is read", "x{\\rtf1 a}b", "[x]{[\\rtf1][a]}"},
    });
}

TEST(Tokenizer, HighBytesAreOrdinaryCharacters)
{
    std::string high;
    for (int c = 0x80; c <= 0xff; c++)
        high += static_cast<char>(c);
    check_cases({
        {"every byte 0x80 to 0xFF in one run", high, "[" + high + "]"},
        {"0xFF does not end the input", "\xff{a}\xff", "[\xff]{[a]}[\xff]"},
        {"in a control word's name", "\\b\xff x", "[\\b\xff][x]"},
        {"after a parameter", "\\b1\xff", "[\\b1][\xff]"},
        {"after a backslash", "\\\xe9", "[\\\xe9]"},
        {"as hex digits", "\\'\xff\xff", "[\\'\xff\xff]"},
        {"in a group", "{\xe9t\xe9}", "{[\xe9t\xe9]}"},
    });
}

// A NUL byte ends the text of the word it stands in; reading goes on after it.
TEST(Tokenizer, NulBytes)
{
    check_cases({
        {"inside a run", "a\0b c"s, "[a][ ][c]"},
        {"inside a control word", "{\\b\0x}{y}"s, "{[\\b]}{[y]}"},
        {"run of NULs", "\0\0\0{a}"s, "[]{[a]}"},
        {"as a hex digit", "\\'\0\0z"s, "[\\'][z]"},
        {"group after NULs", "{\0}{\\i}"s, "{[]}{[\\i]}"},
    });
}

TEST(Tokenizer, LineCount)
{
    struct {
        const char *what;
        std::string rtf;
        int lines;
    } cases[] = {
        {"LF", "a\nb", 1},
        {"CR LF", "a\r\nb\r\n", 2},
        {"CR alone", "a\rb\r", 0},
        {"backslash line end", "\\\nx", 1},
        {"line end as delimiter", "\\b\n\\i\n", 2},
        {"line ends inside a run", "a\nb\nc", 2},
        {"skipped binary bytes", "\\bin2 \n\nx", 0},
        {"delimiter of \\bin counted", "\\bin2\n\n\nx", 1},
        {"nothing after the outer end", "{a}}\n\n\n", 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        tokens(c.rtf);
        EXPECT_EQ(lineno, c.lines);
    }
}

TEST(Tokenizer, BinarySkipsItsBytes)
{
    check_cases({
        {"braces and backslashes in the data", "{\\bin4 {}\\{x}", "{[\\bin4][x]}"},
        {"no data", "\\bin0 x", "[\\bin0][x]"},
        {"line end delimiter", "\\bin2\nab c", "[\\bin2][ ][c]"},
        {"no number: nothing skipped", "\\bin x", "[\\bin][x]"},
        {"letters after bin", "\\binx", "[\\binx]"},
        {"minus is no count", "\\bin-3 abc", "[\\bin-3][abc]"},
        {"data holds closing braces", "{\\bin3 }}}x}y", "{[\\bin3][x]}[y]"},
        {"count past the end of the input", "{\\bin100 abc", "{[\\bin100]}"},
        {"huge count", "{\\bin99999999999999999999999 abc}", "{[\\bin99999999999999999999999]}"},
        {"longer than the read buffer", "{\\bin5000 " + std::string(5000, '}') + "x}",
         "{[\\bin5000][x]}"},
    });
}

// Inside a picture (from \pict to the end of its group) the data is kept
// with the word, after the NUL that ends its name: a tree shows it as
// [\binN\0data].  Elsewhere it is skipped as before.
TEST(Tokenizer, BinaryDataOfAPictureIsKept)
{
    check_cases({
        {"braces and backslashes in the data", "{\\pict\\bin4 {}\\{x}", "{[\\pict][\\bin4\0{}\\{][x]}"s},
        {"right after the count", "{\\pict\\bin3\x01\0}}"s, "{[\\pict][\\bin3\0\x01\0}]}"s},
        {"in a group inside the picture", "{\\pict{\\bin1 }}}", "{[\\pict]{[\\bin1\0}]}}"s},
        {"after the picture's group", "{{\\pict}\\bin2 ab}", "{{[\\pict]}[\\bin2]}"},
        {"in the next group", "{\\pict}{\\bin1 x}", "{[\\pict]}{[\\bin1]}"},
        {"count past the end of the input", "{\\pict\\bin100 abc", "{[\\pict][\\bin100\0abc]}"s},
        {"huge count", "{\\pict\\bin99999999999999999999999 abc}", "{[\\pict][\\bin99999999999999999999999\0abc}]}"s},
        {"no data", "{\\pict\\bin0 x}", "{[\\pict][\\bin0][x]}"},
    });
    // Data longer than a read of the stream, in memory, in a file and in a pipe.
    for (const char *count : {"10000", "200000"}) {
        std::string data(static_cast<size_t>(atoi(count)), '}');
        std::string rtf = "{\\pict\\bin"s + count + " " + data + "x}";
        std::string want = "{[\\pict][\\bin"s + count + '\0' + data + "][x]}";
        SCOPED_TRACE(count);
        EXPECT_EQ(tokens(rtf), want);
        EXPECT_EQ(tokens_from_file(rtf), want);
        EXPECT_EQ(tokens_from_pipe(rtf), want);
    }
}

// The four data bytes lie at every position around the end of the first
// read of a stream (64 KiB), in memory, in a file and in a pipe.
TEST(Tokenizer, BinaryDataStraddlingTheReadBuffer)
{
    for (int start = 65528; start <= 65540; start++) {
        std::string prefix = "{" + std::string(static_cast<size_t>(start - 8), 'a') + " \\bin4 ";
        ASSERT_EQ(prefix.size(), static_cast<size_t>(start));
        std::string rtf = prefix + "}{\\}" + "x}";
        std::string want = "{[" + std::string(static_cast<size_t>(start - 8), 'a') + "][ ][\\bin4][x]}";
        SCOPED_TRACE("data at byte " + std::to_string(start));
        EXPECT_EQ(tokens(rtf), want);
        EXPECT_EQ(tokens_from_file(rtf), want);
        EXPECT_EQ(tokens_from_pipe(rtf), want);
    }
}

TEST(Tokenizer, BinaryOnAStreamThatCannotSeek)
{
    struct {
        const char *what;
        std::string rtf;
        std::string tree;
    } cases[] = {
        {"short data", "{\\bin4 {}\\{x}", "{[\\bin4][x]}"},
        {"data beyond the buffer", "{\\bin10000 " + std::string(10000, '{') + "x}", "{[\\bin10000][x]}"},
        {"data of several pipe buffers", "{\\bin200000 " + std::string(200000, '}') + "y}",
         "{[\\bin200000][y]}"},
        {"count past the end", "{a\\bin50 xyz", "{[a][\\bin50]}"},
        {"count far past the end", "{a\\bin5000 " + std::string(3000, 'z'), "{[a][\\bin5000]}"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tokens_from_pipe(c.rtf), c.tree);
        EXPECT_EQ(tokens_from_file(c.rtf), c.tree);
        EXPECT_EQ(tokens(c.rtf), c.tree);
    }
}

// The program itself reading \bin data from a pipe on standard input.
TEST(Tokenizer, ProgramReadsBinaryFromAPipe)
{
    std::string dir = temp_dir();
    // The inputs do not begin as RTF does, which the program says first.
    const std::string not_rtf = "trovix: standard input: does not look like RTF\n";
    struct {
        std::string rtf;
        std::string dump;
        std::string err;
    } cases[] = {
        {"{\\bin4 {}\\{x}", "\n. \n. . \"\\bin4\" \"x\" \n. \n", not_rtf},
        {"{\\bin3000 " + std::string(3000, '}') + "y}", "\n. \n. . \"\\bin3000\" \"y\" \n. \n",
         not_rtf},
        {"{a\\bin99 bc", "\n. \n. . \"a\" \"\\bin99\" \n. \n",
         not_rtf + "trovix: standard input: the input ended inside 1 unclosed group\n"},
    };
    for (auto &c : cases) {
        write_file(dir + "/in.rtf", c.rtf);
        std::string cmd = "cat '" + dir + "/in.rtf' | '" TROVIX_BINARY "' -P '" TROVIX_TEST_DATA
                          "' --marker --dump >'" + dir + "/out' 2>'" + dir + "/err'";
        int rc = system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(rc));
        EXPECT_EQ(WEXITSTATUS(rc), 0);
        EXPECT_EQ(read_file(dir + "/out"), c.dump);
        EXPECT_EQ(read_file(dir + "/err"), "Dump mode.\n" + c.err);
    }
}

TEST(Tokenizer, VeryLongWords)
{
    const size_t mb = 1 << 20;
    std::string name(mb, 'a');
    EXPECT_EQ(tokens("{\\" + name + " x}"), "{[\\" + name + "][x]}");
    std::string digits(mb, '7');
    EXPECT_EQ(tokens("\\fs" + digits + "z"), "[\\fs" + digits + "][z]");
    std::string text(mb, 'q');
    EXPECT_EQ(tokens(text + "{}"), "[" + text + "]{}");
    EXPECT_EQ(tokens("a" + std::string(mb, ' ') + "b"), "[a][ ][b]");
    EXPECT_EQ(tokens("a" + std::string(mb, '\n') + "b"), "[ab]");
    // A count of a million digits reaches past any input.
    EXPECT_EQ(tokens("{\\bin" + digits + " abc}"), "{[\\bin" + digits + "]}");
}

TEST(Tokenizer, PushbackStack)
{
    CharReader r("xy");
    r.reader->unget('a');
    r.reader->unget('b');
    r.reader->unget('c');
    EXPECT_EQ(r.reader->getchar(), 'c');
    EXPECT_EQ(r.reader->getchar(), 'b');
    EXPECT_EQ(r.reader->getchar(), 'a');
    EXPECT_EQ(r.reader->getchar(), 'x');
    EXPECT_EQ(r.reader->getchar(), 'y');
    EXPECT_EQ(r.reader->getchar(), -1);
    EXPECT_EQ(r.reader->getchar(), -1);  // the end is met again
}

TEST(Tokenizer, CharacterReader)
{
    CharReader r("a\tb\r\nc\\\nd\xff");
    std::string got;
    for (int c; (c = r.reader->getchar()) != -1;)
        got += static_cast<char>(c);
    // The character reader alone knows nothing of control words, so the
    // backslash before the line end here is not one that starts a word.
    EXPECT_EQ(got, "a b\nc\\\nd\xff");
    EXPECT_EQ(r.reader->lineno, 2);
}

// A fourth character pushed back is a fatal error.
TEST(Tokenizer, Failures)
{
    CharReader r("");
    for (int i = 0; i < 3; i++)
        r.reader->unget('x');
    try {
        r.reader->unget('x');
        ADD_FAILURE() << "no error";
    } catch (const FatalError &e) {
        EXPECT_STREQ(e.message, "More than 3 ungot chars");
    }
}

// A million nested groups: reading, simplifying and freeing need no native
// recursion, and a dump of a few thousand levels comes out whole.
TEST(Tokenizer, MillionNestedGroups)
{
    const int depth = 1000000;
    auto t0 = std::chrono::steady_clock::now();
    for (bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed" : "never closed");
        std::string rtf = std::string(depth, '{') + "x" + (closed ? std::string(depth, '}') : "");
        auto d = read_doc(rtf);
        const WordTree &t = d->tree;
        Word w = d->root;
        int levels = 0;
        while (w != NO_WORD && t.is_group(w)) {
            EXPECT_EQ(t.next(w), NO_WORD);
            w = t.child(w);
            levels++;
        }
        EXPECT_EQ(levels, depth);
        ASSERT_NE(w, NO_WORD);
        EXPECT_STREQ(t.string(w), "x");
        EXPECT_EQ(read_simplified(rtf)->warnings, "Warning: Max group depth reached\n");
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(seconds, 10.0);
}

TEST(Tokenizer, DumpOfThreeThousandLevels)
{
    const int depth = 3000;
    auto d = read_doc(std::string(depth, '{') + "x" + std::string(depth, '}'));
    std::string want;
    std::string indent;
    for (int level = 1; level <= depth + 1; level++) {
        indent += ". ";
        want += "\n" + indent;
    }
    want += "\"x\" ";
    for (int level = depth; level >= 1; level--) {
        indent.resize(indent.size() - 2);
        want += "\n" + indent;
    }
    auto t0 = std::chrono::steady_clock::now();
    std::string got;
    auto sink = std::make_unique<Sink>();
    sink->set_target([](void *u, const char *data, size_t n) {
        static_cast<std::string *>(u)->append(data, n);
        return 0;
    }, &got);
    dump_tree(d->tree, d->root, *sink, Diag{});
    sink->flush();
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_TRUE(got == want) << "dump of " << got.size() << " bytes differs from the "
                             << want.size() << " expected";
    EXPECT_LT(seconds, 10.0);
}

// ---- Generated inputs against the reading rules ---------------------------

namespace {

// The reading rules written out plainly: a character reader with its
// pushback stack, and the word reader on top of it.  The tree comes out in
// the notation of show().
struct RuleReader {
    const std::string &in;
    size_t pos = 0;
    std::vector<int> back;  // the pushback stack, top last
    int last = -1;
    bool starting_backslash = false;  // the last character starts a control word
    int lines = 0;

    explicit RuleReader(const std::string &s) : in(s) {}

    int get()
    {
        bool after = starting_backslash;
        starting_backslash = false;
        if (!back.empty()) {
            last = back.back();
            back.pop_back();
            return last;
        }
        for (;;) {
            if (pos >= in.size())
                return -1;
            int c = static_cast<unsigned char>(in[pos++]);
            if (c == '\r')
                continue;
            if (c == '\n') {
                lines++;
                if (after && last == '\\') {
                    back = {' ', 'r', 'a'};
                    return last = 'p';
                }
                return last = '\n';
            }
            if (c == '\t')
                c = ' ';
            return last = c;
        }
    }

    void unget(int c)
    {
        EXPECT_LT(back.size(), 3u);
        back.push_back(c);
    }

    static bool digit(int c) { return c >= '0' && c <= '9'; }

    std::string read()
    {
        std::string out;
        int depth = 0;
        for (;;) {
            int c = get();
            while (c == '\n')
                c = get();
            if (c == -1)
                break;
            if (c == ' ') {
                do
                    c = get();
                while (c == ' ');
                if (c != -1)
                    unget(c);
                out += "[ ]";
                continue;
            }
            if (c == ';') {
                out += "[;]";
                continue;
            }
            if (c == '{') {
                out += "{";
                depth++;
                continue;
            }
            if (c == '}') {
                if (depth == 0)
                    break;
                out += "}";
                depth--;
                continue;
            }
            std::string w(1, static_cast<char>(c));
            if (c == '\\') {
                starting_backslash = true;
                c = get();
                if (c == '\\' || c == '{' || c == '}' || c == '_' || c == '~' || c == '-') {
                    w += static_cast<char>(c);
                } else if (c == '\'') {
                    w += '\'';
                    for (int i = 0; i < 2; i++) {
                        int h = get();
                        if (h == -1)
                            break;
                        w += static_cast<char>(h);
                    }
                } else {
                    bool param = false;
                    for (; c != -1; c = get()) {
                        if (c == '{' || c == '}' || c == '\\' || c == ';') {
                            unget(c);
                            break;
                        }
                        if (c == ' ' || c == '\n')
                            break;
                        if (param && !digit(c)) {
                            unget(c);
                            break;
                        }
                        if (digit(c) || c == '-')
                            param = true;
                        w += static_cast<char>(c);
                    }
                    if (w.size() > 4 && w.compare(0, 4, "\\bin") == 0 && digit(w[4])) {
                        size_t n = 0;
                        for (size_t i = 4; i < w.size() && digit(w[i]); i++)
                            n = n > 100000000 ? n : n * 10 + static_cast<size_t>(w[i] - '0');
                        // A byte pushed back at the end of the word is the
                        // first byte of the data.
                        while (n > 0 && !back.empty()) {
                            back.pop_back();
                            n--;
                        }
                        pos = n > in.size() - pos ? in.size() : pos + n;
                    }
                }
            } else {
                for (;;) {
                    c = get();
                    if (c == -1)
                        break;
                    if (c == '{' || c == '}' || c == '\\' || c == ' ') {
                        unget(c);
                        break;
                    }
                    if (c == '\n')
                        continue;
                    w += static_cast<char>(c);
                }
            }
            // A NUL byte ends the text of its word.
            out += "[" + w.substr(0, w.find('\0')) + "]";
        }
        for (; depth > 0; depth--)
            out += "}";
        return out;
    }
};

std::string generated_input(std::mt19937 &rng, size_t length)
{
    static const std::vector<std::string> pieces = {
        "{", "}", "\\", "\\", "'", ";", " ", "  ", "\t", "\n", "\r\n", "\r", "a", "b", "par",
        "1", "24", "-", "_", "~", "\\bin", "\\bin2 ", "\\bin1", "\xe9", "\xff", "e9", "x",
        // Runs and names longer than the 16 bytes the vector scan takes at
        // once, and controls that it must tell from the bytes ending a run.
        "abcdefghijklmnopqrstuvwxyz", "\\insrsid12345678", "\\abcdefghijklmnopqrs", "0123456789",
        std::string(1, '\0'), "\x01", "\x0b", "\x1f", "\x7f", "\x80",
    };
    std::string s;
    while (s.size() < length)
        s += pieces[rng() % pieces.size()];
    return s;
}

}  // namespace

TEST(Tokenizer, GeneratedInputsFollowTheRules)
{
    std::mt19937 rng(20240601);
    for (int i = 0; i < 4000; i++) {
        std::string in = generated_input(rng, rng() % 48);
        if (i % 40 == 0)  // near the end of the read buffer
            in = "{" + std::string(2030 + rng() % 20, 'a') + generated_input(rng, 40);
        RuleReader rule(in);
        std::string want = rule.read();
        std::string got = tokens(in);
        ASSERT_EQ(got, want) << "input: " << testing::PrintToString(in);
        ASSERT_EQ(lineno, rule.lines) << "input: " << testing::PrintToString(in);
    }
}

// The same on documents larger than the read buffer of a stream, so that
// runs, names and spaces straddle its refills.
TEST(Tokenizer, GeneratedStreamsFollowTheRules)
{
    std::mt19937 rng(20260101);
    for (int i = 0; i < 6; i++) {
        // Balanced groups, so that the reading goes to the end: no braces
        // and no binary data in the pieces, and "xx" after each for an
        // escape or a backslash at its end to take.
        std::string in = "{";
        while (in.size() < 200000) {
            std::string piece = generated_input(rng, 30);
            if (piece.find("\\bin") != std::string::npos)
                continue;
            for (char &ch : piece)
                if (ch == '{' || ch == '}')
                    ch = 'y';
            in += rng() % 4 ? piece + "xx" : "{" + piece + "xx}";
        }
        in += "}";
        RuleReader rule(in);
        std::string want = rule.read();
        ASSERT_EQ(rule.pos, in.size());
        ASSERT_EQ(tokens(in), want) << "document " << i;
        EXPECT_EQ(lineno, rule.lines) << "document " << i;
        ASSERT_EQ(tokens_from_file(in), want) << "document " << i;
        EXPECT_EQ(lineno, rule.lines) << "document " << i;
    }
}

// A run of text whose spaces, tabs and line ends lie at every position
// around the end of the first read of a stream (64 KiB): what the reader
// took from the buffer before the refill is the run's, as in memory.
TEST(Tokenizer, RunsStraddlingTheReadBuffer)
{
    const char *tails[] = {"b c", "b  c", "b \t c", "b\tc", "b\nc", "b \n c", "b ;c", "b\\par c",
                           "b {c}"};
    for (const char *tail : tails) {
        for (size_t end = 65530; end <= 65541; end++) {
            std::string rtf = "{\\x " + std::string(end - 4, 'a') + tail + " d  e}";
            RuleReader rule(rtf);
            std::string want = rule.read();
            ASSERT_EQ(tokens(rtf), want) << testing::PrintToString(tail) << " at " << end;
            ASSERT_EQ(tokens_from_file(rtf), want) << testing::PrintToString(tail) << " at " << end;
        }
    }
}
