// The word tree: the dump format, the simplifying pass over repeated font
// and font-size words, and the shared string store.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "hash.h"
#include "inprocess.h"
#include "run.h"
#include "util.h"
#include "word.h"

namespace {

// [text] for a text word, {contents} for a group (recursive: small trees).
std::string show(Word w)
{
    std::string s;
    for (; w != NO_WORD; w = word_next(w)) {
        if (word_is_group(w))
            s += "{" + show(word_child(w)) + "}";
        else
            s += "[" + std::string(word_string(w), word_length(w)) + "]";
    }
    return s;
}

struct Dumped {
    std::string out;
    std::string err;
};

Dumped dump(const std::string &rtf)
{
    Word root = read_rtf(rtf);
    testing::internal::CaptureStderr();
    begin_capture();
    word_dump(root);
    Dumped d;
    d.out = end_capture();
    d.err = testing::internal::GetCapturedStderr();
    word_free(root);
    return d;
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
    EXPECT_EQ(r.err, "Dump mode.\n" + empty_group_warning);
}

TEST(WordDeath, NoWordIsAnInternalError)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char *msg = "^internal error: null pointer param in libtrovix/word at [0-9]+\n$";
    EXPECT_EXIT(word_dump(NO_WORD), testing::ExitedWithCode(1), msg);
    EXPECT_EXIT(word_free(NO_WORD), testing::ExitedWithCode(1), msg);
    EXPECT_EXIT(word_string(NO_WORD), testing::ExitedWithCode(1), msg);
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
        Word root = read_rtf(c.rtf);
        testing::internal::CaptureStderr();
        Word opt = optimize_word(root, 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(opt, root);
        EXPECT_EQ(show(opt), c.tree);
        word_free(root);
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
    Word root = read_rtf(rtf);
    testing::internal::CaptureStderr();
    optimize_word(root, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning: Max group depth reached\n");
    Word chain = root;
    for (int depth = 1; depth <= groups + 1; depth++) {
        int fonts = 0;
        Word group = NO_WORD;
        for (Word w = chain; w != NO_WORD; w = word_next(w)) {
            if (word_is_group(w))
                group = w;
            else
                fonts++;
        }
        ASSERT_EQ(fonts, depth <= 1000 ? 1 : 2) << "at depth " << depth;
        if (group == NO_WORD) {
            EXPECT_EQ(depth, groups + 1);
            break;
        }
        chain = word_child(group);
    }
    word_free(root);

    // The depth given is that of the chain handed over.
    root = read_rtf("\\f1\\f1{\\f1\\f1}");
    testing::internal::CaptureStderr();
    optimize_word(root, 1000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning: Max group depth reached\n");
    EXPECT_EQ(show(root), "[\\f1]{[\\f1][\\f1]}");
    word_free(root);
    root = read_rtf("\\f1\\f1{\\f1\\f1}");
    testing::internal::CaptureStderr();
    optimize_word(root, 1001);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning: Max group depth reached\n");
    EXPECT_EQ(show(root), "[\\f1][\\f1]{[\\f1][\\f1]}");
    word_free(root);
}

TEST(OptimizeWord, DumpAfterwardsLeavesRemovedWordsOut)
{
    Word root = read_rtf("{\\f1 a\\f1 b}");
    optimize_word(root, 1);
    begin_capture();
    word_dump(root);
    EXPECT_EQ(end_capture(), "\n. \n. . \"\\f1\" \"a\" \"b\" \n. ");
    word_free(root);
}

TEST(HashStore, OneCopyPerText)
{
    trovix_reset();
    EXPECT_EQ(hash_stats(), 0u);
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
    for (auto &p : pairs) {
        SCOPED_TRACE(std::string(p.a) + " / " + p.b);
        std::string a = p.a, b = p.b;  // separate buffers: the store copies
        const char *sa = hash_store(a.c_str());
        const char *sb = hash_store(b.c_str());
        EXPECT_STREQ(sa, p.a);
        EXPECT_STREQ(sb, p.b);
        EXPECT_NE(sa, a.c_str());
        EXPECT_EQ(sa == sb, p.same);
    }
    // Distinct texts above: abc ABC \b b \ \\ "" a ab é.
    EXPECT_EQ(hash_stats(), 10u);
    EXPECT_EQ(hash_store("abc"), hash_store("abc"));
    EXPECT_EQ(hash_stats(), 10u);
}

// Texts never move, however many are added after them, and a million
// distinct texts go in at a steady cost.
TEST(HashStore, ManyTextsStayPut)
{
    trovix_reset();
    std::vector<const char *> first;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 1000000; i++) {
        std::string s = "w" + std::to_string(i);
        const char *p = hash_store(s.c_str());
        if (i < 100)
            first.push_back(p);
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(seconds, 5.0);
    EXPECT_EQ(hash_stats(), 1000000u);
    for (int i = 0; i < 100; i++) {
        std::string s = "w" + std::to_string(i);
        EXPECT_STREQ(first[static_cast<size_t>(i)], s.c_str());
        EXPECT_EQ(hash_store(s.c_str()), first[static_cast<size_t>(i)]);
    }
    std::string big(300000, 'x');
    const char *pb = hash_store(big.c_str());
    EXPECT_EQ(std::string(pb), big);
    EXPECT_EQ(hash_store(big.c_str()), pb);
    EXPECT_EQ(hash_stats(), 1000001u);
}

// Words with equal texts share the stored copy.
TEST(HashStore, WordsShareTexts)
{
    trovix_reset();
    Word root = read_rtf("{\\b a\\b a}");
    Word b1 = word_child(root);
    Word a1 = word_next(b1);
    Word b2 = word_next(a1);
    Word a2 = word_next(b2);
    ASSERT_NE(a2, NO_WORD);
    EXPECT_STREQ(word_string(b1), "\\b");
    EXPECT_STREQ(word_string(a1), "a");
    EXPECT_EQ(word_string(b1), word_string(b2));
    EXPECT_EQ(word_string(a1), word_string(a2));
    EXPECT_EQ(word_string(a1), hash_store("a"));
    EXPECT_EQ(hash_stats(), 2u);
    EXPECT_EQ(word_string(root), nullptr);
    word_free(root);
}

TEST(HashStore, ProgramReportsDistinctTexts)
{
    struct {
        std::string rtf;
        const char *count;
    } cases[] = {
        {"{\\rtf1 a a}", "3"},       // \rtf1, a, the space
        {"{\\rtf1 a b c}", "5"},
        {"{\\rtf1 A a}", "4"},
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

TEST(Collection, KeysKeepTheirPlace)
{
    Collection *c = nullptr;
    c = add_to_collection(c, 5, "five");
    Collection *head = c;
    c = add_to_collection(c, 7, "seven");
    EXPECT_EQ(c, head);
    c = add_to_collection(c, 5, "FIVE");
    EXPECT_EQ(c, head);
    c = add_to_collection(c, -1, "minus");
    EXPECT_STREQ(get_from_collection(c, 5), "FIVE");
    EXPECT_STREQ(get_from_collection(c, 7), "seven");
    EXPECT_STREQ(get_from_collection(c, -1), "minus");
    EXPECT_EQ(get_from_collection(c, 6), nullptr);
    std::vector<int> keys;
    for (Collection *n = c; n; n = n->next)
        keys.push_back(n->key);
    EXPECT_EQ(keys, (std::vector<int>{5, 7, -1}));
    free_collection(c);
    EXPECT_EQ(get_from_collection(nullptr, 5), nullptr);
}
