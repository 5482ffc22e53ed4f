// The word tree: the dump format, the simplifying pass over repeated font
// and font-size words, and the shared string store.
#include <gtest/gtest.h>

#include <chrono>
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

// Simplifies the tree; what it reports.
std::string simplify(Doc &d, int depth = 1)
{
    Collected warnings;
    simplify_tree(d.tree, d.root, depth, warnings.diag);
    return warnings.text;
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
        auto d = read_doc(c.rtf);
        EXPECT_EQ(simplify(*d), "");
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
    auto d = read_doc(rtf);
    EXPECT_EQ(simplify(*d), "Warning: Max group depth reached\n");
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

    // The depth given is that of the chain handed over.
    d = read_doc("\\f1\\f1{\\f1\\f1}");
    EXPECT_EQ(simplify(*d, 1000), "Warning: Max group depth reached\n");
    EXPECT_EQ(show(*d), "[\\f1]{[\\f1][\\f1]}");
    d = read_doc("\\f1\\f1{\\f1\\f1}");
    EXPECT_EQ(simplify(*d, 1001), "Warning: Max group depth reached\n");
    EXPECT_EQ(show(*d), "[\\f1][\\f1]{[\\f1][\\f1]}");
}

TEST(OptimizeWord, DumpAfterwardsLeavesRemovedWordsOut)
{
    auto d = read_doc("{\\f1 a\\f1 b}");
    simplify(*d);
    EXPECT_EQ(dump_of(*d), "\n. \n. . \"\\f1\" \"a\" \"b\" \n. ");
}

TEST(HashStore, OneCopyPerText)
{
    Allocations alloc;
    StringStore store(alloc);
    EXPECT_EQ(store.size(), 0u);
    struct {
        const char *a;
        const char *b;
        bool same;
    } pairs[] = {
        {"abc", "abc", true},
        {"abc", "ABC", false},
        {"\\b", "b", false},
        {"\\b", "\\b", true},
        {"\\", "\\", true},
        {"\\", "\\\\", false},
        {"", "", true},
        {"a", "ab", false},
        {"\xe9", "\xe9", true},
    };
    auto put = [&](const std::string &s) { return store.text(store.store(s.data(), s.size())); };
    for (auto &p : pairs) {
        SCOPED_TRACE(std::string(p.a) + " / " + p.b);
        std::string a = p.a, b = p.b;  // separate buffers: the store copies
        const char *sa = put(a);
        const char *sb = put(b);
        EXPECT_STREQ(sa, p.a);
        EXPECT_STREQ(sb, p.b);
        EXPECT_NE(sa, a.c_str());
        EXPECT_EQ(sa == sb, p.same);
    }
    // Distinct texts above: abc ABC \b b \ \\ "" a ab é.
    EXPECT_EQ(store.size(), 10u);
    EXPECT_EQ(put("abc"), put("abc"));
    EXPECT_EQ(store.size(), 10u);
}

// Texts never move, however many are added after them, and a million
// distinct texts go in at a steady cost.
TEST(HashStore, ManyTextsStayPut)
{
    Allocations alloc;
    StringStore store(alloc);
    auto put = [&](const std::string &s) { return store.text(store.store(s.data(), s.size())); };
    std::vector<const char *> first;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 1000000; i++) {
        const char *p = put("w" + std::to_string(i));
        if (i < 100)
            first.push_back(p);
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(seconds, 5.0);
    EXPECT_EQ(store.size(), 1000000u);
    for (int i = 0; i < 100; i++) {
        std::string s = "w" + std::to_string(i);
        EXPECT_STREQ(first[static_cast<size_t>(i)], s.c_str());
        EXPECT_EQ(put(s), first[static_cast<size_t>(i)]);
    }
    std::string big(300000, 'x');
    const char *pb = put(big);
    EXPECT_EQ(std::string(pb), big);
    EXPECT_EQ(put(big), pb);
    EXPECT_EQ(store.size(), 1000001u);
}

// Words with equal texts share the stored copy.
TEST(HashStore, WordsShareTexts)
{
    auto d = read_doc("{\\b a\\b a}");
    const WordTree &t = d->tree;
    Word b1 = t.child(d->root);
    Word a1 = t.next(b1);
    Word b2 = t.next(a1);
    Word a2 = t.next(b2);
    ASSERT_NE(a2, NO_WORD);
    EXPECT_STREQ(t.string(b1), "\\b");
    EXPECT_STREQ(t.string(a1), "a");
    EXPECT_EQ(t.string(b1), t.string(b2));
    EXPECT_EQ(t.string(a1), t.string(a2));
    EXPECT_EQ(d->store.size(), 2u);
    EXPECT_EQ(t.string(d->root), nullptr);
}

// Runs are added without being looked for: each gets a number of its own,
// is never what store() finds, and many of them among the stored texts do
// not slow the table down.
TEST(HashStore, AddedRunsStandApart)
{
    Allocations alloc;
    StringStore store(alloc);
    auto t0 = std::chrono::steady_clock::now();
    std::vector<uint32_t> runs, words;
    for (int i = 0; i < 300000; i++) {
        std::string w = "w" + std::to_string(i % 1000);
        runs.push_back(store.add(w.data(), w.size()));
        words.push_back(store.store(w.data(), w.size()));
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(seconds, 5.0);
    EXPECT_EQ(store.size(), 300000u + 1000u);
    for (int i = 0; i < 300000; i += 997) {
        std::string w = "w" + std::to_string(i % 1000);
        EXPECT_EQ(store.store(w.data(), w.size()), words[static_cast<size_t>(i % 1000)]);
        EXPECT_NE(runs[static_cast<size_t>(i)], words[static_cast<size_t>(i)]);
        EXPECT_STREQ(store.text(runs[static_cast<size_t>(i)]), w.c_str());
    }
}

TEST(HashStore, ProgramReportsDistinctTexts)
{
    struct {
        std::string rtf;
        const char *count;
    } cases[] = {
        {"{\\rtf1 a a}", "2"},  // \rtf1 and the run of text "a a"
        // A long run of several words is kept on its own each time; a
        // short one, or a single word, once.
        {"{\\rtf1 a run of several words\\par a run of several words}", "4"},
        {"{\\rtf1 a b\\par a b}", "3"},
        {"{\\rtf1 a\\par a}", "3"},
        {"{\\rtf1 A\\par a}", "4"},
        // The words of a title are read one by one: \title, a and the space.
        {"{\\rtf1{\\info{\\title a a}}}", "5"},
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
