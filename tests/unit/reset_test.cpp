// trovix_reset() between two runs in one process: a run converts exactly as
// it would in a fresh process, whatever the run before it left behind, also
// when that run ended in a fatal error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert.h"
#include "error.h"
#include "inprocess.h"
#include "malloc.h"
#include "output.h"
#include "run.h"
#include "user.h"
#include "util.h"

namespace {

struct FatalExit {
    int status;
};

void throw_on_exit(int status)
{
    throw FatalExit{status};
}

// Touches every piece of run state: encodings and fonts, colours, an open
// table, an unclosed picture, EndNote citations, pending escaped bytes,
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

struct Result {
    std::string out;
    uint32_t allocated;
    int lines;
};

Result convert_probe()
{
    reset_run();
    nopict_mode = 1;
    Result r;
    r.out = convert_inprocess(probe);
    r.allocated = total_malloced();
    r.lines = lineno;
    return r;
}

TEST(Reset, ARunDoesNotSeeTheRunBefore)
{
    Result fresh = convert_probe();
    for (const char *doc : leaving) {
        SCOPED_TRACE(doc);
        reset_run();
        nopict_mode = 1;
        convert_inprocess(doc);
        Result again = convert_probe();
        EXPECT_EQ(again.out, fresh.out);
        EXPECT_EQ(again.allocated, fresh.allocated);
        EXPECT_EQ(again.lines, fresh.lines);
    }
}

TEST(Reset, ARunDoesNotSeeARunThatEndedInAFatalError)
{
    Result fresh = convert_probe();

    // A personality without any font size tag: \fs stops the run.
    std::string dir = temp_dir();
    write_file(dir + "/nosizes.conf", "bold_begin\n\t<b>\nbold_end\n\t</b>\n");
    set_exit_hook(throw_on_exit);
    // Personalities are never freed; these stay reachable to the end.
    static auto &kept = *new std::vector<OutputPersonality *>;
    for (const char *doc : leaving) {
        SCOPED_TRACE(doc);
        reset_run();
        kept.push_back(op);
        op = user_init(nullptr, (dir + "/nosizes.conf").c_str());
        nopict_mode = 1;
        int status = -1;
        try {
            convert_inprocess(std::string(doc) + "\\fs24 x");
        } catch (const FatalExit &e) {
            status = e.status;
        }
        end_capture();
        EXPECT_EQ(status, 10);
        Result again = convert_probe();
        EXPECT_EQ(again.out, fresh.out);
        EXPECT_EQ(again.allocated, fresh.allocated);
    }
    set_exit_hook(nullptr);
}

}  // namespace
