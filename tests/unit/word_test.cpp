// The word tree: the dump format, the repeated font and font-size words the
// reader leaves out for a conversion, and the figure of texts stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/stop.h"
#include "inprocess.h"
#include "rtf/dump.h"
#include "run.h"

using namespace trovix;

namespace {

std::string show(const Doc &d)
{
    return show_tree(d.tree, d.root);
}

struct Collected {
    std::string text;
    Diag diag{[](void *u, trovix_diagnostic_kind, const char *t, size_t n) {
                  static_cast<std::string *>(u)->append(t, n);
              },
              &text};
};

int append(void *user, const char *data, size_t n)
{
    static_cast<std::string *>(user)->append(data, n);
    return 0;
}

std::string dump_of(const Doc &d, std::string *err = nullptr)
{
    std::string out;
    Collected warnings;
    auto sink = std::make_unique<Sink>();
    sink->set_target(append, &out);
    dump_tree(d.tree, d.root, *sink, warnings.diag);
    sink->flush();
    if (err)
        *err = warnings.text;
    return out;
}

struct Dumped {
    std::string out;
    std::string err;
};

Dumped dump(const std::string &rtf)
{
    auto d = read_doc(rtf);
    Dumped r;
    r.out = dump_of(*d, &r.err);
    return r;
}

const std::string empty_group_warning = "Warning: Word object has no string and no children\n";

}  // namespace

TEST(WordDump, Format)
{
    struct {
        const char *what;
        std::string rtf;
        std::string out;
        int warnings;
    } cases[] = {
        {"the documented example", "{\\rtf1\\ansi{\\fonttbl}Hi}",
         "\n. \n. . \"\\rtf1\" \"\\ansi\" \n. . . \"\\fonttbl\" \n. . \"Hi\" \n. ", 0},
        {"one chain", "a b", "\n. \"a\" \" \" \"b\" ", 0},
        {"two groups", "{a}{b}", "\n. \n. . \"a\" \n. \n. . \"b\" \n. ", 0},
        {"nested groups", "{{{x}}}", "\n. \n. . \n. . . \n. . . . \"x\" \n. . . \n. . \n. ", 0},
        {"texts are not escaped", "say\"hi\\'e9", "\n. \"say\"hi\" \"\\'e9\" ", 0},
        {"empty group alone", "{}", "\n. ", 1},
        {"empty group inside", "{{}}", "\n. \n. . \n. ", 1},
        {"empty group between words", "x{}y", "\n. \"x\" \"y\" ", 1},
        {"two empty groups", "{}a{}", "\n. \"a\" ", 2},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        Dumped d = dump(c.rtf);
        EXPECT_EQ(d.out, c.out);
        std::string warnings;
        for (int i = 0; i < c.warnings; i++)
            warnings += empty_group_warning;
        EXPECT_EQ(d.err, warnings);
    }
}

// The indentation goes back to where it was after a dump.
TEST(WordDump, RepeatedDumpsAreEqual)
{
    Dumped a = dump("{\\rtf1{\\b x}}");
    Dumped b = dump("{\\rtf1{\\b x}}");
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(a.out, "\n. \n. . \"\\rtf1\" \n. . . \"\\b\" \"x\" \n. . \n. ");
}

// The program adds one newline after the dump; the tree is not simplified.
TEST(WordDump, ProgramDumpMode)
{
    for (const char *opt : {"--dump", "-d"}) {
        SCOPED_TRACE(opt);
        RunResult r = convert_marker("{\\rtf1\\ansi{\\fonttbl}\\f1\\f1 Hi}", {opt});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "\n. \n. . \"\\rtf1\" \"\\ansi\" \n. . . \"\\fonttbl\" \n. . \"\\f1\" "
                         "\"\\f1\" \"Hi\" \n. \n");
        EXPECT_EQ(r.err, "Dump mode.\n");
    }
    RunResult r = convert_marker("{}", {"--dump"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "\n. \n");
    EXPECT_EQ(r.err, "Dump mode.\ntrovix: standard input: does not look like RTF\n" + empty_group_warning);
}

// An input with no word has no tree to dump: the internal error, status 1.
TEST(WordDump, NoWordIsAnInternalError)
{
    auto d = read_doc("\n\n");
    ASSERT_EQ(d->root, NO_WORD);
    try {
        dump_of(*d);
        ADD_FAILURE() << "no error";
    } catch (const Stop &e) {
        EXPECT_EQ(e.status, 1);
        EXPECT_EQ(e.text, "internal error: null pointer param in libtrovix/word at 149\n");
    }
}

TEST(OptimizeWord, RepeatedFontWordsGo)
{
    struct {
        const char *what;
        std::string rtf;
        std::string tree;
    } cases[] = {
        {"repeated font", "\\f1 a\\f1 b", "[\\f1][a][b]"},
        {"sizes that differ from the last", "\\fs24\\fs20\\fs24", "[\\fs24][\\fs20][\\fs24]"},
        {"other words are not looked at", "\\f1\\plain\\f1", "[\\f1][\\plain]"},
        {"inner group starts afresh", "{\\f1 {\\f1 x}}", "{[\\f1]{[\\f1][x]}}"},
        {"inner group leaves the outer chain alone", "\\f1 {\\f2 x}\\f1", "[\\f1]{[\\f2][x]}"},
        {"three in a row", "{\\f1\\f1\\f1}", "{[\\f1]}"},
        {"repeated size", "\\fs24 a\\fs24 b", "[\\fs24][a][b]"},
        {"font and size are kinds of their own", "\\fs24\\f24\\fs24\\f24", "[\\fs24][\\f24]"},
        {"negative font", "\\f-1\\f-1", "[\\f-1]"},
        {"negative size", "\\fs-2 x\\fs-2", "[\\fs-2][x]"},
        {"an intervening value", "\\f1\\f2\\f1", "[\\f1][\\f2][\\f1]"},
        {"kinds tracked apart", "\\f1\\fs24\\f1\\fs24", "[\\f1][\\fs24]"},
        {"\\fi is no font word", "\\fi-360\\fi-360", "[\\fi-360][\\fi-360]"},
        {"bare \\f", "\\f\\f", "[\\f][\\f]"},
        {"bare \\fs", "\\fs\\fs", "[\\fs][\\fs]"},
        {"letters after f", "\\fa1\\fa1", "[\\fa1][\\fa1]"},
        {"removed at the end of a group", "{\\f1 a\\f1}b", "{[\\f1][a]}[b]"},
        {"text between", "\\f1 a\\f1 b\\f1 c", "[\\f1][a][b][c]"},
        {"each group on its own", "{\\f1\\f1}{\\f1\\f1}", "{[\\f1]}{[\\f1]}"},
        {"a longer number is another value", "\\f1\\f10\\f1", "[\\f1][\\f10][\\f1]"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto d = read_simplified(c.rtf);
        EXPECT_EQ(d->warnings, "");
        EXPECT_EQ(show(*d), c.tree);
    }
}

// Chains down to depth 1000 are simplified; the chain at 1001 is left as it
// is, with everything below it, and is reported once.
TEST(OptimizeWord, DepthLimit)
{
    const int groups = 1004;  // chains of depth 1 (the root) to 1005
    std::string rtf;
    for (int i = 0; i < groups; i++)
        rtf += "\\f1\\f1{";
    rtf += "\\f1\\f1";
    rtf += std::string(groups, '}');
    auto d = read_simplified(rtf);
    EXPECT_EQ(d->warnings, "Warning: Max group depth reached\n");
    const WordTree &t = d->tree;
    Word chain = d->root;
    for (int depth = 1; depth <= groups + 1; depth++) {
        int fonts = 0;
        Word group = NO_WORD;
        for (Word w = chain; w != NO_WORD; w = t.next(w)) {
            if (t.is_group(w))
                group = w;
            else
                fonts++;
        }
        ASSERT_EQ(fonts, depth <= 1000 ? 1 : 2) << "at depth " << depth;
        if (group == NO_WORD) {
            EXPECT_EQ(depth, groups + 1);
            break;
        }
        chain = t.child(group);
    }

    // An empty group that deep has nothing to report.
    d = read_simplified(std::string(1000, '{') + std::string(1000, '}'));
    EXPECT_EQ(d->warnings, "");
}

TEST(OptimizeWord, DumpAfterwardsLeavesRemovedWordsOut)
{
    auto d = read_simplified("{\\f1 a\\f1 b}");
    EXPECT_EQ(dump_of(*d), "\n. \n. . \"\\f1\" \"a\" \"b\" \n. ");
}

// The figure counts every text the reader kept: control words, runs of
// text and, where they are read one by one, words and spaces.
TEST(TextsStored, ProgramReportsThem)
{
    struct {
        std::string rtf;
        const char *count;
    } cases[] = {
        {"{\\rtf1 a a}", "2"},  // \rtf1 and the run of text "a a"
        {"{\\rtf1 a run of several words\\par a run of several words}", "4"},
        {"{\\rtf1 a\\par a}", "4"},
        // The words of a title are read one by one: \title, a, the space, a.
        {"{\\rtf1{\\info{\\title a a}}}", "6"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.rtf);
        RunResult r = convert_marker(c.rtf, {"--verbose", "--dump"});
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.err.find("Done.\n" + std::string(c.count) + " words were hashed.\n"),
                  std::string::npos)
            << r.err;
    }
}

// The tree is read as far as it is looked at, and lets go of what the walk
// has passed.  A walk that passes over the rest of a group whose beginning
// is released still finds what follows the group; a pinned range stays;
// a look at a released word is an internal error, never a read.
TEST(WordTreeRelease, WalkAcrossReleasedChunks)
{
    const size_t words = 40 * (size_t(1) << WordTree::BITS);
    std::string rtf = "{\\rtf1{\\keep kept}";
    for (size_t i = 0; i < 2 * (size_t(1) << WordTree::BITS); i++)
        rtf += "\\i ";
    rtf += "{\\outer{\\inner";
    for (size_t i = 0; i < words; i++)
        rtf += "\\b" + std::to_string(i % 7) + " ";
    rtf += "\\stop " + std::string(40000, 'x') + "}rest}after}";
    Allocations alloc;
    WordTree tree(alloc);
    Input in;
    in.data = reinterpret_cast<const unsigned char *>(rtf.data());
    in.size = rtf.size();
    Reader reader(in, tree, alloc);
    Word root = reader.start();
    EXPECT_LT(tree.texts(), 100u) << "read no further than a batch of words";

    TreeWalk walk(tree, root);
    ASSERT_EQ(walk.next(), TreeWalk::Group);
    walk.enter();
    ASSERT_EQ(walk.next(), TreeWalk::Text);  // \rtf1
    ASSERT_EQ(walk.next(), TreeWalk::Group);  // {\keep kept}
    Word keep = tree.child(walk.word());
    tree.pin(keep, tree.end_of(walk.word()));
    TreeWalk::Event e;
    while ((e = walk.next()) == TreeWalk::Text)  // the \i words
        ;
    ASSERT_EQ(e, TreeWalk::Group);  // {\outer
    walk.enter();
    ASSERT_EQ(walk.next(), TreeWalk::Text);
    ASSERT_EQ(walk.next(), TreeWalk::Group);  // {\inner, read to its end now
    tree.end_of(walk.word());                  // (\outer closes after the release)
    walk.enter();
    Word passed = NO_WORD;  // a word in the middle, long passed at the end
    size_t held_most = 0;
    for (size_t i = 0;; i++) {
        ASSERT_EQ(walk.next(), TreeWalk::Text);
        if (i == words / 2)
            passed = walk.word();
        if (!strcmp(walk.text(), "\\stop"))
            break;
        tree.release_before(walk.word());
        held_most = std::max(held_most, tree.bytes_held());
    }
    // \inner was read whole at first; what the walk passed is gone.
    EXPECT_GT(held_most, 4 * tree.bytes_held());
    EXPECT_LT(tree.bytes_held(), size_t(1) << 20);
    walk.skip_rest();
    EXPECT_EQ(walk.next(), TreeWalk::Exit);  // out of \inner, whose start is gone
    ASSERT_EQ(walk.next(), TreeWalk::Text);
    EXPECT_STREQ(walk.text(), "rest");
    EXPECT_EQ(walk.next(), TreeWalk::Exit);
    ASSERT_EQ(walk.next(), TreeWalk::Text);
    EXPECT_STREQ(walk.text(), "after");

    EXPECT_STREQ(tree.string(keep), "\\keep");
    EXPECT_STREQ(tree.string(tree.next(keep)), "kept");
    try {
        tree.string(passed);
        ADD_FAILURE() << "a released word was read";
    } catch (const Stop &e) {
        EXPECT_EQ(e.status, 1);
        EXPECT_EQ(e.text, "internal error: word no longer held in libtrovix/rtf/tree\n");
    }
}

// The walk's shortcuts, which look at a chunk's nodes directly, agree with
// child() and next() at every word: at chunk boundaries, across the link of a
// chunk that ended early (a text past the chunk's limit of bytes), and
// whether or not the words after the one asked about are read yet.
TEST(WordTreeShortcuts, AgreeWithChildAndNext)
{
    std::string rtf = "{\\rtf1 ";
    const char *pieces[] = {"a{\\i b}", "c{}", "d{{\\b e}}", "f{\\*\\footnote x}", "{g}h",
                            "i{{}}", "j\\par "};
    for (int i = 0; i < 9000; i++) {
        rtf += pieces[i % 7];
        if (i == 4500)
            rtf += "{" + std::string(1100000, 'y') + "}{}";
    }
    rtf += "}";
    auto read = [&](WordTree &tree, Allocations &alloc, Input &in) {
        in.data = reinterpret_cast<const unsigned char *>(rtf.data());
        in.size = rtf.size();
        return std::make_unique<Reader>(in, tree, alloc);
    };
    Allocations ra, sa;
    WordTree ref(ra), lazy(sa);
    Input ri, si;
    auto r = read(ref, ra, ri);
    auto s = read(lazy, sa, si);
    r->read();  // all of it
    s->start();
    size_t texts = 0, groups = 0;
    for (Word w = 1; w < ref.size(); w++) {
        if (ref.is_end(w) || ref.settle(w) != w)
            continue;  // an end mark or a link
        if (ref.is_group(w)) {
            groups++;
            ASSERT_EQ(lazy.is_empty_group(w), ref.child(w) == NO_WORD) << w;
        } else {
            texts++;
            Word g = ref.next(w);
            ASSERT_EQ(lazy.first_of_group_after(w), ref.is_group(g) ? ref.child(g) : NO_WORD) << w;
        }
    }
    EXPECT_GT(ref.size(), 4 * (Word(1) << WordTree::BITS));
    EXPECT_GT(groups, 10000u);
    EXPECT_GT(texts, 10000u);
}
