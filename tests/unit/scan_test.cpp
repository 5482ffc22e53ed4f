// The reader's scans for the end of a text run, of a run of words and of
// a control word's name: the vector scan and the byte-by-byte one against
// the rule, for
// every byte at every place of buffers around the vector's 16 bytes, at
// every alignment.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "rtf/scan.h"

using namespace trovix;

namespace {

bool ends_run(unsigned char b)
{
    return b == '\\' || b == '{' || b == '}' || b == ' ' || b == '\t' || b == '\r' || b == '\n' ||
           b == 0;
}

bool ends_name(unsigned char b)
{
    return ends_run(b) || (b >= '0' && b <= '9') || b == '-' || b == ';';
}

using Scan = const unsigned char *(*)(const unsigned char *, const unsigned char *);

struct Way {
    const char *name;
    Scan run, text;
};

// The text scans; names are scanned byte by byte only.
std::vector<Way> ways()
{
    std::vector<Way> w = {{"bytewise", scan::run_end_bytewise, scan::text_end_bytewise},
                          {"chosen", scan::run_end, scan::text_end}};
#if TROVIX_SCAN_SSE2
    w.push_back({"sse2", scan::run_end_sse2, scan::text_end_sse2});
#endif
    return w;
}

// The end of a run of words: a byte that ends a run, but for a space with
// a byte after it that neither ends a run nor is a ';'.
size_t expected_text(const unsigned char *p, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (ends_run(p[i]) && !(p[i] == ' ' && i + 1 < n && !ends_run(p[i + 1]) && p[i + 1] != ';'))
            return i;
    return n;
}

// What the rule says: the offset of the first byte that ends, or n.
size_t expected(const unsigned char *p, size_t n, bool (*ends)(unsigned char))
{
    size_t i = 0;
    while (i < n && !ends(p[i]))
        i++;
    return i;
}

void check(const Way &w, const unsigned char *p, size_t n)
{
    ASSERT_EQ(static_cast<size_t>(w.run(p, p + n) - p), expected(p, n, ends_run)) << w.name;
    ASSERT_EQ(static_cast<size_t>(w.text(p, p + n) - p), expected_text(p, n)) << w.name;
    ASSERT_EQ(static_cast<size_t>(scan::name_end_bytewise(p, p + n) - p), expected(p, n, ends_name));
}

}  // namespace

TEST(Scan, EveryByteAtEveryPlace)
{
    std::vector<unsigned char> buf(64 + 16);
    for (const Way &w : ways()) {
        for (size_t align = 0; align < 16; align++) {
            for (size_t n = 0; n <= 40; n++) {
                unsigned char *p = buf.data() + align;
                for (size_t at = 0; at < n; at++) {
                    for (int b = 0; b < 256; b++) {
                        std::fill(p, p + n, 'a');
                        // A byte past the end that would end the run must not count.
                        p[n] = ' ';
                        p[at] = static_cast<unsigned char>(b);
                        check(w, p, n);
                    }
                }
                std::fill(p, p + n + 1, 'a');
                check(w, p, n);
            }
        }
    }
}

TEST(Scan, LeadingDigits)
{
    // Every byte at every place of eight, after digits and before them.
    unsigned char buf[8];
    for (int at = 0; at < 8; at++)
        for (int b = 0; b < 256; b++)
            for (int before : {'0', '9', '5'}) {
                std::fill(buf, buf + 8, static_cast<unsigned char>(before));
                buf[at] = static_cast<unsigned char>(b);
                bool digit = static_cast<unsigned>(b - '0') < 10;
                ASSERT_EQ(scan::leading_digits8(buf), digit ? 8 : at) << at << " " << b;
                // what comes after the first byte that is no digit does not count
                for (int k = at + 1; k < 8; k++)
                    buf[k] = 0xff;
                ASSERT_EQ(scan::leading_digits8(buf), digit ? at + 1 : at) << at << " " << b;
            }
}

TEST(Scan, MixedBytes)
{
    // Text of plain bytes with controls that do not end a run, high bytes
    // and, now and then, one that does.
    std::mt19937 rng(7);
    const std::string plain = "ab\x01\x0b\x1f\x7f\x80\xff" "AZaz!~_()";
    const std::string special = std::string("\\{} \t\r\n", 7) + std::string(1, '\0') + "09-;";
    for (int i = 0; i < 20000; i++) {
        std::vector<unsigned char> buf(1 + rng() % 100);
        for (unsigned char &c : buf)
            c = rng() % 30 ? plain[rng() % plain.size()] : special[rng() % special.size()];
        for (const Way &w : ways())
            check(w, buf.data(), buf.size());
    }
}
