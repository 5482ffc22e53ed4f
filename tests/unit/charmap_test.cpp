// Character-set conversion with charmap files for encodings that iconv does
// not know, and the helpers of the U notation (<U2022>) with their UTF-8.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "malloc.h"
#include "my_iconv.h"
#include "path.h"
#include "run.h"
#include "unicode.h"
#include "util.h"

namespace {

std::string path_text;  // search_path points into it

// A fresh directory as the whole search path.
std::string use_search_path(const std::string &path)
{
    path_text = path;
    search_path = path_text.c_str();
    path_reset();
    check_dirs();
    // Charmaps are read once per run; a new search path starts a new run.
    my_iconv_reset();
    return path;
}

std::string lines_of(const std::vector<std::string> &lines, const char *end = "\n")
{
    std::string s;
    for (auto &l : lines)
        s += l + end;
    return s;
}

// A file of `n` empty lines with `line` at position `at`.
std::string one_line_at(size_t at, const std::string &line)
{
    std::vector<std::string> lines(at);
    lines.push_back(line);
    return lines_of(lines);
}

struct Converted {
    size_t rc;
    int err;           // errno when rc is (size_t)-1, else 0
    std::string out;   // the bytes produced
    size_t consumed;   // input bytes the pointer moved over
    size_t in_left;
    size_t out_left;
};

Converted convert(my_iconv_t cd, const std::string &in, size_t out_space)
{
    std::string inbuf = in;
    std::vector<char> outbuf(out_space + 1, '\x55');
    char *ip = inbuf.data(), *op = outbuf.data();
    size_t il = inbuf.size(), ol = out_space;
    errno = 0;
    Converted c;
    c.rc = my_iconv(cd, &ip, &il, &op, &ol);
    c.err = c.rc == static_cast<size_t>(-1) ? errno : 0;
    c.out.assign(outbuf.data(), static_cast<size_t>(op - outbuf.data()));
    c.consumed = static_cast<size_t>(ip - inbuf.data());
    c.in_left = il;
    c.out_left = ol;
    EXPECT_EQ(c.consumed + c.in_left, in.size());
    EXPECT_EQ(c.out.size() + c.out_left, out_space);
    return c;
}

std::string be32(uint32_t cp)
{
    return {static_cast<char>(cp >> 24), static_cast<char>(cp >> 16), static_cast<char>(cp >> 8),
            static_cast<char>(cp)};
}

const size_t FAIL = static_cast<size_t>(-1);

class Charmap : public testing::Test {
protected:
    void SetUp() override { dir = use_search_path(temp_dir()); }
    my_iconv_t open(const std::string &content, const char *name = "TESTMAP",
                    const char *target = "UTF-32BE")
    {
        write_file(dir + "/" + name + ".charmap", content);
        // A charmap file is read once per run: a file written again under
        // the same name starts a run of its own (its converter is closed).
        if (!written.insert(name).second)
            my_iconv_reset();
        return my_iconv_open(target, name);
    }
    std::string dir;
    std::set<std::string> written;
};

}  // namespace

TEST_F(Charmap, EncodingKnownToIconvNeverLooksForAFile)
{
    // A charmap file of the same name that maps every byte to alpha.
    std::vector<std::string> alpha(256, "<U03B1>");
    write_file(dir + "/CP1252.charmap", lines_of(alpha));
    my_iconv_t cd = my_iconv_open("UTF-32BE", "CP1252");
    ASSERT_TRUE(my_iconv_is_valid(cd));
    EXPECT_EQ(cd.char_table, nullptr);
    Converted c = convert(cd, "A\xe9", 8);
    EXPECT_EQ(c.out, be32(0x41) + be32(0xe9));
    cd = my_iconv_close(cd);

    // With no directory on the search path nothing is reported either.
    use_search_path("/nonexistent-trovix-dir");
    testing::internal::CaptureStderr();
    cd = my_iconv_open("UTF-32BE", "CP1252");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(my_iconv_is_valid(cd));
    my_iconv_close(cd);
}

TEST_F(Charmap, UnknownEncodingWithoutAFileIsInvalid)
{
    testing::internal::CaptureStderr();
    my_iconv_t cd = my_iconv_open("UTF-32BE", "NO-SUCH-MAP");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(my_iconv_is_valid(cd));
    EXPECT_EQ(cd.char_table, nullptr);
    Converted c = convert(cd, "AB", 8);
    EXPECT_EQ(c.rc, 0u);
    EXPECT_EQ(c.consumed, 0u);
    EXPECT_EQ(c.out, "");
    cd = my_iconv_close(cd);
    EXPECT_FALSE(my_iconv_is_valid(cd));

    use_search_path("/nonexistent-trovix-dir");
    testing::internal::CaptureStderr();
    cd = my_iconv_open("UTF-32BE", "NO-SUCH-MAP");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "no directories to search for NO-SUCH-MAP\n");
    EXPECT_FALSE(my_iconv_is_valid(cd));
}

TEST_F(Charmap, UnknownTargetIsInvalid)
{
    my_iconv_t cd = open(one_line_at(65, "<U0041>"), "TESTMAP", "NO-SUCH-TARGET");
    EXPECT_FALSE(my_iconv_is_valid(cd));
}

// What one line of a charmap file maps its byte to; the line stands at 65,
// and line 66 maps byte 0x42 to U+0392 to show that the lines stay counted.
TEST_F(Charmap, MappingLines)
{
    const uint32_t NONE = 0xffffffff;
    struct {
        const char *what;
        std::string line;
        uint32_t cp;
    } cases[] = {
        {"with a character name", "<U0391> GREEK CAPITAL LETTER ALPHA", 0x391},
        {"with byte value and name", "<U0391> 0x41 GREEK CAPITAL LETTER ALPHA", 0x391},
        {"lower-case u, short number", "<u3b1>", 0x3b1},
        {"no closing sign", "<U3B1", 0x3b1},
        {"no U", "<3b1>", 0x3b1},
        {"0x prefix", "<U0x41>", 0x41},
        {"blank before the digits", "<U 41>", 0x41},
        {"junk after the digits", "<U41zz> x", 0x41},
        {"carriage return ends the number", "<U41\r", 0x41},
        {"beyond the BMP", "<U1F600>", 0x1f600},
        {"last code point", "<U10FFFF>", 0x10ffff},
        {"leading blank", " <U0391>", NONE},
        {"comment", "#<U0391>", NONE},
        {"empty line", "", NONE},
        {"code point 0", "<U0000>", NONE},
        {"no digits", "<>", NONE},
        {"letters only", "<Uzz>", NONE},
        {"two U", "<UU41>", NONE},
        {"too large for UTF-8", "<UFFFFFFFF>", NONE},
        {"six-byte form iconv rejects", "<U7FFFFFFF>", NONE},
        {"text without a less-than", "U0391", NONE},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        my_iconv_t cd = open(one_line_at(65, c.line) + "<U0392>\n");
        ASSERT_TRUE(my_iconv_is_valid(cd));
        EXPECT_NE(cd.char_table, nullptr);
        Converted a = convert(cd, "A", 4);
        if (c.cp == NONE) {
            EXPECT_EQ(a.rc, FAIL);
            EXPECT_EQ(a.err, EILSEQ);
            EXPECT_EQ(a.consumed, 0u);
            EXPECT_EQ(a.out, "");
        } else {
            EXPECT_EQ(a.rc, 1u);
            EXPECT_EQ(a.out, be32(c.cp));
        }
        Converted b = convert(cd, "B", 4);
        EXPECT_EQ(b.rc, 1u);
        EXPECT_EQ(b.out, be32(0x392));
        my_iconv_close(cd);
    }
}

TEST_F(Charmap, LineCountAndFileLength)
{
    // Only the first 256 lines count.
    std::vector<std::string> lines;
    for (int i = 0; i < 300; i++) {
        char buf[32];
        snprintf(buf, sizeof buf, "<U%04X>", 0x100 + i);
        lines.push_back(buf);
    }
    my_iconv_t cd = open(lines_of(lines));
    for (int byte = 0; byte < 256; byte++) {
        std::string in(1, static_cast<char>(byte));
        Converted c = convert(cd, in, 4);
        ASSERT_EQ(c.out, be32(0x100 + static_cast<uint32_t>(byte))) << byte;
    }
    my_iconv_close(cd);

    // A file of 10 lines maps at most bytes 0 to 9, with or without its
    // last newline.
    lines.resize(10);
    for (std::string content : {lines_of(lines), lines_of(lines).substr(0, lines_of(lines).size() - 1)}) {
        cd = open(content);
        for (int byte = 0; byte < 256; byte++) {
            std::string in(1, static_cast<char>(byte));
            Converted c = convert(cd, in, 4);
            if (byte < 10) {
                ASSERT_EQ(c.out, be32(0x100 + static_cast<uint32_t>(byte))) << byte;
            } else {
                ASSERT_EQ(c.err, EILSEQ) << byte;
            }
        }
        my_iconv_close(cd);
    }
}

TEST_F(Charmap, CarriageReturnLineEndsReadTheSame)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 256; i++) {
        char buf[64];
        if (i % 7 == 3)
            snprintf(buf, sizeof buf, "# byte %d unmapped", i);
        else if (i % 5 == 1)
            snprintf(buf, sizeof buf, "<U%04X>", 0x400 + i);
        else
            snprintf(buf, sizeof buf, "<U%04X> 0x%02X SOME NAME", 0x400 + i, i);
        lines.push_back(buf);
    }
    my_iconv_t lf = open(lines_of(lines), "LFMAP");
    my_iconv_t crlf = open(lines_of(lines, "\r\n"), "CRLFMAP");
    for (int byte = 0; byte < 256; byte++) {
        std::string in(1, static_cast<char>(byte));
        Converted a = convert(lf, in, 4), b = convert(crlf, in, 4);
        ASSERT_EQ(a.out, b.out) << byte;
        ASSERT_EQ(a.rc, b.rc) << byte;
        ASSERT_EQ(a.rc == FAIL, byte % 7 == 3) << byte;
    }
    my_iconv_close(lf);
    my_iconv_close(crlf);
}

TEST_F(Charmap, FileWithoutMappingsFailsEveryByte)
{
    for (std::string content : {std::string(""), std::string("# nothing\n\n \n"), lines_of(std::vector<std::string>(256, "x"))}) {
        my_iconv_t cd = open(content);
        ASSERT_TRUE(my_iconv_is_valid(cd));
        for (int byte = 0; byte < 256; byte++) {
            Converted c = convert(cd, std::string(1, static_cast<char>(byte)), 4);
            ASSERT_EQ(c.rc, FAIL);
            ASSERT_EQ(c.err, EILSEQ);
            ASSERT_EQ(c.consumed, 0u);
        }
        my_iconv_close(cd);
    }
}

TEST_F(Charmap, ConversionCounts)
{
    std::vector<std::string> lines(256);
    lines['A'] = "<U0391>";
    lines['B'] = "<U0392>";
    lines['C'] = "<U0393>";
    my_iconv_t cd = open(lines_of(lines));
    struct {
        const char *what;
        std::string in;
        size_t space;
        size_t rc;
        int err;
        std::string out;
        size_t consumed;
    } cases[] = {
        {"nothing to convert", "", 8, 0, 0, "", 0},
        {"no output space", "A", 0, FAIL, E2BIG, "", 0},
        {"all of it", "ABC", 12, 3, 0, be32(0x391) + be32(0x392) + be32(0x393), 3},
        {"room for one and a half", "AB", 6, FAIL, E2BIG, be32(0x391), 1},
        {"room for less than one", "A", 3, FAIL, E2BIG, "", 0},
        {"unmapped byte after two", "AB?C", 16, FAIL, EILSEQ, be32(0x391) + be32(0x392), 2},
        {"unmapped byte first", "?A", 16, FAIL, EILSEQ, "", 0},
        {"output runs out exactly", "AB", 8, 2, 0, be32(0x391) + be32(0x392), 2},
        {"output runs out before an unmapped byte", "A?", 4, FAIL, E2BIG, be32(0x391), 1},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        Converted r = convert(cd, c.in, c.space);
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.consumed, c.consumed);
    }
    my_iconv_close(cd);
}

TEST_F(Charmap, OtherTargets)
{
    std::vector<std::string> lines(256);
    lines['a'] = "<U00E9>";
    lines['b'] = "<U0391>";
    lines['c'] = "<U20AC>";
    my_iconv_t latin1 = open(lines_of(lines), "TESTMAP", "ISO-8859-1");
    EXPECT_EQ(convert(latin1, "a", 4).out, "\xe9");
    EXPECT_EQ(convert(latin1, "b", 4).err, EILSEQ);  // alpha has no Latin-1 byte
    my_iconv_close(latin1);
    my_iconv_t utf8 = open(lines_of(lines), "TESTMAP", "UTF-8");
    EXPECT_EQ(convert(utf8, "abc", 16).out, "\xc3\xa9\xce\x91\xe2\x82\xac");
    EXPECT_EQ(convert(utf8, "c", 2).err, E2BIG);
    my_iconv_close(utf8);
}

TEST_F(Charmap, SearchPathOrder)
{
    std::string a = temp_dir(), b = temp_dir();
    write_file(b + "/ORDERMAP.charmap", one_line_at(65, "<U0042>"));
    use_search_path("/nonexistent-trovix-dir:" + a + ":" + b);
    my_iconv_t cd = my_iconv_open("UTF-32BE", "ORDERMAP");
    EXPECT_EQ(convert(cd, "A", 4).out, be32(0x42));
    my_iconv_close(cd);
    write_file(a + "/ORDERMAP.charmap", one_line_at(65, "<U0061>"));
    my_iconv_reset();
    cd = my_iconv_open("UTF-32BE", "ORDERMAP");
    EXPECT_EQ(convert(cd, "A", 4).out, be32(0x61));
    my_iconv_close(cd);
}

// A charmap file that is there but cannot be opened (here: no file
// descriptor is left) is reported in verbose mode only.
TEST_F(Charmap, FileThatCannotBeOpened)
{
    write_file(dir + "/BUSYMAP.charmap", one_line_at(65, "<U0041>"));
    for (int verbose : {0, 1}) {
        SCOPED_TRACE(verbose);
        verbose_mode = verbose;
        testing::internal::CaptureStderr();
        rlimit saved;
        getrlimit(RLIMIT_NOFILE, &saved);
        rlimit low = saved;
        low.rlim_cur = 256;  // so that running out takes few descriptors
        setrlimit(RLIMIT_NOFILE, &low);
        std::vector<int> fds;
        for (int fd; (fd = dup(0)) >= 0;)
            fds.push_back(fd);
        my_iconv_t cd = my_iconv_open("UTF-32BE", "BUSYMAP");
        for (int fd : fds)
            close(fd);
        setrlimit(RLIMIT_NOFILE, &saved);
        std::string err = testing::internal::GetCapturedStderr();
        verbose_mode = 0;
        EXPECT_FALSE(my_iconv_is_valid(cd));
        EXPECT_EQ(err, verbose ? "failed to open charmap file " + dir + "/BUSYMAP.charmap\n" : "");
    }
}

TEST_F(Charmap, TableIsCountedAndClosingInvalidates)
{
    uint32_t before = total_malloced();
    my_iconv_t cd = open(one_line_at(65, "<U0041>"));
    EXPECT_GE(total_malloced() - before, 256 * sizeof(CharmapEntry));
    ASSERT_TRUE(my_iconv_is_valid(cd));
    cd = my_iconv_close(cd);
    EXPECT_FALSE(my_iconv_is_valid(cd));
    EXPECT_EQ(cd.char_table, nullptr);
    cd = my_iconv_close(cd);  // closing an invalid handle releases nothing
    EXPECT_FALSE(my_iconv_is_valid(cd));

    my_iconv_t v = my_iconv_open("UTF-32BE", "CP1252");
    my_iconv_t copy = v;
    my_iconv_t_make_invalid(&copy);
    EXPECT_FALSE(my_iconv_is_valid(copy));
    EXPECT_TRUE(my_iconv_is_valid(v));
    my_iconv_close(v);
}

// ---- The U notation and UTF-8 ---------------------------------------------

TEST(Unicode, Utf8Bytes)
{
    struct {
        unsigned cp;
        const char *bytes;  // nullptr: cannot be encoded
    } cases[] = {
        {0, ""},
        {0x41, "A"},
        {0x7f, "\x7f"},
        {0x80, "\xc2\x80"},
        {0xe9, "\xc3\xa9"},
        {0x7ff, "\xdf\xbf"},
        {0x800, "\xe0\xa0\x80"},
        {0x2022, "\xe2\x80\xa2"},
        {0xd800, "\xed\xa0\x80"},
        {0xffff, "\xef\xbf\xbf"},
        {0x10000, "\xf0\x90\x80\x80"},
        {0x10ffff, "\xf4\x8f\xbf\xbf"},
        {0x110000, "\xf4\x90\x80\x80"},
        {0x1fffff, "\xf7\xbf\xbf\xbf"},
        {0x200000, "\xf8\x88\x80\x80\x80"},
        {0x3ffffff, "\xfb\xbf\xbf\xbf\xbf"},
        {0x4000000, "\xfc\x84\x80\x80\x80\x80"},
        {0x7fffffff, "\xfd\xbf\xbf\xbf\xbf\xbf"},
        {0x80000000, nullptr},
        {0xffffffff, nullptr},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.cp);
        char *s = unicode_to_utf8(c.cp);
        if (c.bytes == nullptr) {
            EXPECT_EQ(s, nullptr);
            continue;
        }
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(std::string(s), c.bytes);
        my_free(s);
    }
}

TEST(Unicode, CodePointOfAText)
{
    struct {
        const char *text;
        unsigned cp;
    } cases[] = {
        {"U2022", 0x2022},
        {"u2022", 0x2022},
        {"2022", 0x2022},
        {"U+2022", 0x2022},
        {"2022>", 0x2022},
        {"41>rest", 0x41},
        {"U 41", 0x41},
        {"U0x41", 0x41},
        {"0041", 0x41},
        {"ffFF", 0xffff},
        {"", 0},
        {"U", 0},
        {"xyz", 0},
        {">", 0},
        {"UU41", 0},
        {"UFFFFFFFF", 0xffffffff},
        {"U7FFFFFFF", 0x7fffffff},
        {"U100000000", 0xffffffff},
        {"U123456789ABCDEF", 0xffffffff},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(static_cast<unsigned>(get_unicode(c.text)), c.cp);
    }
}

TEST(Unicode, ReadingFromAStream)
{
    struct {
        std::string in;
        unsigned cp;
        std::string rest;  // what the stream still holds
    } cases[] = {
        {"2022>", 0x2022, ""},
        {"2022>x", 0x2022, "x"},
        {"2022\nX", 0x2022, "\nX"},
        {"41>rest", 0x41, "rest"},
        {"U0041>", 0x41, ""},
        {"0000000000000041>tail", 0x41, "tail"},
        {"2022", 0x2022, ""},
        {">more", 0, "more"},
        {"", 0, ""},
        {"zz>1", 0, "1"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.in);
        std::string buf = c.in;
        FILE *f = fmemopen(buf.data(), buf.size(), "r");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(static_cast<unsigned>(get_unicode_int(f)), c.cp);
        std::string rest;
        for (int ch; (ch = fgetc(f)) != EOF;)
            rest += static_cast<char>(ch);
        EXPECT_EQ(rest, c.rest);
        fclose(f);
    }
}

TEST(Unicode, Utf8FromAStream)
{
    struct {
        std::string in;
        const char *bytes;
    } cases[] = {
        {"2022>", "\xe2\x80\xa2"},
        {"e9", "\xc3\xa9"},
        {"0>", ""},
        {"80000000>", nullptr},
        {"FFFFFFFFF>", nullptr},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.in);
        std::string buf = c.in;
        FILE *f = fmemopen(buf.data(), buf.size(), "r");
        char *s = get_unicode_utf8(f);
        if (c.bytes == nullptr) {
            EXPECT_EQ(s, nullptr);
        } else {
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(std::string(s), c.bytes);
            my_free(s);
        }
        fclose(f);
    }
}
