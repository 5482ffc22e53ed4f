// Hostile inputs: documents built to exhaust the reader, the word tree, the
// tables and the walker.  Each must convert, or stop with its message,
// without a crash or a hang, within a bound on time (well within a second
// per MB of input) and on the child's peak memory.
//
// The inputs are generated into temporary files.  The largest are smaller
// in the default run: the 100 MB text word is 20 MB, the 50 MB picture 10 MB
// and the 20 MB \bin payload 4 MB.  TROVIX_HOSTILE_FULL=1 runs them at full
// size.  Sanitizer and unoptimised builds get proportionally wider bounds.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "run.h"

namespace {

constexpr bool sanitized = build::address_sanitized;
constexpr bool optimized = build::optimized;

constexpr double MB = 1e6;

bool full_size()
{
    const char *e = getenv("TROVIX_HOSTILE_FULL");
    return e && e[0] == '1';
}

size_t scaled(size_t full, size_t by_default)
{
    return full_size() ? full : by_default;
}

// How much slower than an optimised plain build this build runs.
double slowdown()
{
    return (sanitized ? 8.0 : 1.0) * (optimized ? 1.0 : 4.0);
}

// An input document written piece by piece.
class Input {
public:
    Input() : path_(temp_dir() + "/input.rtf"), f_(fopen(path_.c_str(), "wb"))
    {
        if (f_ == nullptr)
            abort();
    }
    ~Input()
    {
        if (f_)
            fclose(f_);
        remove(path_.c_str());
    }
    Input &operator<<(const std::string &s)
    {
        fwrite(s.data(), 1, s.size(), f_);
        size_ += s.size();
        return *this;
    }
    Input &repeat(const std::string &s, size_t times)
    {
        std::string chunk;
        size_t per_chunk = s.size() >= 65536 ? 1 : 65536 / s.size();
        for (size_t i = 0; i < per_chunk; i++)
            chunk += s;
        for (; times >= per_chunk; times -= per_chunk)
            *this << chunk;
        for (; times > 0; times--)
            *this << s;
        return *this;
    }
    const std::string &finish()
    {
        fclose(f_);
        f_ = nullptr;
        return path_;
    }
    size_t size() const { return size_; }

private:
    std::string path_;
    FILE *f_;
    size_t size_ = 0;
};

struct Bounded {
    RunResult r;
    std::string cwd;  // where the program ran (picture files)
    size_t input_size;
};

// Runs the marker personality on the input and checks the bounds: time
// within half a second per MB (and two seconds for start-up and a loaded
// machine), peak memory within mem_factor times the input plus 48 MB.
Bounded run_bounded(Input &in, double mem_factor, const std::vector<std::string> &extra = {},
                    bool pipe = false, const std::string &search_path = TROVIX_TEST_DATA)
{
    Bounded run;
    run.input_size = in.size();
    run.cwd = temp_dir();
    RunOptions o;
    o.args = {"-P", search_path, "--marker"};
    o.args.insert(o.args.end(), extra.begin(), extra.end());
    o.input_file = in.finish();
    o.input_pipe = pipe;
    o.cwd = run.cwd;
    o.keep_out = 64 << 20;
    double mb = static_cast<double>(run.input_size) / MB;
    double time_bound = (2.0 + 0.5 * mb) * slowdown();
    double mem_bound_kb = (mem_factor * static_cast<double>(run.input_size) + 48 * MB) / 1024;
    if (sanitized)
        mem_bound_kb = mem_bound_kb * 2 + 128 * 1024;
    if (sanitized && build::small_chunks)
        mem_bound_kb += 512 * 1024;  // ASan's quarantine holds the released chunks
    o.timeout_seconds = time_bound * 4;
    run.r = run_trovix_with(o);
    printf("  %.2f MB in %.3f s (bound %.1f s), peak %ld KB (bound %.0f KB), status %d\n", mb,
           run.r.seconds, time_bound, run.r.max_rss_kb, mem_bound_kb, run.r.status);
    EXPECT_FALSE(run.r.timed_out) << "killed after " << o.timeout_seconds << " s";
    EXPECT_LT(run.r.status, 128) << "ended by signal " << run.r.status - 128;
    EXPECT_LT(run.r.seconds, time_bound) << "for " << mb << " MB";
    EXPECT_LT(static_cast<double>(run.r.max_rss_kb), mem_bound_kb) << "for " << mb << " MB";
    return run;
}

bool contains(const std::string &s, const std::string &part)
{
    return s.find(part) != std::string::npos;
}

// Every line of standard error is the given one.
void expect_only_lines(const std::string &err, const std::string &line, size_t times)
{
    std::string expected;
    for (size_t i = 0; i < times; i++)
        expected += line;
    EXPECT_EQ(err.size(), expected.size());
    EXPECT_TRUE(err == expected) << err.substr(0, 300);
}

const std::string depth_warning = "Warning: Max group depth reached\n";
const std::string not_rtf = "trovix: standard input: does not look like RTF\n";

TEST(Hostile, MillionOpenBraces)
{
    // The reader takes all of them; the simplifying pass and the walker stop
    // at depth 1000, each with its warning; the input ended inside them all.
    Input in;
    in << "{\\rtf1 start";
    in.repeat("{", 1000000) << "deep";
    Bounded run = run_bounded(in, 20);
    EXPECT_EQ(run.r.status, 0);
    EXPECT_EQ(run.r.err, depth_warning + depth_warning +
                             "trovix: standard input: the input ended inside 1000001 unclosed groups\n");
    EXPECT_TRUE(contains(run.r.out, "(start)"));
    EXPECT_FALSE(contains(run.r.out, "deep"));
    EXPECT_TRUE(contains(run.r.out, "[body_end][document_end]"));
}

TEST(Hostile, MillionBalancedBraces)
{
    Input in;
    in.repeat("{", 1000000) << "deep";
    in.repeat("}", 1000000) << "after";
    Bounded run = run_bounded(in, 20);
    EXPECT_EQ(run.r.status, 0);
    EXPECT_EQ(run.r.err, not_rtf + depth_warning + depth_warning);
    EXPECT_FALSE(contains(run.r.out, "deep"));
    EXPECT_TRUE(contains(run.r.out, "(after)[body_end][document_end]"));
}

TEST(Hostile, MillionClosingBraces)
{
    {
        // The first one ends the reading before any word: no tree, the
        // walker's internal error.
        Input in;
        in.repeat("}", 1000000);
        Bounded run = run_bounded(in, 4);
        EXPECT_EQ(run.r.status, 1);
        EXPECT_EQ(run.r.err.rfind(not_rtf + "internal error: null pointer param in libtrovix/convert/walker at ", 0),
                  0u)
            << run.r.err;
        EXPECT_EQ(run.r.out, "");
    }
    {
        // After a document they are never read.
        Input in;
        in << "{\\rtf1 text}";
        in.repeat("}", 1000000);
        Bounded run = run_bounded(in, 4);
        EXPECT_EQ(run.r.status, 0);
        EXPECT_EQ(run.r.err, "");
        EXPECT_TRUE(contains(run.r.out, "(text)[body_end][document_end]"));
    }
}

TEST(Hostile, HugeTextWord)
{
    size_t n = scaled(100000000, 20000000);
    Input in;
    in << "{\\rtf1 ";
    in.repeat("a", n) << "}";
    Bounded run = run_bounded(in, 3);
    EXPECT_EQ(run.r.status, 0);
    EXPECT_EQ(run.r.err, "");
    EXPECT_TRUE(contains(run.r.out, "[body_begin](aaaaaaaa"));
    EXPECT_GT(run.r.out_size, n);
    EXPECT_LT(run.r.out_size, n + 1000);
}

TEST(Hostile, TenMegabyteControlWord)
{
    for (const char *mode : {"", "--debug"}) {
        SCOPED_TRACE(mode);
        Input in;
        in << "{\\rtf1 \\";
        in.repeat("x", 10000000) << " after}";
        std::vector<std::string> extra;
        if (*mode)
            extra.push_back(mode);
        Bounded run = run_bounded(in, 4, extra);
        EXPECT_EQ(run.r.status, 0);
        if (*mode) {
            // Written whole in the debug notice.
            EXPECT_GT(run.r.out_size, 10000000u);
            EXPECT_TRUE(contains(run.r.out, "[!Unfamiliar RTF command: xxxxxxxx"));
        } else {
            EXPECT_TRUE(contains(run.r.out, "(after)"));
            EXPECT_EQ(run.r.err, "");
            EXPECT_LT(run.r.out_size, 1000u);
        }
    }
}

TEST(Hostile, ThousandDigitParameters)
{
    const std::string d(1000, '7');
    for (const char *sign : {"", "-"}) {
        SCOPED_TRACE(sign);
        std::string p = sign + d;
        Input in;
        in << "{\\rtf1\\ansicpg" + p + "\\deff" + p + "{\\fonttbl{\\f" + p + " Big;}}"
           << "{\\colortbl;\\red" + p + "\\green" + p + "\\blue" + p + ";}"
           << "\\fs" + p + " a\\f" + p + " b\\cf" + p + " c\\cb" + p + " d\\u" + p + " e"
           << "\\b" + p + " f\\expnd" + p + " g\\highlight" + p + " h\\li" + p + " i\\uc" + p
           << " j{\\pict\\wmetafile" + p + "\\picw" + p + "\\pich" + p + "\\wbmbitspixel" + p
           << " 0102}\\tab k\\bin" + p + " gone}";
        Bounded run = run_bounded(in, 8);
        EXPECT_EQ(run.r.status, 0);
        for (const char *word : {"(a)", "(b)", "(c)", "(d)", "(f)", "(g)", "(h)", "(i)", "(j)",
                                 "(k)"})
            EXPECT_TRUE(contains(run.r.out, word)) << word;
        // A negative count is no count (the word has no digits after \bin),
        // the largest one skips everything after it.
        EXPECT_EQ(contains(run.r.out, "gone"), *sign != 0);
    }
}

TEST(Hostile, BinCounts)
{
    struct Case {
        const char *count;
        bool skips;
    };
    const Case cases[] = {
        {"0", false},
        {"2147483648", true},
        {"1000000000000000000000000000000", true},
    };
    for (const Case &c : cases) {
        for (bool pipe : {false, true}) {
            SCOPED_TRACE(std::string(c.count) + (pipe ? " pipe" : " file"));
            Input in;
            in << "{\\rtf1 before \\bin" << c.count << " {\\b bin} after}";
            Bounded run = run_bounded(in, 4, {}, pipe);
            EXPECT_EQ(run.r.status, 0);
            // Skipping the data skips the closing brace too.
            EXPECT_EQ(run.r.err, c.skips ? "trovix: standard input: the input ended inside 1 unclosed group\n" : "");
            EXPECT_TRUE(contains(run.r.out, "(before)"));
            EXPECT_EQ(contains(run.r.out, "[bold_begin](bin)[bold_end]"), !c.skips);
            EXPECT_EQ(contains(run.r.out, "(after)"), !c.skips);
        }
    }
}

TEST(Hostile, LargeBinPayload)
{
    // Binary data is skipped whatever it holds, also where the input is a
    // pipe and has to be read through.
    size_t n = scaled(20000000, 4000000);
    std::mt19937 gen(11);
    std::string payload(n, '\0');
    for (auto &ch : payload)
        ch = static_cast<char>(gen());
    for (bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "pipe" : "file");
        Input in;
        in << "{\\rtf1 before\\bin" + std::to_string(n) + " " << payload << " after}";
        Bounded run = run_bounded(in, 1, {}, pipe);
        EXPECT_EQ(run.r.status, 0);
        EXPECT_EQ(run.r.err, "");
        EXPECT_TRUE(contains(run.r.out, "(before)( )(after)[body_end]"));
    }
}

TEST(Hostile, LargeBinPicture)
{
    // A picture's binary data is kept until the picture is saved: memory
    // grows with the data, once or twice over, never with the count, and
    // the saved file holds the data as it was.
    size_t n = scaled(20000000, 4000000);
    std::mt19937 gen(12);
    std::string payload(n, '\0');
    for (auto &ch : payload)
        ch = static_cast<char>(gen());
    for (bool pipe : {false, true}) {
        for (const char *count : {"", "99999999999999999999"}) {
            SCOPED_TRACE(std::string(pipe ? "pipe" : "file") + (*count ? ", count past the end" : ""));
            bool cut = *count != 0;
            Input in;
            in << "{\\rtf1 before{\\pict\\pngblip\\picw1\\pich1\\bin" + (cut ? count : std::to_string(n)) + " "
               << payload << (cut ? "" : "} after}");
            Bounded run = run_bounded(in, 4, {}, pipe);
            EXPECT_EQ(run.r.status, 0);
            EXPECT_EQ(contains(run.r.out, "(after)"), !cut);
            EXPECT_TRUE(read_file(run.cwd + "/pict001.png") == payload);
        }
    }
}

TEST(Hostile, HexEscapeAtEndOfInput)
{
    // The escape takes its two characters whatever they are, a closing
    // brace too, so the input ends inside the document's group.
    const std::string cut = "trovix: standard input: the input ended inside 1 unclosed group\n";
    struct {
        const char *rtf;
        std::string err;
    } cases[] = {
        {"{\\rtf1 a\\'", cut},  {"{\\rtf1 a\\'4", cut}, {"{\\rtf1 a\\'e", cut},
        {"\\'", not_rtf},        {"\\'4", not_rtf},      {"{\\rtf1 a\\'\n", cut},
        {"{\\rtf1 a\\'4}", cut},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rtf);
        Input in;
        in << c.rtf;
        Bounded run = run_bounded(in, 1);
        EXPECT_EQ(run.r.status, 0);
        EXPECT_EQ(run.r.err, c.err);
        EXPECT_TRUE(contains(run.r.out, "[body_end][document_end]"));
        EXPECT_EQ(contains(run.r.out, "(a)"), c.rtf[0] == '{');
    }
}

TEST(Hostile, HundredThousandFonts)
{
    Input in;
    in << "{\\rtf1{\\fonttbl";
    for (int i = 0; i < 100000; i++)
        in << "{\\f" + std::to_string(i) + "\\fswiss Font " + std::to_string(i) + ";}";
    in << "}";
    for (int i = 0; i < 100000; i++)
        in << "{\\f" + std::to_string(i * 7919 % 100000) + " x}";
    in << "}";
    Bounded run = run_bounded(in, 4);
    EXPECT_EQ(run.r.status, 0);
    EXPECT_EQ(run.r.err, "");
    // The table keeps its first 8192 fonts; the others are invalid numbers.
    EXPECT_TRUE(contains(run.r.out, "[fonttable_fontnr 99999][fonttable_fontname Font 99999]"
                                    "[fonttable_end][!font table contains 8192 fonts total!]"));
}

TEST(Hostile, FontLookupsInAFullTable)
{
    // Every \f of a number the table does not hold is looked up in vain.
    Input in;
    in << "{\\rtf1{\\fonttbl";
    for (int i = 0; i < 8192; i++)
        in << "{\\f" + std::to_string(i) + " F;}";
    in << "}";
    in.repeat("\\f99999 \\f99998 ", 600000) << "}";
    Bounded run = run_bounded(in, 4);
    EXPECT_EQ(run.r.status, 0);
    EXPECT_EQ(run.r.err, "");
    EXPECT_TRUE(contains(run.r.out, "[!invalid font number 99999!][!invalid font number 99998!]"));
}

TEST(Hostile, HundredThousandColors)
{
    Input in;
    in << "{\\rtf1{\\colortbl;";
    for (int i = 0; i < 100000; i++)
        in << "\\red" + std::to_string(i % 256) + "\\green7\\blue" + std::to_string(i % 100) +
                  ";";
    in << "}";
    for (int i = 0; i < 100000; i++)
        in << "{\\cf" + std::to_string(i % 2000) + " x}";
    in << "}";
    Bounded run = run_bounded(in, 4);
    EXPECT_EQ(run.r.status, 0);
    // The table keeps 1024 colors: the higher indexes are invalid.
    expect_only_lines(run.r.err, "Warning: font color change attempted is invalid\n", 100000 / 2000 * 976);
    EXPECT_TRUE(contains(run.r.out, "[foreground_begin #000700](x)"));
}

TEST(Hostile, TwentyThousandAttributesInOneGroup)
{
    // A frame holds 10000 attributes; every push beyond them is refused
    // with its message.
    Input in;
    in << "{\\rtf1 ";
    in.repeat("\\b\\i\\ul\\strike", 5000) << " x\\b0 y\\i0 z\\plain done}";
    Bounded run = run_bounded(in, 4);
    EXPECT_EQ(run.r.status, 0);
    expect_only_lines(run.r.err, "Too many attributes!\n", 10000);
    EXPECT_TRUE(contains(run.r.out, "(x)"));
    EXPECT_TRUE(contains(run.r.out, "(done)[body_end][document_end]"));
}

TEST(Hostile, AttributeSearchesInAFullFrame)
{
    // An attribute switched off that is not open, and the encoding looked
    // up at the end of every group, under a frame of 10000 attributes.
    Input off;
    off << "{\\rtf1 ";
    off.repeat("\\i", 9999) << " x";
    off.repeat("\\b0 ", 1000000) << "done}";
    Bounded run = run_bounded(off, 4);
    EXPECT_EQ(run.r.status, 0);
    EXPECT_EQ(run.r.err, "");
    EXPECT_TRUE(contains(run.r.out, "(x)(done)"));

    Input groups;
    groups << "{\\rtf1{\\fonttbl{\\f1\\fcharset238 Arial CE;}}\\f1";
    groups.repeat("\\i", 9998) << " x";
    groups.repeat("{a}", 1000000) << "done}";
    run = run_bounded(groups, 4);
    EXPECT_EQ(run.r.status, 0);
    EXPECT_EQ(run.r.err, "");
    EXPECT_TRUE(contains(run.r.out, "(x)(a)(a)"));
}

TEST(Hostile, AttributesPiledUpAcrossBlocks)
{
    // Fonts, sizes and colours set anew in every paragraph without \plain,
    // and bold switched on again and again, pile up in the document's frame
    // (9800 entries here).  Each block writes only those no later entry
    // hides; writing them all, the output grew with the square of the
    // document (476 MB of HTML for these 68 KB).
    const std::string path = TROVIX_TEST_DATA ":" TROVIX_SOURCE_DIR "/share";
    for (const char *format : {"--html", "--latex", "--md", "--rtf"}) {
        SCOPED_TRACE(format);
        Input in;
        in << "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Times;}}{\\colortbl;\\red255\\green0\\blue0;}";
        in.repeat("\\pard\\f0\\fs20\\cf1 x\\par\\pard\\f1\\fs22\\cf1 y\\b\\par ", 1400) << "last}";
        size_t input_size = in.size();
        Bounded run = run_bounded(in, 4, {format}, false, path);
        EXPECT_EQ(run.r.status, 0);
        EXPECT_EQ(run.r.err, "");
        EXPECT_LT(run.r.out.size(), 10 * input_size);
        EXPECT_TRUE(contains(run.r.out, "last"));
    }
    // A full frame and a block after it again and again: each block finds
    // what it writes from the kinds, not by a look at every entry.
    Input in;
    in << "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Times;}}";
    in.repeat("\\f0\\f1", 4900) << " x";
    in.repeat("\\par x", 200000) << "}";
    size_t input_size = in.size();
    Bounded run = run_bounded(in, 4, {"--html"}, false, path);
    EXPECT_EQ(run.r.status, 0);
    EXPECT_LT(run.r.out.size(), 10 * input_size);
}

TEST(Hostile, FormattingOfDeepGroupsAcrossBlocks)
{
    // Groups nested 450 deep, each with its bold, italic, underline, font,
    // colour and size (or hidden text), around 10000 paragraphs: every
    // block wrote the formatting of every group again, 808 MB of HTML for
    // these 70 KB.  A block writes the topmost entry of each kind.
    const std::string path = TROVIX_TEST_DATA ":" TROVIX_SOURCE_DIR "/share";
    for (const char *group : {"{\\b\\i\\ul\\f%d\\cf%d\\fs%d0 ", "{\\v\\b\\f%d\\cf%d\\fs%d0 "}) {
        for (const char *format : {"--html", "--latex", "--md", "--rtf"}) {
            SCOPED_TRACE(std::string(format) + " " + group);
            Input in;
            in << "{\\rtf1{\\fonttbl{\\f1 Arial;}{\\f2 Times;}}"
                  "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}";
            for (int i = 0; i < 450; i++) {
                char g[64];
                snprintf(g, sizeof g, group, i % 2 + 1, i % 2 + 1, i % 2 + 1);
                in << g;
            }
            in.repeat("\\par x", 10000) << "\\par last";
            in.repeat("}", 450) << "}";
            size_t input_size = in.size();
            Bounded run = run_bounded(in, 4, {format}, false, path);
            EXPECT_EQ(run.r.status, 0);
            EXPECT_LT(run.r.out.size(), 40 * input_size);
            if (group[2] == 'b') {
                EXPECT_TRUE(contains(run.r.out, "last"));
            }
        }
    }
}

TEST(Hostile, RowDefinitionOfManyRows)
{
    // One \trowd with 16000 cells and 32000 rows of one cell after it, or
    // a cell added before each of 30000 rows: each row kept a copy of the
    // definition (15 s and 4 GB for these 725 KB; 20 s and 3.5 GB).
    const std::string path = TROVIX_TEST_DATA ":" TROVIX_SOURCE_DIR "/share";
    Input wide;
    wide << "{\\rtf1\\trowd";
    for (int i = 1; i <= 16000; i++)
        wide << "\\cellx" + std::to_string(i * 10);
    wide.repeat(" \\intbl x\\cell\\row", 32000) << "}";
    Bounded run = run_bounded(wide, 4, {"--html"}, false, path);
    EXPECT_EQ(run.r.status, 0);
    EXPECT_TRUE(contains(run.r.out, "</table>"));

    Input growing;
    growing << "{\\rtf1\\trowd";
    for (int i = 1; i <= 30000; i++)
        growing << "\\cellx" + std::to_string(i * 10) + " \\intbl x\\cell\\row";
    growing << "}";
    run = run_bounded(growing, 4, {"--html"}, false, path);
    EXPECT_EQ(run.r.status, 0);
    EXPECT_TRUE(contains(run.r.out, "</table>"));
}

TEST(Hostile, TableWhoseRowsEachGiveABoundary)
{
    // 8000 rows, each of one cell with a boundary of its own: the table had
    // 8000 columns, and each row wrote a spanned column for every column
    // its cell covered (64 MB of Markdown for these 287 KB).  Past 1024
    // columns the cells go one after another.
    const std::string path = TROVIX_TEST_DATA ":" TROVIX_SOURCE_DIR "/share";
    for (const char *format : {"--md", "--html", "--latex"}) {
        SCOPED_TRACE(format);
        Input in;
        in << "{\\rtf1 ";
        for (int i = 1; i <= 8000; i++)
            in << "\\trowd\\cellx" + std::to_string(i * 100) + " \\intbl x\\cell\\row";
        in << "}";
        size_t input_size = in.size();
        Bounded run = run_bounded(in, 4, {format}, false, path);
        EXPECT_EQ(run.r.status, 0);
        EXPECT_LT(run.r.out.size(), 2 * input_size);
    }
}

TEST(Hostile, RowOfManyCells)
{
    // One row of 160000 cells under a format that writes each cell's right
    // edge (rtf's \cellx): each edge was summed from every column before
    // it, which took time growing with the square of the row.
    const std::string path = TROVIX_TEST_DATA ":" TROVIX_SOURCE_DIR "/share";
    Input in;
    in << "{\\rtf1\\trowd\\cellx1000 ";
    in.repeat("\\intbl x\\cell", 160000) << "\\row}";
    Bounded run = run_bounded(in, 4, {"--rtf"}, false, path);
    EXPECT_EQ(run.r.status, 0);
    EXPECT_TRUE(contains(run.r.out, "\\row"));
}

TEST(Hostile, FieldResultOfAWholeDocument)
{
    // A field whose result holds 22 MB (as INCLUDETEXT's holds the text it
    // includes): the groups after \field were listed to the end of the
    // result, and whether it shows text was found from its end, so all of
    // it was read before a byte was written (177 MB at the peak).
    for (const char *instruction : {"PAGE", "INCLUDETEXT \"other.doc\""}) {
        SCOPED_TRACE(instruction);
        Input in;
        in << std::string("{\\rtf1 {\\field{\\*\\fldinst ") + instruction + "}{\\fldrslt ";
        in.repeat("lorem ipsum dolor \\b sit\\b0  amet\\par ", 600000) << "}} tail}";
        Bounded run = run_bounded(in, 0.5);
        EXPECT_EQ(run.r.status, 0);
        EXPECT_TRUE(contains(run.r.out, "(tail)"));
    }
}

TEST(Hostile, FootnoteWordsInARow)
{
    // Each \footnote in one group opens a note inside the one before, and
    // each looked past all the others for its first text: 24,000 of them
    // (470 KB) took 7 s, time growing with their square.
    const std::string path = TROVIX_TEST_DATA ":" TROVIX_SOURCE_DIR "/share";
    Input in;
    in << "{\\rtf1 x";
    in.repeat("\\footnote4294953546 ", 48000) << "y}";
    Bounded run = run_bounded(in, 40, {"--html"}, false, path);
    EXPECT_EQ(run.r.status, 0);
    EXPECT_TRUE(contains(run.r.out, "y"));
}

TEST(Hostile, FieldWordsRepeatedBeforeTheirGroups)
{
    // Each \fldinst looks for the group after it, and each \field handled
    // with result 0 lets the walk go on to the next \field, which looks at
    // the same groups again.
    Input instructions;
    instructions << "{\\rtf1{\\field{\\*";
    instructions.repeat("\\fldinst ", 100000) << "{HYPERLINK}}{\\fldrslt shown}}}";
    Bounded run = run_bounded(instructions, 4);
    EXPECT_EQ(run.r.status, 0);
    EXPECT_EQ(run.r.err, "");
    EXPECT_TRUE(contains(run.r.out, "(shown)"));

    Input fields;
    fields << "{\\rtf1 ";
    fields.repeat("\\field", 100000) << "{\\fldrslt x}}";
    run = run_bounded(fields, 4);
    EXPECT_EQ(run.r.status, 0);
    EXPECT_EQ(run.r.err, "");
    EXPECT_TRUE(contains(run.r.out, "[body_begin](x)[body_end]"));

    Input between;
    between << "{\\rtf1 ";
    between.repeat("\\field{x}", 50000) << "{\\fldrslt y}}";
    run = run_bounded(between, 4);
    EXPECT_EQ(run.r.status, 0);
    EXPECT_EQ(run.r.err, "");
    EXPECT_TRUE(contains(run.r.out, "(x)(x)(y)[body_end]"));
}

TEST(Hostile, FieldWordsRepeatedBeforeALink)
{
    // Under link tags each \field looks for its instruction and decides the
    // link; the later \field words of the group share that decision, also
    // when \plain closes the link again after each of them, or the link is
    // refused.
    const std::string path = TROVIX_TEST_DATA ":" TROVIX_SOURCE_DIR "/share";
    for (const char *target : {"http://x.org", "javascript:x"}) {
        Input in;
        in << "{\\rtf1{";
        in.repeat("\\field\\plain", 100000) << "{x}{\\*\\fldinst HYPERLINK \"" << target
                                               << "\"}{\\fldrslt shown}}}";
        Bounded run = run_bounded(in, 4, {"--html"}, false, path);
        EXPECT_EQ(run.r.status, 0);
        EXPECT_TRUE(contains(run.r.out, "shown")) << target;
    }
}

TEST(Hostile, SymbolFontInEveryGroup)
{
    // The symbol encoding comes from a charmap file; each group switches to
    // it and back.
    Input in;
    in << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f2\\fcharset2 Symbol;}}";
    in.repeat("{\\f2 a\\'b7}", 100000) << "}";
    Bounded run = run_bounded(in, 4, {}, false, TROVIX_TEST_DATA ":" TROVIX_SOURCE_DIR "/share");
    EXPECT_EQ(run.r.status, 0);
    EXPECT_EQ(run.r.err, "");
    // In the symbol encoding the letter a is alpha and byte B7 the bullet.
    EXPECT_TRUE(contains(run.r.out, "([U+945])[U+8226][font_end][font_begin 2]([U+945])[U+8226]"));
}

TEST(Hostile, PictureWithFiftyMegabytesOfHex)
{
    size_t n = scaled(50000000, 10000000);
    std::string hex;
    std::mt19937 gen(5);
    for (int i = 0; i < 4096; i++)
        hex += "0123456789abcdef"[gen() % 16];
    for (const char *mode : {"", "--nopict"}) {
        SCOPED_TRACE(mode);
        Input in;
        in << "{\\rtf1{\\pict\\pngblip\\picw100\\pich100 ";
        in.repeat(hex, n / hex.size()) << "}after}";
        std::vector<std::string> extra;
        if (*mode)
            extra.push_back(mode);
        Bounded run = run_bounded(in, 3, extra);
        EXPECT_EQ(run.r.status, 0);
        EXPECT_EQ(run.r.err, "");
        EXPECT_TRUE(contains(run.r.out, "(after)"));
        struct stat st;
        bool written = stat((run.cwd + "/pict001.png").c_str(), &st) == 0;
        EXPECT_EQ(written, *mode == 0);
        if (written) {
            EXPECT_EQ(static_cast<size_t>(st.st_size), n / hex.size() * hex.size() / 2);
            EXPECT_TRUE(contains(run.r.out, "[imagelink_begin]pict001.png[imagelink_end]"));
        }
    }
}

TEST(Hostile, RandomBytes)
{
    std::mt19937 gen(1234);
    for (bool in_group : {false, true}) {
        SCOPED_TRACE(in_group ? "inside a group" : "raw");
        std::string bytes(10000000, '\0');
        for (auto &ch : bytes) {
            ch = static_cast<char>(gen());
            // Inside the group no brace ends the document early.
            if (in_group && ch == '}')
                ch = '{';
        }
        Input in;
        if (in_group)
            in << "{\\rtf1 ";
        in << bytes;
        Bounded run = run_bounded(in, 12);
        EXPECT_TRUE(run.r.status == 0 || run.r.status == 1) << run.r.status;
    }
}

}  // namespace
