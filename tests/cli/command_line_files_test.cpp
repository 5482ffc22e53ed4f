// The command line where it meets files, by running the program: inputs
// that are no document (empty, a directory, not RTF, cut short), output
// files written whole or not at all (-o), picture directories, names and
// links (--pictures, --picture-prefix), several documents into one
// directory (-o DIR/, --outdir, -j), the end of the options (--), the
// warning for a late -P, and the text personality without comments.
//
// The documents are real writers' output: the project's sample (a picture,
// a title, an author), a LibreOffice document with a picture
// (tests/data/structure/picture-inline.rtf), and the PNG picture of the
// sample as a file that is not RTF.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "run.h"

namespace fs = std::filesystem;

namespace {

const std::string share = std::string(TROVIX_SOURCE_DIR) + "/share";
const std::string sample_path = std::string(TROVIX_SOURCE_DIR) + "/samples/sample.rtf";
const std::string lo_path = std::string(TROVIX_TEST_DATA) + "/structure/picture-inline.rtf";

std::string shown(const std::vector<std::string> &args)
{
    std::string s;
    for (auto &a : args)
        s += a + " ";
    return s;
}

// A fresh directory holding the documents under short names.
std::string work_dir()
{
    std::string dir = temp_dir();
    fs::copy_file(sample_path, dir + "/sample.rtf");
    fs::copy_file(lo_path, dir + "/lo.rtf");
    return dir;
}

RunResult run_in(const std::string &dir, std::vector<std::string> args, const std::string &input = "")
{
    args.insert(args.begin(), {"-P", share});
    return run_trovix(args, input, dir);
}

// The names in a directory, sorted, with "/" after directories.
std::vector<std::string> names_in(const std::string &dir)
{
    std::vector<std::string> names;
    for (auto &e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string() + (e.is_directory() && !e.is_symlink() ? "/" : ""));
    std::sort(names.begin(), names.end());
    return names;
}

using Names = std::vector<std::string>;

std::string match_or(const std::string &s, const std::string &re)
{
    return std::regex_match(s, std::regex(re)) ? "matches" : s;
}

// The picture of the sample, to be a file that is not RTF.
std::string sample_picture()
{
    std::string dir = work_dir();
    RunResult r = run_in(dir, {"sample.rtf"});
    EXPECT_EQ(r.status, 0);
    return read_file(dir + "/pict001.png");
}

}  // namespace

// ---- Inputs that are no document --------------------------------------

TEST(CommandLineFiles, InputsThatAreNoDocument)
{
    std::string dir = work_dir();
    write_file(dir + "/empty.rtf", "");
    write_file(dir + "/picture.rtf", sample_picture());
    std::string sample = read_file(dir + "/sample.rtf");
    write_file(dir + "/cut.rtf", sample.substr(0, sample.size() / 2));
    write_file(dir + "/-dash.rtf", sample);
    fs::create_directory(dir + "/folder");
    struct {
        std::vector<std::string> args;
        std::string input;
        int status;
        std::string err;  // a regular expression
        bool output;      // whether a document was written
    } cases[] = {
        {{"empty.rtf"}, "", 1, "trovix: empty.rtf: empty input\n", false},
        {{"/dev/null"}, "", 1, "trovix: /dev/null: empty input\n", false},
        {{}, "", 1, "trovix: standard input: empty input\n", false},
        {{"folder"}, "", 1, "trovix: folder: is a directory\n", false},
        // Said once; a '{' among the bytes is a group still open at the end.
        {{"picture.rtf"}, "", 0,
         "trovix: picture.rtf: does not look like RTF\n"
         "(trovix: picture.rtf: the input ended inside [0-9]+ unclosed groups?\n)?",
         true},
        {{"--text"}, "\x89PNG\r\n", 0, "trovix: standard input: does not look like RTF\n", true},
        {{}, "  \r\n\t{\\rtf1 x}", 0, "", true},  // white space before it is fine
        {{"cut.rtf"}, "", 0, "trovix: cut.rtf: the input ended inside [0-9]+ unclosed groups?\n", true},
        {{"missing.rtf"}, "", 10,
         "Error \\(line 0\\): Cannot open input file: missing.rtf: No such file or directory\n", false},
        {{"missing"}, "", 10,
         "Error \\(line 0\\): Cannot open input file: missing: No such file or directory\n", false},
        // "--" ends the options: what follows is a file name.
        {{"--", "-dash.rtf"}, "", 0, "", true},
        {{"--text", "--", "--html"}, "", 10,
         "Error \\(line 0\\): Cannot open input file: --html: No such file or directory\n", false},
        {{"--"}, "{\\rtf1 from standard input}", 0, "", true},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(shown(c.args));
        RunResult r = run_in(dir, c.args, c.input);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(match_or(r.err, c.err), "matches");
        EXPECT_EQ(!r.out.empty(), c.output);
    }
}

// A document cut short is written as far as it goes: what comes before the
// cut is the same as in the whole document's output.
TEST(CommandLineFiles, DocumentCutShortIsWrittenAsFarAsItGoes)
{
    std::string dir = work_dir();
    std::string sample = read_file(dir + "/sample.rtf");
    size_t cut = sample.find("A table:");
    ASSERT_NE(cut, std::string::npos);
    write_file(dir + "/cut.rtf", sample.substr(0, cut + 8));
    RunResult whole = run_in(dir, {"--text", "sample.rtf"});
    RunResult part = run_in(dir, {"--text", "cut.rtf"});
    EXPECT_EQ(part.status, 0);
    EXPECT_EQ(part.err, "trovix: cut.rtf: the input ended inside 1 unclosed group\n");
    size_t end = whole.out.find("A table:") + 8;
    EXPECT_EQ(part.out.substr(0, end), whole.out.substr(0, end));
}

// ---- -o: an output file written whole or not at all ----------------------

TEST(CommandLineFiles, OutputFile)
{
    std::string dir = work_dir();
    RunResult to_stdout = run_in(dir, {"sample.rtf"});
    fs::remove(dir + "/pict001.png");
    fs::create_directory(dir + "/out");
    for (const char *opt : {"-o", "--output"}) {
        SCOPED_TRACE(opt);
        RunResult r = run_in(dir, {opt, "out/report.html", "sample.rtf"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, "");
        // Pictures go next to the output, named after it, and are linked so.
        EXPECT_EQ(names_in(dir + "/out"), (Names{"report-pict001.png", "report.html"}));
        std::string html = read_file(dir + "/out/report.html");
        EXPECT_NE(html.find("<img src=\"report-pict001.png\""), std::string::npos);
        std::string expected = to_stdout.out;
        expected.replace(expected.find("pict001.png"), 11, "report-pict001.png");
        EXPECT_EQ(html, expected);
        struct stat st;
        ASSERT_EQ(stat((dir + "/out/report.html").c_str(), &st), 0);
        mode_t mask = umask(0);
        umask(mask);
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
        fs::remove_all(dir + "/out");
        fs::create_directory(dir + "/out");
    }
}

// A run that fails leaves the earlier file as it was and no file behind; a
// path that cannot be made fails before anything is written.  (A parent
// that is a regular file fails for root too.)
TEST(CommandLineFiles, OutputFileNotWrittenOnFailure)
{
    std::string dir = work_dir();
    // A personality without size tags stops at the sample's first size.
    write_file(dir + "/nosize.conf", "document_begin\n\t[D]\n");
    write_file(dir + "/earlier.html", "earlier contents");
    write_file(dir + "/plain-file", "x");
    write_file(dir + "/victim", "precious");
    fs::create_symlink(dir + "/victim", dir + "/link.html");
    struct {
        std::vector<std::string> args;
        int status;
        std::string err;
        const char *path;      // the output path
        const char *contents;  // what it holds afterwards, or nullptr for nothing
    } cases[] = {
        {{"-P", dir + ":" + share, "-t", "nosize", "-o", "earlier.html", "sample.rtf"}, 10,
         "Error \\(line [0-9]+\\): output personality lacks sufficient font size change capability\n",
         "earlier.html", "earlier contents"},
        {{"-o", "earlier.html", "empty.rtf"}, 1, "trovix: empty.rtf: empty input\n", "earlier.html",
         "earlier contents"},
        {{"-o", "earlier.html", "missing.rtf"}, 10,
         "Error \\(line 0\\): Cannot open input file: missing.rtf: No such file or directory\n",
         "earlier.html", "earlier contents"},
        {{"-o", "plain-file/out.html", "sample.rtf"}, 1,
         "trovix: plain-file/out.html: cannot write: Not a directory\n", "plain-file/out.html",
         nullptr},
        {{"-o", "no-such-dir/out.html", "sample.rtf"}, 1,
         "trovix: no-such-dir/out.html: cannot write: No such file or directory\n",
         "no-such-dir/out.html", nullptr},
        // The output may not take the input's place.
        {{"--rtf", "-o", "sample.rtf", "sample.rtf"}, 1,
         "trovix: sample.rtf: the output sample.rtf would replace it\n", "sample.rtf", nullptr},
    };
    write_file(dir + "/empty.rtf", "");
    const std::string sample = read_file(dir + "/sample.rtf");
    for (auto &c : cases) {
        SCOPED_TRACE(shown(c.args));
        RunResult r = run_in(dir, c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(match_or(r.err, c.err), "matches");
        EXPECT_EQ(r.out, "");
        std::string path = dir + "/" + c.path;
        if (c.contents) {
            EXPECT_EQ(read_file(path), c.contents);
        } else if (std::string(c.path) != "sample.rtf") {
            EXPECT_FALSE(fs::exists(path));
        }
        EXPECT_EQ(read_file(dir + "/sample.rtf"), sample);
        for (auto &name : names_in(dir))
            EXPECT_NE(name[0], '.') << "left behind: " << name;
    }
    // A symbolic link where the output goes is replaced, not written through.
    RunResult r = run_in(dir, {"-o", "link.html", "--nopict", "sample.rtf"});
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(fs::is_symlink(dir + "/link.html"));
    EXPECT_EQ(read_file(dir + "/victim"), "precious");
}

// A named pipe (or a device: -o /dev/null) where the output goes is written
// into as it is: it is neither replaced by a file nor left with a new file
// beside it.
TEST(CommandLineFiles, OutputIntoPipe)
{
    std::string dir = work_dir();
    RunResult to_stdout = run_in(dir, {"--nopict", "sample.rtf"});
    ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
    // The read end is open before the program runs (so that its open does
    // not wait) and read while it runs; nothing here can block for good.
    int fd = open((dir + "/pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    std::string got;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        char buf[4096];
        for (;;) {
            ssize_t n = read(fd, buf, sizeof buf);
            if (n > 0)
                got.append(buf, static_cast<size_t>(n));
            else if (n < 0 && errno != EAGAIN)
                break;
            else if (done)
                break;  // the program has ended: all it wrote was read
            else
                usleep(1000);
        }
    });
    RunResult r = run_in(dir, {"-o", "pipe", "--nopict", "sample.rtf"});
    done = true;
    reader.join();
    close(fd);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(got, to_stdout.out);
    struct stat st;
    ASSERT_EQ(lstat((dir + "/pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(names_in(dir), (Names{"lo.rtf", "pipe", "sample.rtf"}));
}

// ---- Pictures: directory, names and links ------------------------------------

TEST(CommandLineFiles, PictureDirectoryPrefixAndLink)
{
    struct {
        std::vector<std::string> args;
        const char *output;   // the output file, or "" for standard output
        const char *picture;  // where the picture lands
        const char *link;     // how the output names it
    } cases[] = {
        {{}, "", "pict001.png", "pict001.png"},
        {{"--pictures", "media"}, "", "media/pict001.png", "media/pict001.png"},
        {{"--pictures", "a/b/"}, "", "a/b/pict001.png", "a/b/pict001.png"},
        {{"-o", "out.html"}, "out.html", "out-pict001.png", "out-pict001.png"},
        {{"-o", "out/doc.html", "--pictures", "out/media"}, "out/doc.html", "out/media/doc-pict001.png",
         "media/doc-pict001.png"},
        {{"-o", "out/doc.html", "--pictures", "media"}, "out/doc.html", "media/doc-pict001.png",
         "../media/doc-pict001.png"},
        {{"-o", "out/doc.html", "--pictures", "out"}, "out/doc.html", "out/doc-pict001.png",
         "doc-pict001.png"},
        {{"-o", "out.html", "--picture-prefix", "fig"}, "out.html", "fig-pict001.png", "fig-pict001.png"},
        {{"-o", "out.html", "--picture-prefix", ""}, "out.html", "pict001.png", "pict001.png"},
        {{"--picture-prefix", "fig"}, "", "fig-pict001.png", "fig-pict001.png"},
        // Characters of the name that HTML treats specially are written as
        // the personality writes them in text.
        {{"-o", "a&b.html"}, "a&b.html", "a&b-pict001.png", "a&amp;b-pict001.png"},
        {{"--picture-prefix", "x\"y"}, "", "x\"y-pict001.png", "x&quot;y-pict001.png"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(shown(c.args));
        std::string dir = work_dir();
        fs::create_directory(dir + "/out");
        std::vector<std::string> args = c.args;
        args.push_back("sample.rtf");
        RunResult r = run_in(dir, args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        std::string out = *c.output ? read_file(dir + "/" + c.output) : r.out;
        EXPECT_NE(out.find("<img src=\"" + std::string(c.link) + "\""), std::string::npos) << out;
        EXPECT_TRUE(fs::is_regular_file(dir + "/" + c.picture));
    }
    // The absolute path of a picture directory is linked as it is.
    std::string dir = work_dir();
    RunResult r = run_in(dir, {"-o", "x.html", "--pictures", dir + "/abs", "sample.rtf"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(read_file(dir + "/x.html").find("<img src=\"" + dir + "/abs/x-pict001.png\""),
              std::string::npos);
    // In LaTeX the name is text too: an underscore is escaped.
    r = run_in(dir, {"--latex", "-o", "my_doc.tex", "sample.rtf"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(read_file(dir + "/my_doc.tex").find("\\trovixpicture{my\\_doc"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir + "/my_doc-pict001.png"));
}

// A picture that cannot be written: the document is written whole, without
// that picture's link, and the status is 4.  A symbolic link planted under
// the picture's name in the picture directory is not followed.
TEST(CommandLineFiles, PictureInTheWay)
{
    std::string dir = work_dir();
    fs::create_directory(dir + "/media");
    write_file(dir + "/victim", "precious");
    fs::create_symlink(dir + "/victim", dir + "/media/pict001.png");
    RunResult r = run_in(dir, {"--pictures", "media", "-o", "out.html", "--picture-prefix", "", "sample.rtf"});
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.err, "trovix: cannot write picture pict001.png: a symbolic link is in the way\n");
    EXPECT_EQ(read_file(dir + "/victim"), "precious");
    EXPECT_TRUE(fs::is_symlink(dir + "/media/pict001.png"));
    std::string html = read_file(dir + "/out.html");
    EXPECT_EQ(html.find("<img"), std::string::npos);
    EXPECT_NE(html.find("</html>"), std::string::npos);

    // A directory in the way, to standard output.
    fs::create_directory(dir + "/pict001.png");
    r = run_in(dir, {"sample.rtf"});
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.err, "trovix: cannot write picture pict001.png: a directory is in the way\n");
    EXPECT_NE(r.out.find("</html>"), std::string::npos);

    // A picture directory that cannot be made.
    write_file(dir + "/plain-file", "x");
    r = run_in(dir, {"--pictures", "plain-file/media", "-o", "never.html", "sample.rtf"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "trovix: plain-file/media: cannot make the directory: Not a directory\n");
    EXPECT_FALSE(fs::exists(dir + "/never.html"));
}

// ---- Several documents into one directory --------------------------------------

TEST(CommandLineFiles, SeveralDocumentsIntoOneDirectory)
{
    std::string dir = work_dir();
    // Each document converted on its own, for comparison.
    fs::create_directory(dir + "/single");
    for (const char *name : {"sample", "lo"}) {
        RunResult r = run_in(dir, {"-o", std::string("single/") + name + ".html", std::string(name) + ".rtf"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    struct {
        std::vector<std::string> args;
    } cases[] = {
        {{"-o", "all/", "sample.rtf", "lo.rtf"}},
        {{"sample.rtf", "--outdir", "all", "lo.rtf"}},
        {{"-j", "1", "-o", "all/", "sample.rtf", "lo.rtf"}},
        {{"-j", "8", "-o", "all/", "sample.rtf", "lo.rtf"}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(shown(c.args));
        RunResult r = run_in(dir, c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, "");
        // Both documents have a pict001.png; neither overwrites the other's.
        EXPECT_EQ(names_in(dir + "/all"),
                  (Names{"lo-pict001.png", "lo.html", "sample-pict001.png", "sample.html"}));
        for (auto &name : names_in(dir + "/single"))
            EXPECT_EQ(read_file(dir + "/all/" + name), read_file(dir + "/single/" + name)) << name;
        EXPECT_NE(read_file(dir + "/all/lo-pict001.png"), read_file(dir + "/all/sample-pict001.png"));
        fs::remove_all(dir + "/all");
    }
}

// One document's failure is reported under its name and the others go on;
// the status is that of the first one, in command-line order, that failed.
TEST(CommandLineFiles, SeveralDocumentsWithFailures)
{
    std::string dir = work_dir();
    write_file(dir + "/empty.rtf", "");
    fs::create_directory(dir + "/a");
    fs::create_directory(dir + "/b");
    fs::copy_file(dir + "/lo.rtf", dir + "/a/same.rtf");
    fs::copy_file(dir + "/sample.rtf", dir + "/b/same.rtf");
    fs::create_directory(dir + "/all");
    fs::create_symlink(dir + "/lo.rtf", dir + "/all/sample-pict001.png");
    RunResult r = run_in(dir, {"-o", "all/", "missing.rtf", "sample.rtf", "empty.rtf", "a/same.rtf",
                               "b/same.rtf"});
    EXPECT_EQ(r.status, 10);
    EXPECT_EQ(r.out, "");
    // Messages come per document, in the order the documents finish.
    for (const char *line : {
             "Error (line 0): Cannot open input file: missing.rtf: No such file or directory\n",
             "trovix: sample.rtf: cannot write picture sample-pict001.png: a symbolic link is in the way\n",
             "trovix: empty.rtf: empty input\n",
             "trovix: b/same.rtf: its output all/same.html is also that of a/same.rtf\n"})
        EXPECT_NE(r.err.find(line), std::string::npos) << line << "in:\n" << r.err;
    EXPECT_EQ(names_in(dir + "/all"), (Names{"same-pict001.png", "same.html", "sample-pict001.png", "sample.html"}));
    EXPECT_NE(read_file(dir + "/all/sample.html").find("</html>"), std::string::npos);

    // Status 4 alone: pictures only.
    r = run_in(dir, {"-o", "all/", "sample.rtf", "lo.rtf"});
    EXPECT_EQ(r.status, 4);
}

TEST(CommandLineFiles, SeveralDocumentsExtensionsAndMistakes)
{
    std::string dir = work_dir();
    struct {
        std::vector<std::string> args;
        int status;
        std::string err;
        Names files;  // in out/
    } cases[] = {
        {{"--text", "-o", "out/", "sample.rtf", "lo.rtf"}, 0, "",
         {"lo-pict001.png", "lo.txt", "sample-pict001.png", "sample.txt"}},
        {{"--latex", "-n", "-o", "out/", "sample.rtf"}, 0, "", {"sample.tex"}},
        {{"--md", "--nopict", "--outdir", "out", "sample.rtf"}, 0, "", {"sample.md"}},
        {{"-P", std::string(TROVIX_TEST_DATA), "-t", "marker", "-n", "-o", "out/", "lo.rtf"}, 0, "",
         {"lo.marker"}},
        {{"--html", "-o", "out/", "-n", "sample"}, 0, "", {"sample.html"}},  // report finds report.rtf
        {{"-o", "out/"}, 253, "trovix: -o out/ converts the files named on the command line; name them\n", {}},
        {{"-j", "0", "-o", "out/", "sample.rtf"}, 253,
         "trovix: -j 0: give the number of documents to convert at once (1 or more)\n", {}},
        {{"-j", "two", "sample.rtf"}, 253,
         "trovix: -j two: give the number of documents to convert at once (1 or more)\n", {}},
        {{"--picture-prefix", "a/b", "sample.rtf"}, 253,
         "trovix: --picture-prefix a/b: a prefix of file names cannot hold '/'\n", {}},
        {{"-o", "", "sample.rtf"}, 253, "trovix: -o takes a name, not an empty one\n", {}},
        {{"--pictures", "", "sample.rtf"}, 253, "trovix: --pictures takes a name, not an empty one\n", {}},
        {{"--picture-prefix", "p", "-o", "out/", "sample.rtf"}, 253,
         "trovix: --picture-prefix names the pictures of one document; with -o out/ each document's "
         "pictures take its name\n",
         {}},
        {{"sample.rtf", "lo.rtf"}, 253, "", {}},  // two names without a directory: the usage
    };
    for (auto &c : cases) {
        SCOPED_TRACE(shown(c.args));
        fs::remove_all(dir + "/out");
        RunResult r = run_in(dir, c.args);
        EXPECT_EQ(r.status, c.status);
        if (c.status == 253 && c.err.empty())
            EXPECT_EQ(r.err.rfind("Usage: trovix ", 0), 0u) << r.err;
        else
            EXPECT_EQ(r.err, c.err);
        Names files = fs::exists(dir + "/out") ? names_in(dir + "/out") : Names{};
        EXPECT_EQ(files, c.files);
    }
    // Options that need a value, last on the line: the usage.
    for (const char *opt : {"-o", "--output", "--outdir", "--pictures", "--picture-prefix", "-j"}) {
        RunResult r = run_in(dir, {"sample.rtf", opt});
        EXPECT_EQ(r.status, 253) << opt;
        EXPECT_EQ(r.err.rfind("Usage: trovix ", 0), 0u) << opt;
    }
}

// ---- -P after a personality --------------------------------------------------

TEST(CommandLineFiles, LateSearchPathIsWarnedAbout)
{
    std::string dir = work_dir();
    std::string mine = temp_dir();
    write_file(mine + "/mine.conf", "bold_begin\n\t<strong>\n");
    // The personalities come from the path before it; mine.conf is not found.
    RunResult r = run_in(dir, {"--html", "-t", "mine", "-P", mine, "sample.rtf"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("failed to find mine.conf in search path dirs\n", 0), 0u) << r.err;
    // Found when -P comes first; a -P after it changes nothing and says so.
    r = run_trovix({"-P", mine + ":" + share, "--html", "-t", "mine", "-P", "/elsewhere", "-n", "sample.rtf"},
                   "", dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "trovix: -P /elsewhere comes after a personality option, so no personality is "
                     "looked for there: put -P before them\n");
    EXPECT_NE(r.out.find("<strong>"), std::string::npos);
    // With --version it shows, as it always did, and no warning comes.
    r = run_trovix({"--html", "-P", "/elsewhere", "--version"}, "", dir, share.c_str());
    EXPECT_EQ(r.err.find("trovix: -P"), std::string::npos);
    EXPECT_NE(r.err.find("search path is: /elsewhere\n"), std::string::npos);
}

// ---- The text personality: the document alone -----------------------------------

TEST(CommandLineFiles, TextWithoutComments)
{
    std::string dir = work_dir();
    RunResult plain = run_in(dir, {"--text", "-n", "sample.rtf"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out.rfind("A trovix sample\n", 0), 0u) << plain.out.substr(0, 200);
    EXPECT_EQ(plain.out.find("#|"), std::string::npos);
    EXPECT_EQ(plain.out.find("Translation from RTF"), std::string::npos);

    // --comments brings the converter's lines back, each on a line of its own.
    RunResult info = run_in(dir, {"--text", "--comments", "-n", "sample.rtf"});
    EXPECT_EQ(info.status, 0);
    for (const char *line : {"\n#| Translation from RTF performed by Trovix, version ",
                             "\n#|font table contains 7 fonts total\n", "\n#| title: A trovix sample\n",
                             "\n#| author: The trovix developers\n", "\n#|creation date: 17 May 2024 09:30 \n"})
        EXPECT_NE(info.out.find(line), std::string::npos) << line;
    // Without those lines the two are the same text.
    std::string stripped = std::regex_replace(info.out, std::regex("\n#\\|[^\n]*\n"), "");
    EXPECT_EQ(stripped, plain.out);

    // A personality file of one's own may turn comments off for html too.
    std::string mine = temp_dir();
    write_file(mine + "/quiet.conf", "comments\n\tnone\n");
    RunResult html = run_trovix({"-P", share + ":" + mine, "--html", "-t", "quiet", "-n", "sample.rtf"}, "", dir);
    EXPECT_EQ(html.status, 0);
    EXPECT_EQ(html.err, "");
    EXPECT_EQ(html.out.find("<!--"), std::string::npos);
    EXPECT_EQ(html.out.find("<title>"), std::string::npos);
    EXPECT_NE(html.out.find("</html>"), std::string::npos);
}
