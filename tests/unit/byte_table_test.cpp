// Escaped bytes of one-byte code pages are decoded through a table of what
// each byte gives on its own, those of the multibyte ones through a table
// of what each byte and each pair gives; every other run goes through the
// document's converter.  Both ways must write the same: the same documents converted
// with the tables and with every run through the converter, under the
// personalities that write characters differently (html's references,
// latex's commands and line limit, text's UTF-8, the marker personality's
// notation and a NUL, which ends the piece of text it is in), for every
// byte of code
// pages of every kind: one-byte ones of iconv and of charmap files, bytes
// they reject, multibyte and composing ones, fonts switching code pages
// from group to group, runs longer than the converter's output buffer and
// NUL bytes inside runs.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "loaded.h"
#include "run.h"

using namespace trovix;

namespace {

struct Output {
    std::string out, err;
    // The encodings whose table was made, and whether it could be used.
    std::vector<std::pair<std::string, bool>> tables;
    // Of the multibyte code pages: the sequences found out, and how many of
    // them the converter treated in none of the usual ways.
    size_t sequences = 0, odd = 0;
};

Output convert(const Personality &p, const std::string &rtf, bool tables)
{
    Output o;
    Conversion c(p, Options{}, Diag{collect_to_string, &o.err});
    c.decode.use_byte_tables = tables;
    c.out.set_target(append_to_string, &o.out);
    static const std::string pictures = temp_dir();  // not the current directory
    c.picture_target.directory = pictures;
    Input in;
    in.data = reinterpret_cast<const unsigned char *>(rtf.data());
    in.size = rtf.size();
    Reader reader(in, c.tree, c.alloc);
    run_conversion(c, reader, false);
    for (auto &t : c.decode.byte_tables) {
        o.tables.emplace_back(t->encoding, t->usable);
        if (!t->pairs)
            continue;
        for (uint32_t v : t->pairs->single)
            o.sequences += v != PairTable::unknown, o.odd += v == PairTable::odd;
        for (uint32_t v : t->pairs->pair)
            o.sequences += v != PairTable::unknown, o.odd += v == PairTable::odd;
    }
    return o;
}

// Whether the code page's bytes may be decoded one at a time.
bool one_byte(const std::string &encoding)
{
    for (const char *e : {"CP932", "CP936", "CP949", "CP950", "CP1361", "CP1255", "CP1258"})
        if (encoding == e)
            return false;
    return true;
}

// Whether a document is in one of the multibyte code pages.
bool multibyte_document(const std::string &rtf)
{
    for (const char *cpg : {"932 ", "936 ", "949 ", "950 ", "1361 "})
        if (rtf.find(std::string("\\ansicpg") + cpg) != std::string::npos)
            return true;
    return false;
}

std::string hex(int byte)
{
    static const char digits[] = "0123456789abcdef";
    return std::string("\\'") + digits[byte >> 4] + digits[byte & 15];
}

// Every byte in one run, then every byte alone, then pairs of every lead
// byte with a few trail bytes (the multibyte code pages' characters).
std::string every_byte(const std::string &header)
{
    std::string rtf = "{\\rtf1" + header + " ";
    for (int b = 0; b < 256; b++)
        rtf += hex(b);
    rtf += "\\par\n";
    for (int b = 0; b < 256; b++)
        rtf += hex(b) + " ";
    rtf += "\\par\n";
    for (int lead = 0x80; lead < 0x100; lead++)
        for (int trail : {0x40, 0x5C, 0x7E, 0x80, 0xA1, 0xE9, 0xFE})
            rtf += hex(lead) + hex(trail) + (lead % 8 ? "" : " ");
    return rtf + "}";
}

std::vector<std::string> documents()
{
    std::vector<std::string> docs;
    for (const char *cpg : {"1252", "1250", "1251", "1253", "1254", "1255", "1256", "1257", "1258",
                            "874", "437", "850", "866", "932", "936", "949", "950", "1361",
                            "10001", "57002", "708", "720", "10005"})
        docs.push_back(every_byte(std::string("\\ansi\\ansicpg") + cpg));
    docs.push_back(every_byte("\\mac"));
    docs.push_back(every_byte("\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset2 Symbol;}}\\f0"));
    // Fonts of four code pages by turns, the same code page in groups one
    // after the other (a composing converter must not carry a letter over).
    std::mt19937 rng(16);
    std::string mixed = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset204 B;}"
                        "{\\f2\\fcharset128 C;}{\\f3\\fcharset177 D;}{\\f4\\fcharset2 Symbol;}}";
    for (int i = 0; i < 3000; i++) {
        mixed += "{\\f" + std::to_string(rng() % 5) + " ";
        for (int k = rng() % 6; k >= 0; k--)
            mixed += hex(0x80 + rng() % 128);
        mixed += rng() % 2 ? " w}" : "}";
    }
    docs.push_back(mixed + "}");
    // Runs of thousands of bytes, past what the converter writes at once,
    // with NUL bytes among them, and with bytes CP1252 leaves undefined.
    std::string long_runs = "{\\rtf1\\ansi ";
    for (int run = 0; run < 6; run++) {
        for (int i = 0; i < 9000; i++) {
            int r = static_cast<int>(rng() % 1024);
            if (run % 2)
                r %= 64;  // a run with undefined bytes in every few dozen
            long_runs += hex(r == 0 ? 0 : r == 1 ? 0x81 : r == 2 ? 0x8d : 0xa0 + rng() % 96);
        }
        long_runs += " \\par ";
    }
    docs.push_back(long_runs + "}");
    // Runs of the multibyte code pages longer than the gathering buffer, so
    // that a lead byte ends a flushed piece and waits for its second byte;
    // bytes of every kind among them, NUL included.
    for (const char *cpg : {"932", "936", "949", "950", "1361"}) {
        std::string rtf = std::string("{\\rtf1\\ansi\\ansicpg") + cpg + " ";
        for (int run = 0; run < 3; run++) {
            for (int i = 0; i < 12000; i++)
                rtf += hex(rng() % 8 ? 0x80 + rng() % 128 : rng() % 128);
            rtf += " \\par ";
        }
        docs.push_back(rtf + "}");
    }
    return docs;
}

}  // namespace

TEST(ByteTables, WriteWhatTheConverterWrites)
{
    std::vector<std::string> docs = documents();
    for (const char *name : {"html", "latex", "text", "marker"}) {
        const Personality &p = loaded_personality(name);
        for (size_t i = 0; i < docs.size(); i++) {
            SCOPED_TRACE(std::string(name) + " document " + std::to_string(i));
            Output with = convert(p, docs[i], true);
            Output without = convert(p, docs[i], false);
            EXPECT_GT(with.out.size(), 500u);
            EXPECT_EQ(with.out, without.out);
            EXPECT_EQ(with.err, without.err);
            // The tables were there, and used for the one-byte code pages.
            ASSERT_FALSE(with.tables.empty());
            for (auto &[encoding, usable] : with.tables)
                EXPECT_EQ(usable, one_byte(encoding)) << encoding;
            // The multibyte code pages went through their pair tables.
            // (A sequence the converter treats in another way sends its run
            // to the converter: glibc's CP949 takes A2 E8 and refuses it.)
            if (multibyte_document(docs[i])) {
                EXPECT_GT(with.sequences - with.odd, 256u);
            }
        }
    }
}
