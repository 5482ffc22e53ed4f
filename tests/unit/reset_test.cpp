// Conversions in one process are independent: a conversion converts exactly
// as the first one of a fresh process would, whatever conversions ran
// before it or run beside it, also when those ended in a fatal error.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "inprocess.h"
#include "run.h"

namespace {

// Touches every piece of conversion state: encodings and fonts, colours, an
// open table, an unclosed picture, EndNote citations, pending escaped bytes,
// attributes left open in unclosed groups, the line count.
const char *const leaving[] = {
    "{\\rtf1\\mac\\deff3{\\fonttbl{\\f3\\fcharset2 Symbol;}{\\f4\\cpg1251 Cyr;}}"
    "{\\colortbl;\\red1\\green2\\blue3;}\\f4\\cf1\\b\\i\\fs40 \\'cf\\'f0"
    "{\\field{\\*\\fldinst{EN.CITE}}}\\trowd\\pard\\intbl cell\\cell{\\pict\\pngblip\\picw1\\pich1 ab"
    "{\\info{\\hlinkbase http://x/}}\\'e9",
    "{\\rtf1\\ansicpg932\n\n\n{\\f2 {{{{\\'93",
    "{\\rtf1{\\field{\\*\\fldinst SYMBOL 183}}\\field\\field\\field{\\fldrslt x}\\u8364?\\tab\\tab",
};

const char probe[] =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
    "\\pard\\qc\\f0 Hello \\b\\cf1 world\\b0\\par"
    "{\\field{\\*\\fldinst{HYPERLINK \"http://example.org/\"}}{\\fldrslt link}}"
    "caf\\'e9 \\f3 x {\\pict\\picw1\\pich1 00}\\cf2 y\\par}";

const char fatal_message[] = "output personality lacks sufficient font size change capability";

// A personality without any font size tag: \fs stops the conversion.
const trovix_personality *without_sizes()
{
    static const std::string dir = [] {
        std::string d = temp_dir();
        write_file(d + "/nosizes.conf", "bold_begin\n\t<b>\nbold_end\n\t</b>\n");
        return d;
    }();
    return test_personality({"nosizes"}, dir);
}

// A document that leaves state behind, ended normally (under the marker
// personality) or by the fatal error.
struct Leaving {
    const trovix_personality *p;
    std::string rtf;
    bool fatal;
};

std::vector<Leaving> leaving_runs()
{
    std::vector<Leaving> runs;
    for (const char *doc : leaving)
        runs.push_back({test_personality(), doc, false});
    for (const char *doc : leaving)
        runs.push_back({without_sizes(), std::string(doc) + "\\fs24 x", true});
    return runs;
}

ApiResult convert_probe()
{
    return convert_api(test_personality(), probe, TROVIX_NOPICT);
}

void expect_same(const ApiResult &got, const ApiResult &want)
{
    EXPECT_EQ(got.out, want.out);
    EXPECT_EQ(got.err, want.err);
    EXPECT_EQ(got.status, want.status);
    EXPECT_EQ(got.message, want.message);
    EXPECT_EQ(got.texts, want.texts);
    EXPECT_EQ(got.bytes, want.bytes);
    EXPECT_EQ(got.line, want.line);
}

void expect_ending(const ApiResult &r, const Leaving &run)
{
    if (run.fatal) {
        EXPECT_EQ(r.status, TROVIX_FATAL);
        EXPECT_EQ(r.message, fatal_message);
    }
}

// A conversion made ahead of its run, so that several are alive at once.
class Pending {
public:
    Pending(const trovix_personality *p) : c_(trovix_conversion_new(p)), dir_(temp_dir())
    {
        trovix_conversion_set_flags(c_, TROVIX_NOPICT);
        trovix_conversion_set_output(c_, append, &r_.out);
        trovix_conversion_set_diagnostics(c_, collect, &r_.err);
        trovix_conversion_set_picture_directory(c_, dir_.c_str());
    }
    ~Pending() { trovix_conversion_free(c_); }
    Pending(const Pending &) = delete;
    Pending &operator=(const Pending &) = delete;

    const ApiResult &run(const std::string &rtf)
    {
        r_.status = trovix_convert(c_, rtf.data(), rtf.size());
        r_.message = trovix_conversion_message(c_);
        r_.texts = trovix_conversion_texts_stored(c_);
        r_.bytes = trovix_conversion_bytes_allocated(c_);
        r_.line = trovix_conversion_line(c_);
        return r_;
    }

private:
    static int append(void *user, const char *data, size_t n)
    {
        static_cast<std::string *>(user)->append(data, n);
        return 0;
    }
    static void collect(void *user, trovix_diagnostic_kind, const char *text, size_t n)
    {
        static_cast<std::string *>(user)->append(text, n);
    }
    trovix_conversion *c_;
    std::string dir_;
    ApiResult r_;
};

TEST(Independence, AConversionDoesNotSeeTheOneBefore)
{
    ApiResult fresh = convert_probe();
    ASSERT_EQ(fresh.status, TROVIX_OK) << fresh.err;
    for (const Leaving &run : leaving_runs()) {
        SCOPED_TRACE(run.rtf);
        expect_ending(convert_api(run.p, run.rtf, TROVIX_NOPICT), run);
        expect_same(convert_probe(), fresh);
    }
}

// Every conversion is made before any runs; leaving documents and probes
// then run in turn, and each gives what it gives alone.
TEST(Independence, ConversionsAliveAtOnceRunInTurn)
{
    ApiResult fresh = convert_probe();
    std::vector<Leaving> runs = leaving_runs();
    std::vector<ApiResult> alone;
    for (const Leaving &run : runs)
        alone.push_back(convert_api(run.p, run.rtf, TROVIX_NOPICT));

    for (bool probe_first : {false, true}) {
        SCOPED_TRACE(probe_first ? "probe first" : "leaving document first");
        std::vector<std::unique_ptr<Pending>> probes, others;
        for (const Leaving &run : runs) {
            probes.push_back(std::make_unique<Pending>(test_personality()));
            others.push_back(std::make_unique<Pending>(run.p));
        }
        for (size_t i = 0; i < runs.size(); i++) {
            SCOPED_TRACE(runs[i].rtf);
            if (probe_first)
                expect_same(probes[i]->run(probe), fresh);
            const ApiResult &r = others[i]->run(runs[i].rtf);
            expect_ending(r, runs[i]);
            expect_same(r, alone[i]);
            if (!probe_first)
                expect_same(probes[i]->run(probe), fresh);
        }
        // Nor does what freeing them releases show in the next conversion.
        others.clear();
        expect_same(Pending(test_personality()).run(probe), fresh);
    }
}

}  // namespace
