// Character-set conversion with charmap files for encodings that iconv does
// not know, and the helpers of the U notation (<U2022>) with their UTF-8.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "personality/charmap.h"
#include "personality/unicode.h"
#include "run.h"

using namespace trovix;

namespace {

// Diagnostics collected in a string.
struct Collected {
    // The callback is given the address of this object's text, so the object has to stay in place
    // and alive for as long as its diag is in use.
    std::string text;
    Diag diag{[](void *u, trovix_diagnostic_kind, const char *t, size_t n) {
                  static_cast<std::string *>(u)->append(t, n);
              },
              &text};
};

// The end goes after the last line too, so n strings give n complete lines and an empty string
// gives an empty line: {"a", ""} becomes "a\n\n".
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
    // Lines are counted from 0, so a line's position is the byte it maps. With at = 65 there are
    // 65 empty lines for bytes 0 to 64, and `line` then stands for byte 0x41, the letter A.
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

// Runs one convert() on private copies and records both the pointers and the counters it moved, so
// that a test can see a partial conversion as well as its return value.
Converted through(Converter cd, const std::string &in, size_t out_space)
{
    std::string inbuf = in;
    // One byte more than is offered, so that the buffer is not empty and op is a real pointer even
    // when out_space is 0. The extra byte is not part of what convert() is told about.
    std::vector<char> outbuf(out_space + 1, '\x55');
    char *ip = inbuf.data(), *op = outbuf.data();
    size_t il = inbuf.size(), ol = out_space;
    errno = 0;
    Converted c;
    c.rc = convert(cd, &ip, &il, &op, &ol);
    // errno is read right after the call, before the string assignment below can allocate and
    // change it. On success it is recorded as 0, so the cases can compare err without conditions.
    c.err = c.rc == static_cast<size_t>(-1) ? errno : 0;
    c.out.assign(outbuf.data(), static_cast<size_t>(op - outbuf.data()));
    c.consumed = static_cast<size_t>(ip - inbuf.data());
    c.in_left = il;
    c.out_left = ol;
    // Pointer and counter must move in step on both sides, after a failure too. "AB" with 6 bytes
    // of space gives 1 consumed and 1 left, 4 bytes produced and 2 left.
    EXPECT_EQ(c.consumed + c.in_left, in.size());
    EXPECT_EQ(c.out.size() + c.out_left, out_space);
    return c;
}

// Most significant byte first, as in UTF-32BE: 0x391 gives 00 00 03 91. The braces build the
// string from four characters, so the leading zero bytes are kept, which a C string would not do.
std::string be32(uint32_t cp)
{
    return {static_cast<char>(cp >> 24), static_cast<char>(cp >> 16), static_cast<char>(cp >> 8),
            static_cast<char>(cp)};
}

const size_t FAIL = static_cast<size_t>(-1);

class Charmap : public testing::Test {
protected:
    // dir is set here alone. A test that calls use_search_path() itself changes where charmaps are
    // looked for, but open() goes on writing into this first directory.
    void SetUp() override { dir = use_search_path(temp_dir()); }
    // A new search path, checked, and the charmaps of a new conversion on it.
    std::string use_search_path(const std::string &p)
    {
        // The old Charmaps goes before the path it was built with is replaced. Assigning a new
        // SearchPath also drops whatever the last check() left in it.
        maps.reset();
        path = SearchPath{};
        path.path = p;
        path.check();
        fresh_charmaps();
        return p;
    }
    // Charmap files are read once per Charmaps; the tables of the old one
    // go with it.
    void fresh_charmaps(bool verbose = false)
    {
        // A plain assignment would build the new Charmaps while the old one still existed;
        // resetting first means that two are not alive together.
        maps.reset();
        maps = std::make_unique<Charmaps>(path, alloc, err.diag, verbose);
    }
    // Writes the file first and then opens it, since the name is looked up on the path at that
    // moment. Using a name a second time replaces maps, which takes away the tables of all
    // converters opened before, under other names as well; close those first.
    Converter open(const std::string &content, const char *name = "TESTMAP",
                   const char *target = "UTF-32BE")
    {
        write_file(dir + "/" + name + ".charmap", content);
        // A file written again under the same name is read by new charmaps
        // (its converter is closed).
        if (!written.insert(name).second)
            fresh_charmaps();
        return maps->open(target, name);
    }
    std::string dir;
    SearchPath path;
    Allocations alloc;
    Collected err;
    // Declared after path, alloc and err, from which it is built, so it is destroyed before them.
    std::unique_ptr<Charmaps> maps;
    std::set<std::string> written;
};

}  // namespace

TEST_F(Charmap, EncodingKnownToIconvNeverLooksForAFile)
{
    // A charmap file of the same name that maps every byte to alpha.
    std::vector<std::string> alpha(256, "<U03B1>");
    write_file(dir + "/CP1252.charmap", lines_of(alpha));
    Converter cd = maps->open("UTF-32BE", "CP1252");
    ASSERT_TRUE(cd.valid());
    EXPECT_TRUE(cd.is_iconv());
    EXPECT_EQ(cd.table, nullptr);
    // The two ways give different bytes here: iconv turns 0xE9 into U+00E9, while the file would
    // have turned both bytes into U+03B1.
    Converted c = through(cd, "A\xe9", 8);
    EXPECT_EQ(c.out, be32(0x41) + be32(0xe9));
    cd = close_converter(cd);

    // With no directory on the search path nothing is reported either.
    use_search_path("/nonexistent-trovix-dir");
    cd = maps->open("UTF-32BE", "CP1252");
    // The text is not cleared in this test, so this covers the first open as well as the one
    // without directories.
    EXPECT_EQ(err.text, "");
    EXPECT_TRUE(cd.valid());
    close_converter(cd);
}

TEST_F(Charmap, UnknownEncodingWithoutAFileIsInvalid)
{
    Converter cd = maps->open("UTF-32BE", "NO-SUCH-MAP");
    EXPECT_EQ(err.text, "");
    EXPECT_FALSE(cd.valid());
    EXPECT_FALSE(cd.is_iconv());
    EXPECT_EQ(cd.table, nullptr);
    // An invalid converter can still be passed to convert(): it returns 0 and moves nothing, so
    // the two input bytes are still counted as left.
    Converted c = through(cd, "AB", 8);
    EXPECT_EQ(c.rc, 0u);
    EXPECT_EQ(c.consumed, 0u);
    EXPECT_EQ(c.out, "");
    cd = close_converter(cd);
    EXPECT_FALSE(cd.valid());

    use_search_path("/nonexistent-trovix-dir");
    cd = maps->open("UTF-32BE", "NO-SUCH-MAP");
    // With no directory to search the failure is reported, unlike the missing file above, which
    // leaves the text empty.
    EXPECT_EQ(err.text, "no directories to search for NO-SUCH-MAP\n");
    EXPECT_FALSE(cd.valid());
}

TEST_F(Charmap, UnknownTargetIsInvalid)
{
    // The charmap file exists and maps a byte, so what makes the converter invalid is the target,
    // which iconv does not know.
    Converter cd = open(one_line_at(65, "<U0041>"), "TESTMAP", "NO-SUCH-TARGET");
    EXPECT_FALSE(cd.valid());
}

// What one line of a charmap file maps its byte to; the line stands at 65,
// and line 66 maps byte 0x42 to U+0392 to show that the lines stay counted.
TEST_F(Charmap, MappingLines)
{
    // Cannot be mistaken for an expected value, the largest of which is 0x10FFFF. The row with
    // <UFFFFFFFF> expects no mapping, not this number.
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
        Converter cd = open(one_line_at(65, c.line) + "<U0392>\n");
        ASSERT_TRUE(cd.valid());
        EXPECT_NE(cd.table, nullptr);
        // Four bytes are exactly one UTF-32BE unit, so a failure here comes from the mapping and
        // not from lack of space.
        Converted a = through(cd, "A", 4);
        if (c.cp == NONE) {
            EXPECT_EQ(a.rc, FAIL);
            EXPECT_EQ(a.err, EILSEQ);
            EXPECT_EQ(a.consumed, 0u);
            EXPECT_EQ(a.out, "");
        } else {
            EXPECT_EQ(a.rc, 1u);
            EXPECT_EQ(a.out, be32(c.cp));
        }
        Converted b = through(cd, "B", 4);
        EXPECT_EQ(b.rc, 1u);
        EXPECT_EQ(b.out, be32(0x392));
        close_converter(cd);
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
    Converter cd = open(lines_of(lines));
    for (int byte = 0; byte < 256; byte++) {
        std::string in(1, static_cast<char>(byte));
        Converted c = through(cd, in, 4);
        ASSERT_EQ(c.out, be32(0x100 + static_cast<uint32_t>(byte))) << byte;
    }
    close_converter(cd);

    // A file of 10 lines maps at most bytes 0 to 9, with or without its
    // last newline.
    lines.resize(10);
    // The second text is the first without its last character, so the tenth line, for byte 9, is
    // ended by the end of the file and must still count.
    for (std::string content : {lines_of(lines), lines_of(lines).substr(0, lines_of(lines).size() - 1)}) {
        cd = open(content);
        for (int byte = 0; byte < 256; byte++) {
            std::string in(1, static_cast<char>(byte));
            Converted c = through(cd, in, 4);
            if (byte < 10) {
                ASSERT_EQ(c.out, be32(0x100 + static_cast<uint32_t>(byte))) << byte;
            } else {
                ASSERT_EQ(c.err, EILSEQ) << byte;
            }
        }
        close_converter(cd);
    }
}

TEST_F(Charmap, CarriageReturnLineEndsReadTheSame)
{
    std::vector<std::string> lines;
    // The first condition wins where two hold: 31 leaves 3 when divided by 7 and 1 when divided by
    // 5, so its line is a comment. The three forms put the carriage return after a comment, after
    // the closing sign and after a name.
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
    // The two files need different names. Opening the same name twice would make new charmaps and
    // take away the table that lf still uses.
    Converter lf = open(lines_of(lines), "LFMAP");
    Converter crlf = open(lines_of(lines, "\r\n"), "CRLFMAP");
    for (int byte = 0; byte < 256; byte++) {
        std::string in(1, static_cast<char>(byte));
        Converted a = through(lf, in, 4), b = through(crlf, in, 4);
        ASSERT_EQ(a.out, b.out) << byte;
        ASSERT_EQ(a.rc, b.rc) << byte;
        // Ties the failures to the comment lines, so that two files failing in the same way for
        // every byte would not pass.
        ASSERT_EQ(a.rc == FAIL, byte % 7 == 3) << byte;
    }
    close_converter(lf);
    close_converter(crlf);
}

TEST_F(Charmap, FileWithoutMappingsFailsEveryByte)
{
    // No bytes at all, lines without a mapping, and a full 256 lines of other text. A file that
    // can be read gives a valid converter in all three cases, and the bytes fail later, in
    // convert().
    for (std::string content : {std::string(""), std::string("# nothing\n\n \n"), lines_of(std::vector<std::string>(256, "x"))}) {
        Converter cd = open(content);
        ASSERT_TRUE(cd.valid());
        for (int byte = 0; byte < 256; byte++) {
            Converted c = through(cd, std::string(1, static_cast<char>(byte)), 4);
            ASSERT_EQ(c.rc, FAIL);
            ASSERT_EQ(c.err, EILSEQ);
            ASSERT_EQ(c.consumed, 0u);
        }
        close_converter(cd);
    }
}

TEST_F(Charmap, ConversionCounts)
{
    std::vector<std::string> lines(256);
    lines['A'] = "<U0391>";
    lines['B'] = "<U0392>";
    lines['C'] = "<U0393>";
    Converter cd = open(lines_of(lines));
    // On success rc is the number of bytes converted. On failure the bytes converted before it
    // stay consumed and their output stays written: "AB" with 6 bytes of space converts A, then
    // has 2 bytes left for B and gives E2BIG. Space is looked at before the mapping, so "A?" with
    // 4 bytes gives E2BIG, not EILSEQ.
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
    // One converter serves all the cases, so a failed conversion must leave nothing behind that
    // changes the next.
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        Converted r = through(cd, c.in, c.space);
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.consumed, c.consumed);
    }
    close_converter(cd);
}

TEST_F(Charmap, OtherTargets)
{
    std::vector<std::string> lines(256);
    lines['a'] = "<U00E9>";
    lines['b'] = "<U0391>";
    lines['c'] = "<U20AC>";
    Converter latin1 = open(lines_of(lines), "TESTMAP", "ISO-8859-1");
    EXPECT_EQ(through(latin1, "a", 4).out, "\xe9");
    EXPECT_EQ(through(latin1, "b", 4).err, EILSEQ);  // alpha has no Latin-1 byte
    close_converter(latin1);
    // The same file name again, so open() makes new charmaps; latin1 has to be closed by now.
    Converter utf8 = open(lines_of(lines), "TESTMAP", "UTF-8");
    EXPECT_EQ(through(utf8, "abc", 16).out, "\xc3\xa9\xce\x91\xe2\x82\xac");
    // U+20AC takes three bytes in UTF-8, and two are offered.
    EXPECT_EQ(through(utf8, "c", 2).err, E2BIG);
    close_converter(utf8);
}

TEST_F(Charmap, SearchPathOrder)
{
    std::string a = temp_dir(), b = temp_dir();
    write_file(b + "/ORDERMAP.charmap", one_line_at(65, "<U0042>"));
    // The first directory does not exist and a does not hold the file yet; neither may stop the
    // search from reaching b.
    use_search_path("/nonexistent-trovix-dir:" + a + ":" + b);
    Converter cd = maps->open("UTF-32BE", "ORDERMAP");
    EXPECT_EQ(through(cd, "A", 4).out, be32(0x42));
    close_converter(cd);
    write_file(a + "/ORDERMAP.charmap", one_line_at(65, "<U0061>"));
    // Without new charmaps the file already read from b would be used again, and the one now
    // standing earlier on the path would not be seen.
    fresh_charmaps();
    cd = maps->open("UTF-32BE", "ORDERMAP");
    EXPECT_EQ(through(cd, "A", 4).out, be32(0x61));
    close_converter(cd);
}

// A charmap file that is there but cannot be opened (here: no file
// descriptor is left) is reported in verbose mode only.
TEST_F(Charmap, FileThatCannotBeOpened)
{
    write_file(dir + "/BUSYMAP.charmap", one_line_at(65, "<U0041>"));
    for (bool verbose : {false, true}) {
        SCOPED_TRACE(verbose);
        fresh_charmaps(verbose);
        err.text.clear();
        rlimit saved;
        getrlimit(RLIMIT_NOFILE, &saved);
        // Only the soft limit is lowered. With the hard limit unchanged, the process may raise the
        // soft one back to what it was.
        rlimit low = saved;
        low.rlim_cur = 256;  // so that running out takes few descriptors
        setrlimit(RLIMIT_NOFILE, &low);
        std::vector<int> fds;
        // dup() takes the lowest free descriptor until none is left under the limit, so the open
        // below finds the file but gets no descriptor for it.
        for (int fd; (fd = dup(0)) >= 0;)
            fds.push_back(fd);
        Converter cd = maps->open("UTF-32BE", "BUSYMAP");
        // The descriptors and the limit belong to the whole process, so both are given back before
        // the checks, which may need to write or open something.
        for (int fd : fds)
            close(fd);
        setrlimit(RLIMIT_NOFILE, &saved);
        EXPECT_FALSE(cd.valid());
        EXPECT_EQ(err.text, verbose ? "failed to open charmap file " + dir + "/BUSYMAP.charmap\n" : "");
    }
}

TEST_F(Charmap, TableIsCountedAndClosingInvalidates)
{
    uint32_t before = alloc.count;
    Converter cd = open(one_line_at(65, "<U0041>"));
    EXPECT_GE(alloc.count - before, 256 * sizeof(CharmapEntry));
    ASSERT_TRUE(cd.valid());
    cd = close_converter(cd);
    EXPECT_FALSE(cd.valid());
    EXPECT_EQ(cd.table, nullptr);
    cd = close_converter(cd);  // closing an invalid handle releases nothing
    EXPECT_FALSE(cd.valid());
    EXPECT_FALSE(Converter{}.valid());
}

// Each Charmaps reads a file once and keeps its table to its end, counted
// again at every open as if it were read again; a new Charmaps, as a new
// conversion has, reads the file as it is now.
TEST_F(Charmap, TablesBelongToTheirCharmaps)
{
    Converter first = open(one_line_at(65, "<U0041>"));
    uint32_t before = alloc.count;
    Converter again = maps->open("UTF-32BE", "TESTMAP");
    uint32_t counted_again = alloc.count - before;
    // Written directly, not through open(), which would replace maps and hide what is tested: that
    // the table read before is still the one in use.
    write_file(dir + "/TESTMAP.charmap", one_line_at(65, "<U0042>"));
    before = alloc.count;
    Converter cached = maps->open("UTF-32BE", "TESTMAP");
    EXPECT_EQ(alloc.count - before, counted_again);
    EXPECT_GE(counted_again, 256 * sizeof(CharmapEntry));
    EXPECT_EQ(cached.table, first.table);
    EXPECT_EQ(again.table, first.table);
    EXPECT_EQ(through(cached, "A", 4).out, be32(0x41));

    Allocations other_alloc;
    Collected other_err;
    auto other = std::make_unique<Charmaps>(path, other_alloc, other_err.diag, false);
    Converter fresh = other->open("UTF-32BE", "TESTMAP");
    // A real reading by a new Charmaps counts the same as an open answered from the kept table.
    EXPECT_EQ(other_alloc.count, counted_again);
    EXPECT_EQ(through(fresh, "A", 4).out, be32(0x42));
    // Either goes without disturbing the other.
    other.reset();
    // The table behind fresh went with other, so fresh is not used from here on; cached still has
    // its own.
    EXPECT_EQ(through(cached, "A", 4).out, be32(0x41));
    EXPECT_EQ(err.text + other_err.text, "");
}

// ---- The U notation and UTF-8 ---------------------------------------------

TEST(Unicode, Utf8Bytes)
{
    struct {
        unsigned cp;
        // An optional, because code point 0 succeeds with one NUL byte, which must be told apart
        // from a failure without bytes.
        std::optional<std::string> bytes;  // nothing: cannot be encoded
    } cases[] = {
        {0, std::string(1, '\0')},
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
        {0x80000000, std::nullopt},
        {0xffffffff, std::nullopt},
    };
    // The rows stand at both sides of each change of length, up to the six-byte form. 0x2022
    // splits into 0010, 000000 and 100010, which gives E2 80 A2. Surrogates and values above
    // 0x10FFFF are encoded by the same rule; the refusal starts at 0x80000000.
    for (auto &c : cases) {
        SCOPED_TRACE(c.cp);
        std::string out;
        bool ok = unicode_to_utf8(c.cp, out);
        EXPECT_EQ(ok, c.bytes.has_value());
        if (ok && c.bytes) {
            EXPECT_EQ(out, *c.bytes);
        }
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
    // Reading stops at the first character that is no digit, and text without digits gives 0. A
    // number too large for 32 bits becomes 0xFFFFFFFF instead of losing its upper digits:
    // U100000000 would otherwise give 0.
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
        Allocations alloc;
        EXPECT_EQ(static_cast<unsigned>(get_unicode_int(f, alloc)), c.cp);
        std::string rest;
        // What can still be read shows where the reader stopped. A closing sign is taken from the
        // stream, but a line end is left for the caller: "2022\nX" leaves "\nX".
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
        std::optional<std::string> bytes;
    } cases[] = {
        {"2022>", "\xe2\x80\xa2"},
        {"e9", "\xc3\xa9"},
        {"0>", std::string(1, '\0')},
        {"80000000>", std::nullopt},
        {"FFFFFFFFF>", std::nullopt},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.in);
        std::string buf = c.in;
        FILE *f = fmemopen(buf.data(), buf.size(), "r");
        ASSERT_NE(f, nullptr);
        Allocations alloc;
        std::string out;
        // Reading and encoding in one call: the nine digits of "FFFFFFFFF" become 0xFFFFFFFF,
        // which has no UTF-8 form, so the call returns false.
        bool ok = get_unicode_utf8(f, alloc, out);
        EXPECT_EQ(ok, c.bytes.has_value());
        if (ok && c.bytes) {
            EXPECT_EQ(out, *c.bytes);
        }
        fclose(f);
    }
}

// A converter given back is kept: the next open of the same pair gets it
// again, reset, with no new descriptor; another pair gets one of its own.
TEST_F(Charmap, ReleasedConvertersAreReused)
{
    Converter a = maps->open("UTF-32BE", "CP1251");
    ASSERT_TRUE(a.is_iconv());
    // Descriptors are compared by value, so it is noted before the release and compared with what
    // the next open returns.
    iconv_t first = a.iconv_desc;
    maps->release(a);
    Converter b = maps->open("UTF-32BE", "CP1251");
    EXPECT_EQ(b.iconv_desc, first);
    EXPECT_EQ(through(b, "\xe0", 4).out, be32(0x430));
    Converter other = maps->open("UTF-32BE", "CP1252");
    EXPECT_NE(other.iconv_desc, first);
    // Two in use at once are two descriptors.
    Converter c = maps->open("UTF-32BE", "CP1251");
    // b has taken the released descriptor and is still in use, so c cannot be given the same one.
    EXPECT_NE(c.iconv_desc, b.iconv_desc);
    maps->release(b);
    maps->release(c);
    maps->release(other);
}
