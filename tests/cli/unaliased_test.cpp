// The personality switch "unaliased utf8": a character above 127 without an
// alias is written as its UTF-8 bytes.  text, vt and md rely on it instead
// of an alias per character, so each must write what it wrote with those
// aliases: the reference is the same personality under a layer of the
// aliases it used to have (every code point from U+00A0 to U+FFFF but the
// surrogates as its UTF-8, under both numbers from 32768 up) and with the
// switch turned off.  They are compared on every \uN an RTF writer can
// write and on every byte of single-byte, multibyte, composing and charmap
// code pages, as \'hh escapes and as plain text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inprocess.h"
#include "run.h"

namespace {

std::string utf8(unsigned cp)
{
    std::string s;
    if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
    } else {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    }
    s += static_cast<char>(0x80 | (cp & 0x3F));
    return s;
}

const std::string &layer_dir()
{
    static std::string dir;
    if (dir.empty()) {
        dir = temp_dir();
        std::string all;
        for (unsigned cp = 0xA0; cp < 0x10000; cp++) {
            if (cp >= 0xD800 && cp < 0xE000)
                continue;
            std::string def = "\t" + utf8(cp) + "\n";
            all += std::to_string(cp) + "\n" + def;
            if (cp >= 32768)
                all += std::to_string(static_cast<int>(cp) - 65536) + "\n" + def;
        }
        write_file(dir + "/utf8_aliases.conf", all);
        write_file(dir + "/switch_off.conf", "unaliased\n\tnone\n");
        write_file(dir + "/mini.conf", "fontsize_begin\nfontsize_end\nunaliased\n\tutf8\n");
        write_file(dir + "/notation.conf", "unisymbol_print\n\t&#%;\n");
        write_file(dir + "/alias_233.conf", "233\n\t[e-acute]\n");
    }
    return dir;
}

const trovix_personality *stack(const std::vector<std::string> &names)
{
    return test_personality(names, layer_dir() + ":" + test_search_path);
}

std::string hex_escape(int byte)
{
    static const char digits[] = "0123456789abcdef";
    return std::string("\\'") + digits[byte >> 4] + digits[byte & 15];
}

// Every \uN of the 16-bit range, a few beyond it, and the fallback after
// each, in lines of 64.
std::string every_unicode_escape()
{
    std::string rtf = "{\\rtf1\\ansi\\uc1 ";
    int n = 0;
    for (int v = -32768; v <= 65535; v++, n++) {
        rtf += "\\u" + std::to_string(v) + "?";
        if (n % 64 == 63)
            rtf += " \\par\n";
    }
    for (int v : {65536, 70000, 1114111, -32769, -40000, -65536})
        rtf += "\\u" + std::to_string(v) + "?";
    // Pairs of surrogate halves, as Word writes characters above U+FFFF.
    rtf += " \\u-10179?\\u-8694? \\u-10178\\'3f\\u-8903\\'3f}";
    return rtf;
}

// Every byte as an escape and as plain text in the code page of \ansicpg,
// and as lead bytes of pairs for the multibyte code pages.
std::string every_byte(const std::string &header)
{
    std::string rtf = "{\\rtf1" + header + " ";
    for (int b = 1; b < 256; b++)
        rtf += hex_escape(b);
    rtf += " \\par\n";
    for (int b = 0x21; b < 256; b++)
        if (b != '\\' && b != '{' && b != '}')
            rtf += static_cast<char>(b);
    rtf += " \\par\n";
    for (int lead = 0x81; lead < 0xFF; lead++)
        for (int trail : {0x40, 0x5C, 0x7E, 0x80, 0xA1, 0xFE})
            rtf += hex_escape(lead) + hex_escape(trail) + " ";
    return rtf + "}";
}

std::vector<std::string> byte_documents()
{
    std::vector<std::string> docs;
    for (const char *cpg : {"1252", "1250", "1251", "1253", "1254", "1255", "1256", "1257", "1258",
                            "874", "437", "850", "866", "932", "936", "949", "950", "10001",
                            "57002", "708", "720"})
        docs.push_back(every_byte(std::string("\\ansi\\ansicpg") + cpg));
    docs.push_back(every_byte("\\mac"));
    // The Symbol font: its letters are Greek letters, through the charmap.
    docs.push_back(every_byte("\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset2 Symbol;}}\\f0"));
    docs.push_back(every_byte("\\ansi{\\fonttbl{\\f0\\fnil\\fcharset0 Times;}{\\f1 Symbol;}}\\f1"));
    return docs;
}

}  // namespace

TEST(Unaliased, ShippedPersonalitiesWriteWhatTheirAliasesWrote)
{
    std::vector<std::string> docs = byte_documents();
    docs.push_back(every_unicode_escape());
    for (const char *name : {"text", "vt", "md"}) {
        const trovix_personality *now = stack({name});
        const trovix_personality *before = stack({"utf8_aliases", name, "switch_off"});
        for (size_t i = 0; i < docs.size(); i++) {
            for (unsigned flags : {0u, unsigned(TROVIX_NOREMAP)}) {
                SCOPED_TRACE(std::string(name) + " document " + std::to_string(i) + " flags " +
                             std::to_string(flags));
                ApiResult a = convert_api(now, docs[i], flags);
                ApiResult b = convert_api(before, docs[i], flags);
                ASSERT_EQ(a.status, 0) << a.message;
                EXPECT_GT(a.out.size(), 255u);
                EXPECT_EQ(a.out, b.out);
                EXPECT_EQ(a.err, b.err);
            }
        }
    }
}

TEST(Unaliased, WhichCharactersGoOutAsUtf8)
{
    struct Case {
        std::vector<std::string> layers;
        const char *head;  // control words of the header
        const char *rtf;
        const char *text;  // the output after the banner
    };
    const Case cases[] = {
        // Above 127 as UTF-8, from either sign of \uN; the fallback is skipped.
        {{"mini"}, "", "\\u233?\\u-24893?", "\xC3\xA9\xE9\xBB\x83"},
        // Printable ASCII is itself, its fallback skipped (a control
        // character is not: its fallback is written); a surrogate half
        // alone is U+FFFD; a number past 16 bits is the code point
        // (U+11170), one below -32768 is taken modulo 65536 (U+63C0).
        {{"mini"}, "", "\\u65?\\u7?\\u-10179?\\u70000?\\u-40000?",
         "A?\xEF\xBF\xBD\xF0\x91\x85\xB0\xE6\x8F\x80"},
        // Escaped bytes through their code page.
        {{"mini"}, "", "\\'e9\\'80", "\xC3\xA9\xE2\x82\xAC"},
        {{"mini"}, "\\ansicpg1251", "\\'e9", "\xD0\xB9"},
        // An alias wins over the switch, and the switch over the notation.
        {{"mini", "alias_233"}, "", "\\u233?\\'e9", "[e-acute][e-acute]"},
        {{"mini", "notation"}, "", "\\u8364?\\'80\\u-10179?", "\xE2\x82\xAC\xE2\x82\xAC\xEF\xBF\xBD"},
        // Switched off, a character goes out as it did without the switch.
        {{"mini", "switch_off"}, "", "\\u233?\\'e9", "?\xE9"},
        // Printable ASCII needs no switch: it is itself in any personality
        // (the rtf personality writes "\u48\'3f" for a "0" the document
        // named by its code point).
        {{"mini", "switch_off"}, "", "\\u48\\'3f\\u60?", "0<"},
        {{"mini", "switch_off", "notation"}, "", "\\u233?\\'e9", "&#233;&#233;"},
    };
    for (const Case &c : cases) {
        std::string rtf = std::string("{\\rtf1\\ansi") + c.head + " x" + c.rtf + "}";
        SCOPED_TRACE(rtf);
        ApiResult r = convert_api(stack(c.layers), rtf);
        ASSERT_EQ(r.status, 0) << r.message;
        size_t at = r.out.rfind(" x");
        ASSERT_NE(at, std::string::npos) << r.out;
        EXPECT_EQ(r.out.substr(at + 2), c.text);
    }
}
