// The command line, by running the program: options, run modes, the input
// file and its ".rtf" fallback, the search path, and every message and exit
// status of a failed run.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "run.h"
#include "trovix/trovix.h"

namespace {

// Compared with the whole of standard error, so each character counts, the final newline included.
const std::string usage_line =
    "Usage: trovix [--version] [--verbose] [--help] [--nopict|-n] [--noremap] "
    "[-P config_search_path] [--html] [--text] [--vt] [--latex] [--rtf] "
    "[-t <file_with_tags>)] <filename>\n";
const int usage_status = 253;  // -3 as an 8-bit exit status

// Asked of the library, so the expected texts follow a change of version. Namespace-scope objects
// in one source file are initialised from top to bottom: this must stay above banner, and both
// above html_out.
const std::string version = trovix_version();

// The text of the banner comment, which a personality without comment tags
// writes bare.
const std::string banner = " Translation from RTF performed by Trovix, version " + version + " ";

// The closing brace ends the bold along with the group, so a personality with a bold_end tag
// writes it after the x.
const std::string doc = "{\\rtf1 \\b x}";

// Two personalities that say which of them wrote what.
struct Personalities {
    // The directory holding both files; tests pass it to -P.
    std::string dir;
    // html.conf has no bold_end while text.conf has one. When html is loaded on top of text, the
    // [/TB] of text therefore survives, which is how the tests tell a merge from a replacement.
    Personalities()
    {
        dir = temp_dir();
        write_file(dir + "/html.conf", "document_begin\n\t[H]\nbold_begin\n\t[HB]\n");
        write_file(dir + "/text.conf",
                   "document_begin\n\t[T]\nbold_begin\n\t[TB]\nbold_end\n\t[/TB]\n");
    }
};

// Built on the first call, so the files are written while a test runs and not during static
// initialisation. The tests share this one directory and some expect its listing to be exactly
// "html text", so a test that needs other files must make its own directory.
const Personalities &confs()
{
    static Personalities p;
    return p;
}

// What `doc` becomes under html.conf alone.
const std::string html_out = "[H]" + banner + "[HB]x";

// Returns the text itself on a mismatch, so that EXPECT_EQ against "matches" prints what the
// program really wrote. The expression has to cover the whole text. Callers insert the version and
// directory names unescaped, which works as long as those hold no regex operators such as '+' or
// '('.
std::string match_or(const std::string &s, const std::string &re)
{
    return std::regex_match(s, std::regex(re)) ? "matches" : s;
}

}  // namespace

// ---- Usage --------------------------------------------------------------

TEST(CommandLine, Usage)
{
    const std::string dir = confs().dir;
    // Processing stops at the argument that asks for the usage text: "--help" before "--nosuch"
    // gives usage and not a failed lookup, and two file names give usage even though their search
    // path does not exist.
    std::vector<std::vector<std::string>> cases = {
        {"--help"},
        {"-x"},
        {"-dx"},
        {"-"},
        {"-P", dir, "-"},
        {"one.rtf", "two.rtf"},                  // a second file name
        {"-P", "/nonexistent-dir", "a", "b"},    // before any personality is loaded
        {"-P", dir, "--help", "--nosuch"},
        {"-t", "-x"},                            // -t ignored, -x taken as an option
        {"-P", dir, "--html", "-help"},
        {"-Pdir"},
        {"-v"},
    };
    for (auto &args : cases) {
        std::string shown;
        for (auto &a : args)
            shown += a + " ";
        // Labels a failure with the arguments of this case; the label ends with the loop pass.
        SCOPED_TRACE(shown);
        RunResult r = run_trovix(args, doc);
        EXPECT_EQ(r.status, usage_status);
        EXPECT_EQ(r.err, usage_line);
        EXPECT_EQ(r.out, "");
    }
}

// ---- --version and the search path it shows -------------------------------

TEST(CommandLine, Version)
{
    const std::string dir = confs().dir;
    // The path shown is the one in force when --version is reached: the last -P before it, else
    // the environment, else the default. With "envdir" in the environment, "--version -P dir1"
    // still shows envdir, because the -P has not been looked at yet. An empty -P counts as given
    // and does not fall back to the default.
    struct {
        std::vector<std::string> args;
        const char *env;  // TROVIX_SEARCH_PATH, or nullptr
        // Expected exactly as it was given, so "x:y::z" keeps its empty element.
        std::string path;
    } cases[] = {
        {{"--version"}, nullptr, "../share/"},
        {{"-P", "dir1", "--version"}, nullptr, "dir1"},
        {{"--version", "-P", "dir1"}, nullptr, "../share/"},
        {{"--version"}, "envdir", "envdir"},
        {{"-P", "dir1", "--version"}, "envdir", "dir1"},
        {{"--version", "-P", "dir1"}, "envdir", "envdir"},
        {{"-P", "a:b:c", "--version"}, nullptr, "a:b:c"},
        {{"--version"}, "x:y::z", "x:y::z"},
        {{"--version", "--nosuch", "-x"}, nullptr, "../share/"},  // later arguments not looked at
        {{"-P", dir, "--html", "-P", "later", "--version"}, nullptr, "later"},
        {{"-P", "", "--version"}, nullptr, ""},
        {{"-P", "-x", "--version"}, nullptr, "-x"},  // -P takes any next argument
        {{"-d", "--verbose", "--version"}, nullptr, "../share/"},
    };
    for (auto &c : cases) {
        std::string shown;
        for (auto &a : c.args)
            shown += a + " ";
        // env may be null, and a std::string must not be built from a null pointer, hence the test
        // before it is appended.
        SCOPED_TRACE(shown + (c.env ? std::string("env ") + c.env : ""));
        RunResult r = run_trovix(c.args, doc, "", c.env);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, version + "\nsearch path is: " + c.path + "\n");
        EXPECT_EQ(r.out, "");
    }
    // A personality is looked up as soon as its option is reached, so the failed lookup ends the
    // run before --version is seen. The search path comes from the environment here.
    RunResult r = run_trovix({"--nosuch", "--version"}, doc, "", confs().dir.c_str());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "failed to find nosuch.conf in search path dirs\ntrovix: searched " +
                         confs().dir + ": html text\n");
}

// ---- Configuration failures ------------------------------------------------

TEST(CommandLine, NoConfigDirectories)
{
    // None of these paths leads to an existing directory. The message is the same whether the
    // lookup comes from --text, from -t or from the default html, and it repeats the path as
    // given, even when that is empty or just colons.
    struct {
        std::vector<std::string> args;
        const char *env;
        std::string searched;
    } cases[] = {
        {{"-P", "/nonexistent-x"}, nullptr, "/nonexistent-x"},
        {{"-P", "/nx1:/nx2"}, nullptr, "/nx1:/nx2"},
        {{"-P", ""}, nullptr, ""},
        {{"-P", "::"}, nullptr, "::"},
        {{}, "/nonexistent-env", "/nonexistent-env"},
        {{"-P", "/nx", "--text"}, nullptr, "/nx"},
        {{"-P", "/nx", "-t", "text", "in.rtf"}, nullptr, "/nx"},
        {{"-P", "/nx", "missing.rtf"}, nullptr, "/nx"},  // before the input is opened
    };
    for (auto &c : cases) {
        std::string shown;
        for (auto &a : c.args)
            shown += a + " ";
        SCOPED_TRACE(shown);
        RunResult r = run_trovix(c.args, doc, "", c.env);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "No config directories. Searched: " + c.searched + "\n");
        EXPECT_EQ(r.out, "");
    }
}

// The default search path is relative to the current directory.
TEST(CommandLine, DefaultSearchPath)
{
    // The program runs in top/work, so "../share/" means top/share, which the test controls. The
    // three runs build on one another: no share directory, then an empty one, then one with
    // html.conf.
    std::string top = temp_dir();
    std::string cwd = top + "/work";
    mkdir(cwd.c_str(), 0755);
    RunResult r = run_trovix({}, doc, cwd);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "No config directories. Searched: ../share/\n");

    // Once the directory exists the failure is a different one: there is a place to search, but no
    // html.conf in it.
    mkdir((top + "/share").c_str(), 0755);
    r = run_trovix({}, doc, cwd);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "failed to find html.conf in search path dirs\n"
                     "trovix: searched ../share/: no personality files\n");

    // The same tags as html.conf in Personalities, so that html_out is the expected output here
    // too.
    write_file(top + "/share/html.conf", "document_begin\n\t[H]\nbold_begin\n\t[HB]\n");
    r = run_trovix({}, doc, cwd);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, html_out);
    EXPECT_EQ(r.err, "");
}

// The message of the loader comes first; then each directory searched with
// the personalities in it.
TEST(CommandLine, PersonalityNotFound)
{
    const std::string dir = confs().dir;
    std::string empty = temp_dir();
    // The directory is not really empty: a file that is not a .conf must still be reported as "no
    // personality files".
    write_file(empty + "/notes.txt", "");
    const std::string in_dir = "trovix: searched " + dir + ": html text\n";
    const std::string in_empty = "trovix: searched " + empty + ": no personality files\n";
    // Option names are compared whole, so "--dumpx" and "--verbosex" are taken as personality
    // names, and "--htm" does not stand for html. In the last case the listing follows the order
    // of the search path and has no line for the directory that does not exist.
    struct {
        std::vector<std::string> args;
        std::string name;
        std::string listing;
    } cases[] = {
        {{"-P", dir, "--nosuch"}, "nosuch", in_dir},
        {{"-P", dir, "-t", "nosuch"}, "nosuch", in_dir},
        {{"-P", dir, "--dumpx"}, "dumpx", in_dir},
        {{"-P", dir, "--verbosex"}, "verbosex", in_dir},
        {{"-P", dir, "--html", "--nosuch", "in.rtf"}, "nosuch", in_dir},
        {{"-P", dir, "--nosuch", "missing.rtf"}, "nosuch", in_dir},  // before the input is opened
        {{"-P", empty}, "html", in_empty},
        {{"-P", empty, "missing.rtf"}, "html", in_empty},
        {{"-P", empty + ":/nonexistent:" + dir, "--htm"}, "htm", in_empty + in_dir},
    };
    for (auto &c : cases) {
        std::string shown;
        for (auto &a : c.args)
            shown += a + " ";
        SCOPED_TRACE(shown);
        RunResult r = run_trovix(c.args, doc);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "failed to find " + c.name + ".conf in search path dirs\n" + c.listing);
        EXPECT_EQ(r.out, "");
    }
}

// ---- The input ---------------------------------------------------------

TEST(CommandLine, MissingInputFile)
{
    const std::string dir = confs().dir;
    // The first element spells out its type so that the element type of the list can be deduced;
    // the bare braces after it are then converted to that type. Each case needs the mode, if there
    // is one, at index 2 and the input name last, since the checks below rely on both places.
    for (std::vector<std::string> args :
         {std::vector<std::string>{"-P", dir, "nosuch"}, {"-P", dir, "nosuch.rtf"},
          {"-P", dir, "--dump", "nosuch"}, {"-P", dir, "--verbose", "nosuch"},
          {"-P", dir, "/nonexistent-dir/x"}}) {
        SCOPED_TRACE(args.back());
        RunResult r = run_trovix(args, doc);
        EXPECT_EQ(r.status, 10);
        EXPECT_EQ(r.out, "");
        std::string err = r.err;
        // Banner lines may come first in verbose mode; the error is last.
        std::string want =
            "Error (line 0): Cannot open input file: " + args.back() + ": No such file or directory\n";
        // Has to stop the test: if err were shorter than want, the unsigned subtraction below
        // would wrap round to a huge position and substr would throw.
        ASSERT_GE(err.size(), want.size());
        EXPECT_EQ(err.substr(err.size() - want.size()), want);
        // Without --verbose the error output is known completely and is compared whole; --dump
        // puts its own line in front.
        if (args[2] != "--verbose") {
            EXPECT_EQ(err, (args[2] == "--dump" ? "Dump mode.\n" : "") + want);
        }
    }
}

TEST(CommandLine, RtfSuffixFallback)
{
    const std::string dir = confs().dir;
    std::string cwd = temp_dir();
    // No file called plain "report" exists yet, so this run can succeed only through the fallback.
    write_file(cwd + "/report.rtf", "{\\rtf1 \\b fromrtf}");
    RunResult r = run_trovix({"-P", dir, "report"}, doc, cwd);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "[H]" + banner + "[HB]fromrtf");

    // A file of the name itself comes first.
    write_file(cwd + "/report", "{\\rtf1 \\b plain}");
    r = run_trovix({"-P", dir, "report"}, doc, cwd);
    EXPECT_EQ(r.out, "[H]" + banner + "[HB]plain");

    // ".rtf" is appended to the name as given, nothing removed.
    write_file(cwd + "/doc.rtf.rtf", "{\\rtf1 \\b twice}");
    r = run_trovix({"-P", dir, "doc.rtf"}, doc, cwd);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "[H]" + banner + "[HB]twice");

    // Long names: a path of more than 300 characters, and a file name of 250.
    std::string rel;
    // Seven directories of 48 letters and a slash make 7 * 49 = 343 characters, and the file name
    // brings the path to 593. With ".rtf" the file name is 254 characters long, just within the
    // usual limit of 255. mkdir makes one level at a time, so the path grows step by step.
    for (int i = 0; i < 7; i++) {
        rel += std::string(48, static_cast<char>('a' + i)) + "/";
        mkdir((cwd + "/" + rel).c_str(), 0755);
    }
    std::string longname = rel + std::string(250, 'n');
    ASSERT_GT(longname.size(), 300u);
    write_file(cwd + "/" + longname + ".rtf", "{\\rtf1 \\b long}");
    r = run_trovix({"-P", dir, longname}, doc, cwd);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "[H]" + banner + "[HB]long");
    // The same file by its absolute path, which is longer still, without setting a working
    // directory.
    r = run_trovix({"-P", dir, cwd + "/" + longname}, doc);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "[H]" + banner + "[HB]long");
    // The progress line shows the name as given, not the one with ".rtf" that was opened.
    r = run_trovix({"-P", dir, "--verbose", longname}, doc, cwd);
    EXPECT_NE(r.err.find("Processing " + longname + "...\n"), std::string::npos);

    // A long name with no file under either name.
    r = run_trovix({"-P", dir, rel + std::string(250, 'm')}, doc, cwd);
    // The message must carry the long name uncut.
    EXPECT_EQ(r.status, 10);
    EXPECT_EQ(r.err, "Error (line 0): Cannot open input file: " + rel + std::string(250, 'm') +
                         ": No such file or directory\n");
}

TEST(CommandLine, StandardInput)
{
    const std::string dir = confs().dir;
    RunResult r = run_trovix({"-P", dir}, doc);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, html_out);
    EXPECT_EQ(r.err, "");

    // With a file name standard input is not read.
    std::string cwd = temp_dir();
    write_file(cwd + "/in.rtf", "{\\rtf1 \\b file}");
    r = run_trovix({"-P", dir, "in.rtf"}, doc, cwd);
    EXPECT_EQ(r.out, "[H]" + banner + "[HB]file");

    // Options after the file name count too.
    r = run_trovix({"in.rtf", "-P", dir, "--text"}, "", cwd);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "[T]" + banner + "[TB]file[/TB]");
}

// Nothing but line ends, or nothing at all, is no document: said so, status
// 1.  A '}' first also ends the reading before any word, which the library
// reports as its internal error.
TEST(CommandLine, EmptyInput)
{
    const std::string dir = confs().dir;
    std::string cwd = temp_dir();
    write_file(cwd + "/empty.rtf", "");
    write_file(cwd + "/lines.rtf", "\r\n\n");
    const std::string not_rtf = "trovix: standard input: does not look like RTF\n";
    // An empty document is reported under the name of the file that was opened: "empty" appears as
    // "empty.rtf", unlike the message for a file that cannot be opened. The first file case has a
    // good document on standard input, which must not be used in its place.
    struct {
        std::vector<std::string> args;
        std::string input;
        // Needed for the internal error, whose line number may change.
        std::string err;  // a regular expression
    } cases[] = {
        {{"-P", dir}, "", "trovix: standard input: empty input\n"},
        {{"-P", dir}, "\n\n\r\n", "trovix: standard input: empty input\n"},
        {{"-P", dir, "empty.rtf"}, "{\\rtf1 x}", "trovix: empty.rtf: empty input\n"},
        {{"-P", dir, "empty"}, "", "trovix: empty.rtf: empty input\n"},
        {{"-P", dir, "lines.rtf"}, "", "trovix: lines.rtf: empty input\n"},
        {{"-P", dir, "/dev/null"}, "", "trovix: /dev/null: empty input\n"},
        {{"-P", dir, "--dump"}, "", "Dump mode.\ntrovix: standard input: empty input\n"},
        {{"-P", dir, "-d"}, "\n\n", "Dump mode.\ntrovix: standard input: empty input\n"},
        {{"-P", dir, "-o", "out.html"}, "", "trovix: standard input: empty input\n"},
        {{"-P", dir}, "}{\\rtf1 x}",
         not_rtf + "internal error: null pointer param in libtrovix/convert/walker at [0-9]+\n"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.args.back() + " / " + std::to_string(c.input.size()) + " bytes");
        RunResult r = run_trovix(c.args, c.input, cwd);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(match_or(r.err, c.err), "matches");
        EXPECT_EQ(r.out, "");
    }
    // The case with "-o out.html" ran in this directory; with empty input no output file may be
    // left behind.
    EXPECT_FALSE(std::filesystem::exists(cwd + "/out.html"));
}

// ---- Options ---------------------------------------------------------------

TEST(CommandLine, PersonalitiesInCommandLineOrder)
{
    const std::string dir = confs().dir;
    // Personalities are loaded in order, and a later one replaces the tags it defines. For "--text
    // --html", [T] and [TB] become [H] and [HB], but [/TB] remains because html.conf defines no
    // bold_end, giving "[HB]x[/TB]".
    struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{}, html_out},                                            // html.conf by default
        {{"--text"}, "[T]" + banner + "[TB]x[/TB]"},               // and not when one is named
        {{"--text", "--html"}, "[H]" + banner + "[HB]x[/TB]"},     // html on top of text
        {{"--html", "--text"}, "[T]" + banner + "[TB]x[/TB]"},
        {{"-t", "text"}, "[T]" + banner + "[TB]x[/TB]"},
        {{"-t", "text", "-t", "html"}, "[H]" + banner + "[HB]x[/TB]"},
        {{"-t", "text", "--html"}, "[H]" + banner + "[HB]x[/TB]"},
        {{"--html", "--html"}, html_out},
        {{"-t"}, html_out},                                         // -t as the last argument
        {{"-t", "--text"}, "[T]" + banner + "[TB]x[/TB]"},          // -t ignored
        {{"--quiet"}, html_out},
        {{"--quiet", "--text"}, "[T]" + banner + "[TB]x[/TB]"},
        {{"--inline"}, banner + "[HB]x"},                           // no document frame
        {{"--noremap"}, html_out},
        {{"--simple"}, html_out},
        {{"--nopict"}, html_out},
        {{"-n"}, html_out},
    };
    for (auto &c : cases) {
        std::string shown;
        for (auto &a : c.args)
            shown += a + " ";
        SCOPED_TRACE(shown);
        // The search path goes first because the first personality option already uses it.
        std::vector<std::string> args = {"-P", dir};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = run_trovix(args, doc);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
}

TEST(CommandLine, OptionTLeavesAnOptionAfterIt)
{
    const std::string dir = confs().dir;
    std::string cwd = temp_dir();
    write_file(cwd + "/pic.rtf", "{\\rtf1 {\\pict\\pngblip 89504e47}\\b x}");
    // If -t took "-n" as its value, the program would look for a personality of that name and
    // fail. Success without a picture file shows that -n was processed as an option.
    RunResult r = run_trovix({"-P", dir, "-t", "-n", "pic.rtf"}, "", cwd);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("[HB]x"), std::string::npos);
    // Must be checked before the next run, which writes this very file into the same directory.
    EXPECT_NE(access((cwd + "/pict001.png").c_str(), F_OK), 0) << "picture written with -n";

    // The control run: the same document without -n does write the picture, so its absence above
    // is due to the option.
    r = run_trovix({"-P", dir, "pic.rtf"}, "", cwd);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(access((cwd + "/pict001.png").c_str(), F_OK), 0) << "picture not written";

    // "-t" before "-P": "-P" is processed as an option.
    r = run_trovix({"-t", "-P", dir}, doc, "", "/nonexistent-env");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, html_out);
}

TEST(CommandLine, DumpMode)
{
    const std::string dir = confs().dir;
    std::string cwd = temp_dir();
    // Does not begin with \rtf1, which brings the "does not look like RTF" line, but the run still
    // succeeds with status 0.
    write_file(cwd + "/in.rtf", "{\\f1\\f1 a}");
    // The repeated \f1 is listed twice: the tree shows the words as they occur, without merging
    // equal ones.
    const std::string tree = "\n. \n. . \"\\f1\" \"\\f1\" \"a\" \n. \n";
    // --dump works before and after the file name, and --quiet removes neither the tree nor the
    // lines on standard error.
    for (std::vector<std::string> args :
         {std::vector<std::string>{"-P", dir, "--dump", "in.rtf"}, {"-P", dir, "-d", "in.rtf"},
          {"-P", dir, "in.rtf", "--dump"}, {"-P", dir, "--dump", "--quiet", "in.rtf"}}) {
        RunResult r = run_trovix(args, "", cwd);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, tree);
        EXPECT_EQ(r.err, "Dump mode.\ntrovix: in.rtf: does not look like RTF\n");
    }
}

// ---- Banner and statistics ---------------------------------------------

TEST(CommandLine, VerboseAndDebugLines)
{
    const std::string dir = confs().dir;
    std::string cwd = temp_dir();
    write_file(cwd + "/in.rtf", "{\\rtf1 a a}");  // \rtf1 and the run of text "a a"
    // Goes in front of both the literal and the regex expectations. The single directory in it is
    // the one passed with -P.
    const std::string head = "This is Trovix version " + version +
                             "\nshow_dirs: 1 directories\ndirectory = " + dir + "\n";
    // The memory total differs between runs, so the --debug cases need an expression. The others
    // are compared literally, which also checks their dots exactly.
    struct {
        std::vector<std::string> args;
        std::string err;  // a regular expression when `regex`
        bool regex;
    } cases[] = {
        {{"--verbose"}, head + "Processing in.rtf...\nDone.\n2 words were hashed.\n", false},
        {{"--verbose", "--dump"},
         head + "Dump mode.\nProcessing in.rtf...\nDone.\n2 words were hashed.\n", false},
        {{"--debug"},
         head + "Debug mode.\nProcessing in.rtf...\nDone.\n2 words were hashed.\n"
                "Total memory allocated [0-9]+ bytes.\n",
         true},
        {{"--debug", "--verbose", "-d"},
         head + "Debug mode.\nDump mode.\nProcessing in.rtf...\nDone.\n2 words were hashed.\n"
                "Total memory allocated [0-9]+ bytes.\n",
         true},
    };
    for (auto &c : cases) {
        std::string shown;
        for (auto &a : c.args)
            shown += a + " ";
        SCOPED_TRACE(shown);
        std::vector<std::string> args = {"-P", dir};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("in.rtf");
        RunResult r = run_trovix(args, "", cwd);
        EXPECT_EQ(r.status, 0);
        if (c.regex)
            EXPECT_EQ(match_or(r.err, c.err), "matches");
        else
            EXPECT_EQ(r.err, c.err);
    }

    // Standard input has no file name; the line is there all the same.
    RunResult r = run_trovix({"-P", dir, "--verbose"}, "{\\rtf1 a a}");
    // Whatever stands in place of the file name is accepted, as long as it stays on the one line.
    EXPECT_EQ(match_or(r.err, head + "Processing [^\n]*\\.\\.\\.\nDone.\n2 words were hashed.\n"),
              "matches");
}

TEST(CommandLine, SearchPathDirectories)
{
    const std::string dir = confs().dir;
    std::string other = temp_dir();
    write_file(other + "/html.conf", "document_begin\n\t[OTHER]\n");
    // Directories that do not exist and empty elements are dropped from the listing and from the
    // count: "::dir::" lists one directory. A trailing slash is kept as given. When two
    // directories have an html.conf, the first in the path supplies it.
    struct {
        std::string path;
        std::vector<std::string> dirs;  // as show_dirs lists them
        std::string document_begin;     // whose html.conf was read
    } cases[] = {
        {"/nonexistent-a:" + dir, {dir}, "[H]"},
        {dir + ":/nonexistent-b", {dir}, "[H]"},
        {"::" + dir + "::", {dir}, "[H]"},
        {dir + "/", {dir + "/"}, "[H]"},
        {dir + ":" + other, {dir, other}, "[H]"},
        {other + ":" + dir, {other, dir}, "[OTHER]"},
        {other + "/:" + dir + "/", {other + "/", dir + "/"}, "[OTHER]"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.path);
        RunResult r = run_trovix({"-P", c.path, "--verbose"}, "{\\rtf1 x}");
        EXPECT_EQ(r.status, 0);
        std::string listing = "show_dirs: " + std::to_string(c.dirs.size()) + " directories\n";
        for (auto &d : c.dirs)
            listing += "directory = " + d + "\n";
        // Looked for inside the output, since verbose mode writes other lines around the listing.
        EXPECT_NE(r.err.find(listing), std::string::npos) << r.err;
        // Output shorter than the tag merely makes the comparison fail; substr from position 0
        // does not throw.
        EXPECT_EQ(r.out.substr(0, c.document_begin.size()), c.document_begin);
    }
}

TEST(CommandLine, UnreadablePersonalityIsPassedOver)
{
    // Root is not held back by permission bits, so the chmod below would have no effect and [A]
    // would be read.
    if (geteuid() == 0)
        GTEST_SKIP() << "every file is readable to root";
    std::string a = temp_dir(), b = temp_dir();
    write_file(a + "/html.conf", "document_begin\n\t[A]\n");
    write_file(b + "/html.conf", "document_begin\n\t[B]\n");
    // Done after writing, as mode 0 would keep the test itself from opening the file.
    chmod((a + "/html.conf").c_str(), 0);
    RunResult r = run_trovix({"-P", a + ":" + b}, "{x}");
    EXPECT_EQ(r.out.substr(0, 3), "[B]");
}

TEST(CommandLine, EnvironmentAgainstOptionP)
{
    std::string a = temp_dir(), b = temp_dir();
    write_file(a + "/html.conf", "document_begin\n\t[A]\n");
    write_file(b + "/html.conf", "document_begin\n\t[B]\n");
    std::string cwd = temp_dir();
    write_file(cwd + "/in.rtf", "{x}");
    // The path is settled when the first personality is looked up. With "in.rtf -P b" that is the
    // default html after the last argument, so b is used. With "--html -P b" the lookup happens at
    // --html, while the environment still applies, so a is used. For the same reason the second -P
    // in the fifth case changes nothing.
    struct {
        std::vector<std::string> args;
        // Points into the strings a and b, which outlive the table.
        const char *env;
        std::string first;
    } cases[] = {
        {{"in.rtf"}, a.c_str(), "[A]"},
        {{"-P", b, "in.rtf"}, a.c_str(), "[B]"},
        {{"in.rtf", "-P", b}, a.c_str(), "[B]"},          // -P wins wherever it stands
        {{"--html", "-P", b, "in.rtf"}, a.c_str(), "[A]"},  // but only before the first lookup
        {{"-P", b, "--html", "-P", a, "in.rtf"}, nullptr, "[B]"},
        {{"in.rtf", "-P"}, a.c_str(), "[A]"},             // -P as the last argument is ignored
    };
    for (auto &c : cases) {
        std::string shown;
        for (auto &x : c.args)
            shown += x + " ";
        SCOPED_TRACE(shown);
        RunResult r = run_trovix(c.args, "", cwd, c.env);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.substr(0, c.first.size()), c.first);
    }
    // -P last without an environment: the default path, relative to the
    // current directory, which has no ../share here.
    std::string top = temp_dir();
    // One level below a fresh directory, so that "../share/" falls inside it and surely does not
    // exist.
    std::string deep = top + "/w";
    mkdir(deep.c_str(), 0755);
    write_file(deep + "/in.rtf", "{x}");
    // Without a value after it, -P leaves the default path in place, and the message shows that
    // path.
    RunResult r = run_trovix({"in.rtf", "-P"}, "", deep);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "No config directories. Searched: ../share/\n");
}
