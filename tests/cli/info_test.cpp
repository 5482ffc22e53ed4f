// The document information group: title, author and keywords through their
// tags, comments, counts, dates and the hyperlink base as comments; the
// texts decoded with the document's code page and translated through the
// personality.  Every case compares the program's whole output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "marker_case.h"
#include "run.h"
#include "trovix/trovix.h"

namespace {

const std::string search = std::string(TROVIX_TEST_DATA) + ":" + TROVIX_SOURCE_DIR + "/share";

std::string doc(const std::string &header, const std::string &body)
{
    return marker_head + header + marker_body + body + marker_tail;
}

std::string u(int cp) { return "[U+" + std::to_string(cp) + "]"; }

const std::string &alias_dir()
{
    static std::string dir;
    if (dir.empty()) {
        dir = temp_dir();
        write_file(dir + "/extra.conf",
                   "233\n\t{e-acute}\n60\n\t{lt}\n62\n\t{gt}\n38\n\t{amp}\n34\n\t{quot}\n");
    }
    return dir;
}

struct Case {
    const char *name;
    std::string rtf;
    std::string out;
    std::vector<std::string> args = {};
    std::string err = "";
};

void check(const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"-P", alias_dir() + ":" + search, "--marker"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = run_trovix(args, c.rtf);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, c.out);
    }
}

// A document whose information group holds `groups`, followed by text.
std::string info(const std::string &groups) { return "{\\rtf1{\\info" + groups + "}x}"; }

}  // namespace

TEST(Info, Dates)
{
    check({
        {"date and time", info(R"({\creatim\yr2004\mo3\dy5\hr14\min7})"),
         doc("[!creation date: 5 March 2004 14:07 !]", "(x)")},
        {"each date keyword has its label",
         info(R"({\revtim\yr1999\mo12\dy31\hr23\min59}{\printim\yr2000\mo1\dy1\hr1\min1})"
              R"({\buptim\yr2010\mo6\dy15\hr10\min5})"),
         doc("[!revision date: 31 December 1999 23:59 !][!last printed: 1 January 2000 01:01 !]"
             "[!last backup: 15 June 2010 10:05 !]",
             "(x)")},
        {"hour 0 or minute 0 writes no time",
         info(R"({\creatim\yr2004\mo3\dy5\hr0\min30}{\revtim\yr2004\mo3\dy5\hr9\min0})"),
         doc("[!creation date: 5 March 2004 !][!revision date: 5 March 2004 !]", "(x)")},
        {"year, month or day 0 or missing writes no date",
         info(R"({\creatim\yr0\mo3\dy5\hr14\min7}{\creatim\yr2004\mo0\dy5}{\creatim\yr2004\mo3\hr8\min9})"
              R"({\creatim\mo3\dy5})"),
         doc("[!creation date: 14:07 !][!creation date: !][!creation date: 08:09 !]"
             "[!creation date: !]",
             "(x)")},
        {"a bogus month writes the label only", info(R"({\creatim\yr2004\mo13\dy5\hr14\min7})"),
         doc("[!creation date: !]", "(x)"), {}, "Warning: bogus month\n"},
        {"keywords without digits and other words are passed over",
         info(R"({\creatim\yr\mo\yr2004 text\mo7\dy\dy9\sec5\hr7\min8})"),
         doc("[!creation date: 9 July 2004 07:08 !]", "(x)")},
        {"a group inside a date ends it without output",
         info(R"({\creatim\yr2004\mo3\dy5{\hr14}\min7})"), doc("[!creation date: !]", "(x)")},
        {"a date keyword alone", info(R"({\creatim})"), doc("[!creation date: !]", "(x)")},
    });
}

TEST(Info, Texts)
{
    check({
        {"keywords each with a comma", info(R"({\keywords alpha beta})"),
         doc("[document_keywords_begin]alpha, ,beta,[document_keywords_end]", "(x)")},
        {"title with escapes", info(R"({\title Caf\'e9 \'e0 la{\*\x y}\b carte})"),
         doc("[document_title_begin]Caf" + u(233) + " " + u(224) + " lacarte[document_title_end]",
             "(x)")},
        {"title in the document's code page",
         "{\\rtf1\\ansicpg1251{\\info{\\title \\'cf\\'f0\\'e8}}x}",
         doc("[document_title_begin]" + u(1055) + u(1088) + u(1080) + "[document_title_end]",
             "(x)")},
        {"author and comment decoded like the title",
         info(R"({\author Ren\'e9 Roe}{\comment see \'e9})"),
         doc("[document_author_begin]Ren" + u(233) + " Roe[document_author_end]"
             "[!comments: see " + u(233) + "!]",
             "(x)")},
        // The information group's texts belong to the header: they do not
        // start the body.
        {"escaped text in the header stays in the header", info(R"({\title \'c9t\'e9})"),
         doc("[document_title_begin]" + u(201) + "t" + u(233) + "[document_title_end]", "(x)")},
        {"other subgroups write nothing",
         info(R"({\subject S\'e9}{\operator O}{\version2}{\doccomm D})"), doc("", "(x)")},
        {"words between the subgroups are passed over", info(R"( stray\b{\title T})"),
         doc("[document_title_begin]T[document_title_end]", "(x)")},
        {"a group in place of a keyword ends the group",
         info(R"({\title T}{{\author A}}{\author B})"),
         doc("[document_title_begin]T[document_title_end]", "(x)")},
        {"an empty subgroup is passed over", info(R"({}{\title T})"),
         doc("[document_title_begin]T[document_title_end]", "(x)")},
    });
}

// Author, keywords, comment, title and hyperlink base are document text:
// every character goes through the personality's translation.
TEST(Info, TextsAreTranslated)
{
    const std::vector<std::string> extra = {"--extra"};
    check({
        {"author", info(R"({\author Ren\'e9 <x&y>})"),
         doc("[document_author_begin]Ren{e-acute} {lt}x{amp}y{gt}[document_author_end]", "(x)"),
         extra},
        {"keywords: the commas stay, an escape belongs to its word",
         info(R"({\keywords caf\'e9 <b>})"),
         doc("[document_keywords_begin]caf{e-acute}, ,{lt}b{gt},[document_keywords_end]", "(x)"),
         extra},
        {"keywords starting with an escape", info(R"({\keywords \'e9t\'e9 x})"),
         doc("[document_keywords_begin]{e-acute}t{e-acute}, ,x,[document_keywords_end]", "(x)"),
         extra},
        {"comment", info(R"({\comment "a" <b> & \'e9})"),
         doc("[!comments: {quot}a{quot} {lt}b{gt} {amp} {e-acute}!]", "(x)"), extra},
        {"title", info(R"({\title <T>})"),
         doc("[document_title_begin]{lt}T{gt}[document_title_end]", "(x)"), extra},
        {"hyperlink base", info(R"({\hlinkbase http://a/?x=1&y=<2>})"),
         doc("[!hyperlink base: http://a/?x=1{amp}y={lt}2{gt}!]", "(x)"), extra},
    });
}

TEST(Info, Counts)
{
    check({
        {"pages, words and chars",
         info(R"({\nofpages12}{\nofwords34}{\nofchars56}{\nofcharsws345})"),
         doc("[!total pages: 12!][!total words: 34!][!total chars: 56!]", "(x)")},
        {"a count without a number", info(R"({\nofpages}{\nofwords}{\nofchars})"),
         doc("[!total pages: !][!total words: !]", "(x)")},
    });
}

TEST(Info, HyperlinkBaseAndModes)
{
    check({
        {"hyperlink base", info(R"({\hlinkbase http://example.org/docs/})"),
         doc("[!hyperlink base: http://example.org/docs/!]", "(x)")},
        {"hyperlink base without text", info(R"({\hlinkbase})"),
         doc("[!hyperlink base: (none)!]", "(x)")},
        {"hyperlink base followed by a group", info(R"({\hlinkbase{x}})"),
         doc("[!hyperlink base: (none)!]", "(x)")},
        {"in inline mode only the hyperlink base is written",
         info(R"({\title T}{\author A}{\keywords K}{\comment C}{\nofpages3})"
              R"({\creatim\yr2004\mo3\dy5}{\hlinkbase http://b/})"),
         "[! Translation from RTF performed by Trovix, version " + std::string(trovix_version()) +
             " !][!hyperlink base: http://b/!](x)",
         {"--inline"}},
        // The remark is a comment: as text it would stand in the header.
        {"an information group with nothing after \\info", "{\\rtf1{\\info}x}",
         doc("[!AUTHOR'S COMMENT: \\info command is null!!]", "(x)")},
        {"the rest of the information group is skipped", "{\\rtf1{\\info{\\title T}}x}",
         doc("[document_title_begin]T[document_title_end]", "(x)")},
    });
}
