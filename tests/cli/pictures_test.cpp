// Pictures: {\pict ...} groups saved as pictNNN.ext in the directory the
// program runs in, described in a comment and linked from the output;
// --nopict; the end of the picture state with its group.  Every case
// compares the program's whole output and the files it leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <map>
#include <string>
#include <vector>

#include "marker_case.h"
#include "run.h"
#include "trovix/trovix.h"

namespace {

std::string doc(const std::string &body)
{
    return marker_head + marker_body + body + marker_tail;
}

std::string comment(int w, int h, int depth, const std::string &wmf = "")
{
    return "[!picture data found, " + (wmf.empty() ? "" : "WMF type is " + wmf + ", ") +
           "picture dimensions are " + std::to_string(w) + " by " + std::to_string(h) +
           ", depth " + std::to_string(depth) + "!]";
}

std::string imagelink(const std::string &name)
{
    return "[imagelink_begin]" + name + "[imagelink_end]";
}

using Files = std::map<std::string, std::string>;

// The files in a directory with their contents.
Files files_in(const std::string &dir)
{
    Files files;
    for (auto &e : std::filesystem::directory_iterator(dir))
        files[e.path().filename().string()] =
            e.is_directory() ? "(directory)" : read_file(e.path().string());
    return files;
}

struct PictureRun {
    RunResult result;
    Files files;
};

PictureRun convert_in_dir(const std::string &rtf, const std::vector<std::string> &extra = {},
                   const std::string &dir_given = "")
{
    std::string dir = dir_given.empty() ? temp_dir() : dir_given;
    std::vector<std::string> args = {"-P", TROVIX_TEST_DATA, "--marker"};
    args.insert(args.end(), extra.begin(), extra.end());
    PictureRun run;
    run.result = run_trovix(args, rtf, dir);
    run.files = files_in(dir);
    return run;
}

struct Case {
    const char *name;
    std::string rtf;
    std::string out;
    Files files;
    std::vector<std::string> args = {};
};

void check(const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PictureRun run = convert_in_dir(c.rtf, c.args);
        EXPECT_EQ(run.result.status, 0);
        EXPECT_EQ(run.result.err, "");
        EXPECT_EQ(run.result.out, c.out);
        EXPECT_EQ(run.files, c.files);
    }
}

const std::string png_signature = "\x89PNG\r\n\x1a\n";

}  // namespace

TEST(Pictures, DataGoesIntoNumberedFiles)
{
    check({
        {"a PNG picture", R"({\rtf1 a{\pict\pngblip\picw64\pich64 89504e470d0a1a0a}b})",
         doc("(a)" + comment(64, 64, 1) + imagelink("pict001.png") + "(b)"),
         {{"pict001.png", png_signature}}},
        {"upper-case hex digits", R"({\rtf1 {\pict\jpegblip\picw1\pich1 FFD8FFe0}})",
         doc(comment(1, 1, 1) + imagelink("pict001.jpg")), {{"pict001.jpg", "\xff\xd8\xff\xe0"}}},
        {"line breaks inside the data make one word, one comment and one file",
         "{\\rtf1 {\\pict\\pngblip\\picw1\\pich1 8950\n4e47\r\n0d0a\n1a0a}}",
         doc(comment(1, 1, 1) + imagelink("pict001.png")), {{"pict001.png", png_signature}}},
        {"odd-length data drops its last character",
         R"({\rtf1 {\pict\pngblip\picw1\pich1 4142434}})",
         doc(comment(1, 1, 1) + imagelink("pict001.png")), {{"pict001.png", "ABC"}}},
        {"each word of data has its comment; a space word has none",
         R"({\rtf1 {\pict\pngblip\picw1\pich1 4142 4344}})",
         doc(comment(1, 1, 1) + comment(1, 1, 1) + imagelink("pict001.png")),
         {{"pict001.png", "ABCD"}}},
        {"numbers run through the document, extensions follow the kind",
         R"({\rtf1 {\pict\picw1\pich1 41}{\pict\wmetafile8\picw1\pich1 42}{\pict\macpict\picw1\pich1 43})"
         R"({\pict\pnmetafile\picw1\pich1 44}{\pict\jpegblip\picw1\pich1 45}{\pict\pngblip\picw1\pich1 46})"
         R"({\pict\emfblip\picw1\pich1 47}{\pict\dibitmap0\picw1\pich1 48}})",
         doc(comment(1, 1, 1) + imagelink("pict001.bmp") + comment(1, 1, 1, "MM_ANISOTROPIC") +
             imagelink("pict002.wmf") + comment(1, 1, 1, "MM_ANISOTROPIC") +
             imagelink("pict003.pict") + comment(1, 1, 1, "MM_ANISOTROPIC") +
             imagelink("pict004.pmm") + comment(1, 1, 1, "MM_ANISOTROPIC") +
             imagelink("pict005.jpg") + comment(1, 1, 1, "MM_ANISOTROPIC") +
             imagelink("pict006.png") + comment(1, 1, 1, "MM_ANISOTROPIC") +
             imagelink("pict007.emf") + comment(1, 1, 1, "MM_ANISOTROPIC") +
             imagelink("pict008.bmp")),
         {{"pict001.bmp", "A"}, {"pict002.wmf", "B"}, {"pict003.pict", "C"}, {"pict004.pmm", "D"},
          {"pict005.jpg", "E"}, {"pict006.png", "F"}, {"pict007.emf", "G"}, {"pict008.bmp", "H"}}},
        {"the bits per pixel carry over to later pictures",
         R"({\rtf1 {\pict\wbmbitspixel8\picw2\pich3 41}{\pict\pngblip\picw4\pich5 42}})",
         doc(comment(2, 3, 8) + imagelink("pict001.bmp") + comment(4, 5, 8) +
             imagelink("pict002.png")),
         {{"pict001.bmp", "A"}, {"pict002.png", "B"}}},
        {"a picture stored in both forms is saved once",
         R"({\rtf1 {\*\shppict{\pict\pngblip\picw1\pich1 41}}{\nonshppict{\pict\wmetafile8\picw1\pich1 42}}x})",
         doc(comment(1, 1, 1) + imagelink("pict001.png") + "(x)"), {{"pict001.png", "A"}}},
    });
}

// Pictures in shapes: the shape's pib property is its picture (the
// corpus's fdo80924, Word 2003; LibreOffice 7.4, which gives the same
// picture again as fillBlip); the shape's \shprslt copy is left out.
TEST(Pictures, InShapes)
{
    const std::string shape = "[!Drawn Shape (ignored-not implemented yet)!]";
    check({
        {"Word's pib",
         "{\\rtf1 {\\shp{\\*\\shpinst\\shpleft1701\\shptop-1270\\shpz1\\shplid1026"
         "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn fFlipH}{\\sv 0}}{\\sp{\\sn pib}{\\sv {\\pict"
         "\\picscalex30\\picscaley30\\piccropl0\\piccropr0\\piccropt0\\piccropb0\\picw7939\\pich5953"
         "\\picwgoal4500\\pichgoal3375\r\n\\jpegblip\r\nffd8ffe0}}}{\\sp{\\sn fLine}{\\sv 0}}}}}",
         marker_head + shape + marker_body + comment(7939, 5953, 1) + imagelink("pict001.jpg") +
             marker_tail,
         {{"pict001.jpg", "\xff\xd8\xff\xe0"}}},
        {"LibreOffice's pib, not its fillBlip",
         "{\\rtf1 x{\\field{\\*\\fldinst SHAPE }{\\fldrslt{\\shp{\\*\\shpinst\\shpleft0\\shpz0"
         "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picw4\\pich4\n89504e47}}}"
         "{\\sp{\\sn fillBlip}{\\sv {\\pict\\pngblip\n89504e48}}}{\\sp{\\sn fillType}{\\sv 3}}}}}}}",
         doc("(x)" + shape + comment(4, 4, 1) + imagelink("pict001.png")),
         {{"pict001.png", "\x89PNG"}}},
        {"the shape's result is not a second copy",
         "{\\rtf1 x{\\shp{\\*\\shpinst{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picw1\\pich1 41}}}}"
         "{\\shprslt{\\*\\shppict{\\pict\\pngblip\\picw1\\pich1 42}}}}}",
         doc("(x)" + shape + comment(1, 1, 1) + imagelink("pict001.png")), {{"pict001.png", "A"}}},
        {"a picture in a shape's text",
         "{\\rtf1 x{\\shp{\\*\\shpinst{\\shptxt a{\\pict\\wmetafile8\\picw1\\pich1 41}}}}}",
         doc("(x)" + shape + "(a)" + comment(1, 1, 1, "MM_ANISOTROPIC") + imagelink("pict001.wmf")),
         {{"pict001.wmf", "A"}}},
    });
}

TEST(Pictures, Description)
{
    check({
        {"a width, height or depth of 0: comment and an empty file",
         R"({\rtf1 {\pict\pngblip\picw0\pich5 41}{\pict\pngblip\picw5 42}{\pict\pngblip\picw1\pich1\wbmbitspixel0 43}})",
         doc(comment(0, 5, 1) + imagelink("pict001.png") + comment(5, 0, 1) +
             imagelink("pict002.png") + comment(1, 1, 0) + imagelink("pict003.png")),
         {{"pict001.png", ""}, {"pict002.png", ""}, {"pict003.png", ""}}},
        {"\\picw, \\pich and \\wbmbitspixel outside a picture change nothing",
         R"({\rtf1 a\picw5\pich5\wbmbitspixel8{\pict\pngblip 41}b})",
         doc("(a)" + comment(0, 0, 1) + imagelink("pict001.png") + "(b)"), {{"pict001.png", ""}}},
        {"\\blipuid is not picture data",
         R"({\rtf1 {\pict\pngblip\picw1\pich1{\*\blipuid 0123abcd}4142}})",
         doc(comment(1, 1, 1) + imagelink("pict001.png")), {{"pict001.png", "AB"}}},
        {"\\picprop is not picture data",
         R"({\rtf1 {\pict{\*\picprop{\sp{\sn a}{\sv 1}}}\pngblip\picw1\pich1 41}})",
         doc(comment(1, 1, 1) + imagelink("pict001.png")), {{"pict001.png", "A"}}},
    });
}

// The mapping mode of \wmetafileN, and how it carries over: it is not
// reset by \pict.
TEST(Pictures, MetafileMappingModes)
{
    const std::pair<const char *, const char *> modes[] = {
        {"1", "MM_TEXT"},       {"2", "MM_LOMETRIC"},   {"3", "MM_HIMETRIC"},
        {"4", "MM_LOENGLISH"},  {"5", "MM_HIENGLISH"},  {"6", "MM_TWIPS"},
        {"7", "MM_ISOTROPIC"},  {"8", "MM_ANISOTROPIC"}, {"0", "default:MM_TEXT"},
        {"9", "default:MM_TEXT"}, {"-1", "default:MM_TEXT"},
    };
    for (auto &m : modes) {
        SCOPED_TRACE(m.first);
        PictureRun run = convert_in_dir(std::string("{\\rtf1 {\\pict\\wmetafile") + m.first +
                                 "\\picw1\\pich1 41}}");
        EXPECT_EQ(run.result.status, 0);
        EXPECT_EQ(run.result.out, doc(comment(1, 1, 1, m.second) + imagelink("pict001.wmf")));
        EXPECT_EQ(run.files, (Files{{"pict001.wmf", "A"}}));
    }
    check({
        {"the mode carries over to a later PNG picture",
         R"({\rtf1 {\pict\wmetafile8\picw100\pich50 0100}{\pict\pngblip\picw1\pich1 41}})",
         doc(comment(100, 50, 1, "MM_ANISOTROPIC") + imagelink("pict001.wmf") +
             comment(1, 1, 1, "MM_ANISOTROPIC") + imagelink("pict002.png")),
         {{"pict001.wmf", std::string("\x01\x00", 2)}, {"pict002.png", "A"}}},
        {"\\wmetafile without a number or outside a picture sets no mode",
         R"({\rtf1 \wmetafile8{\pict\wmetafile\picw1\pich1 41}})",
         doc(comment(1, 1, 1) + imagelink("pict001.wmf")), {{"pict001.wmf", "A"}}},
    });
}

TEST(Pictures, NoPictMode)
{
    for (const char *option : {"--nopict", "-n"}) {
        SCOPED_TRACE(option);
        PictureRun run = convert_in_dir(R"({\rtf1 a{\pict\pngblip\picw64\pich64 89504e47}b})", {option});
        EXPECT_EQ(run.result.status, 0);
        EXPECT_EQ(run.result.out, doc("(a)" + comment(64, 64, 1) + "(b)"));
        EXPECT_EQ(run.files, Files{});
    }
}

// A picture ends with the group that holds \pict, whatever its data: a
// picture given as \bin data or with no data at all does not take the
// rest of the document for picture data, and data in groups nested in the
// picture's group goes into the picture's one file, linked once.
TEST(Pictures, PictureStateEndsWithItsGroup)
{
    check({
        {"binary data", std::string("{\\rtf1 a{\\pict\\pngblip\\picw1\\pich1\\bin4 \x89PNG}b c}"),
         doc("(a)" + comment(1, 1, 1) + imagelink("pict001.png") + "(b)( )(c)"),
         {{"pict001.png", "\x89PNG"}}},
        {"binary data right after the count, with a brace in it",
         std::string("{\\rtf1 a{\\pict\\pngblip\\picw1\\pich1\\bin5\x89P}NG}b c}"),
         doc("(a)" + comment(1, 1, 1) + imagelink("pict001.png") + "(b)( )(c)"),
         {{"pict001.png", "\x89P}NG"}}},
        {"no data", R"({\rtf1 a{\pict\pngblip\picw1\pich1}b c})", doc("(a)(b)( )(c)"), {}},
        {"binary data, then a picture with hex data",
         std::string("{\\rtf1 {\\pict\\pngblip\\picw1\\pich1\\bin2 \x01\x02}x"
                     "{\\pict\\pngblip\\picw1\\pich1 41}y}"),
         doc(comment(1, 1, 1) + imagelink("pict001.png") + "(x)" + comment(1, 1, 1) +
             imagelink("pict002.png") + "(y)"),
         {{"pict001.png", "\x01\x02"}, {"pict002.png", "A"}}},
        {"data in nested groups",
         R"({\rtf1 a{\pict\pngblip\picw1\pich1 41{42}{{43}}44}b})",
         doc("(a)" + comment(1, 1, 1) + comment(1, 1, 1) + comment(1, 1, 1) + comment(1, 1, 1) +
             imagelink("pict001.png") + "(b)"),
         {{"pict001.png", "ABCD"}}},
        {"data only in nested groups", R"({\rtf1 a{\pict\pngblip\picw1\pich1{41}{42}}b})",
         doc("(a)" + comment(1, 1, 1) + comment(1, 1, 1) + imagelink("pict001.png") + "(b)"),
         {{"pict001.png", "AB"}}},
        {"a picture inside a shape group",
         R"({\rtf1 {\*\shppict{\pict{\*\picprop}\pngblip\picw1\pich1 41}}z})",
         doc(comment(1, 1, 1) + imagelink("pict001.png") + "(z)"), {{"pict001.png", "A"}}},
    });
}

// \binN in a picture: the N bytes after it are the picture's bytes as they
// are, NULs, braces and backslashes among them, in the forms writers use
// (LibreOffice's fdo39053 puts the data right after the count, fdo70221 in
// a group of its own); with hex data in the same picture both go into its
// file in document order.  Outside a picture the bytes are left out.
TEST(Pictures, BinaryData)
{
    using namespace std::string_literals;
    check({
        {"NULs, braces and backslashes",
         "{\\rtf1{\\pict\\emfblip\\picw2\\pich3\\bin6\x01\0}{\\\0}x}"s,
         doc(comment(2, 3, 1) + imagelink("pict001.emf") + "(x)"), {{"pict001.emf", "\x01\0}{\\\0"s}}},
        {"in a group of its own inside the picture",
         "{\\rtf1{\\pict\\pngblip\\picw1\\pich1 {\\bin3 a}b}}c}"s,
         doc(comment(1, 1, 1) + imagelink("pict001.png") + "(c)"), {{"pict001.png", "a}b"}}},
        {"after hex data", "{\\rtf1{\\pict\\jpegblip\\picw1\\pich1 4142\\bin1 C}}"s,
         doc(comment(1, 1, 1) + comment(1, 1, 1) + imagelink("pict001.jpg")), {{"pict001.jpg", "ABC"}}},
        {"outside a picture", "{\\rtf1 a{\\object{\\*\\objdata\\bin3 {{{}}b}"s, doc("(a)(b)"), {}},
        {"after the picture's group", "{\\rtf1{\\pict\\pngblip\\picw1\\pich1 41}\\bin2 {}b}"s,
         doc(comment(1, 1, 1) + imagelink("pict001.png") + "(b)"), {{"pict001.png", "A"}}},
        {"not written with --nopict", "{\\rtf1{\\pict\\pngblip\\picw1\\pich1\\bin2 ab}x}"s,
         doc(comment(1, 1, 1) + "(x)"), {}, {"--nopict"}},
    });
    // A count beyond the end of the input keeps the bytes there are.
    PictureRun run = convert_in_dir("{\\rtf1{\\pict\\pngblip\\picw1\\pich1\\bin99999999999999999999 \x89PNG"s);
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(run.result.out, doc(comment(1, 1, 1) + imagelink("pict001.png")));
    EXPECT_EQ(run.files, (Files{{"pict001.png", "\x89PNG"}}));
}

// A picture file that cannot be made is neither written nor linked, and the
// reason is reported; the next picture takes the next number, and the
// status says that a picture is missing.
TEST(Pictures, FileThatCannotBeOpened)
{
    std::string dir = temp_dir();
    std::filesystem::create_directory(dir + "/pict001.png");
    PictureRun run = convert_in_dir(
        R"({\rtf1 {\pict\pngblip\picw1\pich1 41}{\pict\pngblip\picw1\pich1 42}})", {}, dir);
    EXPECT_EQ(run.result.status, 4);
    EXPECT_EQ(run.result.err, "trovix: cannot write picture pict001.png: a directory is in the way\n");
    EXPECT_EQ(run.result.out, doc(comment(1, 1, 1) + comment(1, 1, 1) + imagelink("pict002.png")));
    EXPECT_EQ(run.files, (Files{{"pict001.png", "(directory)"}, {"pict002.png", "B"}}));
}

// Names planted where a picture goes are never written through: a symbolic
// link (to a file, or dangling), a FIFO (which would block the converter)
// are reported and left alone; a hard link of the user's own is replaced by
// a new file, so the other name keeps its contents.
TEST(Pictures, PlantedNamesAreNotWrittenThrough)
{
    const std::string rtf = R"({\rtf1 {\pict\pngblip\picw1\pich1 41}})";
    struct Case {
        const char *name;
        void (*plant)(const std::string &dir);
        const char *err;
        bool linked;
    } cases[] = {
        {"symbolic link to a file",
         [](const std::string &d) {
             write_file(d + "/victim", "precious");
             std::filesystem::create_symlink(d + "/victim", d + "/pict001.png");
         },
         "trovix: cannot write picture pict001.png: a symbolic link is in the way\n", false},
        {"dangling symbolic link",
         [](const std::string &d) {
             std::filesystem::create_symlink(d + "/created", d + "/pict001.png");
         },
         "trovix: cannot write picture pict001.png: a symbolic link is in the way\n", false},
        {"FIFO",
         [](const std::string &d) { ASSERT_EQ(mkfifo((d + "/pict001.png").c_str(), 0600), 0); },
         "trovix: cannot write picture pict001.png: a special file is in the way\n", false},
        {"hard link",
         [](const std::string &d) {
             write_file(d + "/victim", "precious");
             std::filesystem::create_hard_link(d + "/victim", d + "/pict001.png");
         },
         "", true},
    };
    for (const Case &c : cases) {
        std::string dir = temp_dir();
        c.plant(dir);
        RunOptions o;
        o.args = {"-P", TROVIX_TEST_DATA, "--marker"};
        o.input = rtf;
        o.cwd = dir;
        o.timeout_seconds = 20;
        RunResult r = run_trovix_with(o);
        EXPECT_FALSE(r.timed_out) << c.name;
        EXPECT_EQ(r.status, c.linked ? 0 : 4) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
        EXPECT_EQ(r.out.find("[imagelink_begin]") != std::string::npos, c.linked) << c.name;
        EXPECT_FALSE(std::filesystem::exists(dir + "/created")) << c.name;
        if (std::filesystem::exists(dir + "/victim")) {
            EXPECT_EQ(read_file(dir + "/victim"), "precious") << c.name;
        }
        if (c.linked) {
            EXPECT_EQ(read_file(dir + "/pict001.png"), "A") << c.name;
        }
        // No temporary file is left behind.
        for (auto &e : std::filesystem::directory_iterator(dir))
            EXPECT_NE(e.path().filename().string()[0], '.') << c.name << " " << e.path();
    }
}

// A directory where no file can be made: the picture is reported by name
// and reason, and the rest of the document is converted.
TEST(Pictures, ReadOnlyDirectory)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write into a read-only directory";
    std::string dir = temp_dir();
    std::filesystem::permissions(dir, std::filesystem::perms::owner_read |
                                          std::filesystem::perms::owner_exec);
    PictureRun run = convert_in_dir(R"({\rtf1 {\pict\pngblip\picw1\pich1 41}after})", {}, dir);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    EXPECT_EQ(run.result.status, 4);
    EXPECT_EQ(run.result.err, "trovix: cannot write picture pict001.png: Permission denied\n");
    EXPECT_EQ(run.result.out, doc(comment(1, 1, 1) + "(after)"));
    EXPECT_TRUE(run.files.empty());
}
