// Hyperlinks with their text and bookmarks, under a personality with link
// tags.  The case tables convert the instruction forms writers use (taken
// from the corpus: Outlook and pandoc, LibreOffice, Word, Word's contents
// fields, pandoc's bookmarks) with the marker personality plus link tags
// that show their argument; the fixture table converts the link documents
// of data/structure with the shipped personalities.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "marker_case.h"
#include "structure_fixture.h"

namespace {

using Case = MarkerCase;

const std::string link_conf =
    "link_begin\n\t[a %1]\nlink_end\n\t[/a %1]\nlink_same_end\n\t[/a=]\nbookmark\n\t[#%1]\n";

Case link(std::string name, std::string rtf, std::string inner, std::string err = "")
{
    return {.name = std::move(name), .rtf = "{\\rtf1" + rtf + "}", .out = marker_doc(inner),
            .err = std::move(err), .extra_conf = link_conf};
}

class Links : public testing::TestWithParam<Case> {};

TEST_P(Links, WholeOutput)
{
    check_marker_case(GetParam());
}

const Case form_cases[] = {
    // Outlook mail bodies and pandoc: the instruction in a group of its own.
    link("OwnGroup", "{\\field{\\*\\fldinst{HYPERLINK \"http://pandoc.org\"}}{\\fldrslt{pandoc}}}",
         "[a http://pandoc.org](pandoc)[/a http://pandoc.org]"),
    // LibreOffice: bare in \fldinst with a trailing space; the result's runs
    // keep their formatting, an empty group ends it.
    link("LibreOfficeBareFormatted",
         " See {\\field{\\*\\fldinst HYPERLINK \"https://example.org/page?a=1&b=2\" }{\\fldrslt "
         "{\\loch\\ul the }{\\loch\\b bold}{}}} here.",
         "(See)( )[a https://example.org/page?a=1&b=2][underline_begin](the)( )[underline_end]"
         "[bold_begin](bold)[bold_end][/a https://example.org/page?a=1&b=2]( )(here.)"),
    // Word: in a \rtlch run group after formatting words, spaces before
    // HYPERLINK, a \*\datafield group after the instruction.
    link("WordRunGroupWithDatafield",
         "{\\field{\\*\\fldinst {\\rtlch\\fcs1 \\af31507 \\ltrch\\fcs0 \\insrsid4535536  HYPERLINK "
         "\"http://tika.apache.org\" }{\\rtlch\\fcs1 \\af31507 \\ltrch\\fcs0 {\\*\\datafield "
         "00d0c9ea79f9bace}}}{\\fldrslt {\\ul This is a hyperlink}}}",
         "[a http://tika.apache.org][underline_begin](This)( )(is)( )(a)( )(hyperlink)[underline_end]"
         "[/a http://tika.apache.org]"),
    // Word's contents: \l split by a line end after its backslash; the
    // bookmark it names.
    link("WordContentsAnchorSplit",
         "{\\field{\\*\\fldinst {\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid7957398  HYPERLINK \\\\\r\n"
         "l \"_Toc363816075\" }}{\\fldrslt {Chapter 1}}}\\par {\\*\\bkmkstart _Toc363816075}Chapter",
         "[a #_Toc363816075](Chapter)( )(1)[/a #_Toc363816075][line_break][#_Toc363816075](Chapter)"),
    // pandoc: spaces inside the group and before the switch; the bookmark
    // over a range.
    link("PandocBookmark",
         "{\\*\\bkmkstart bookmark_1}Bookmark_1{\\*\\bkmkend bookmark_1} "
         "{\\field{\\*\\fldinst { HYPERLINK  \\\\l \"bookmark_1\" }}{\\fldrslt{click me}}}",
         "[#bookmark_1](Bookmark_1)( )[a #bookmark_1](click)( )(me)[/a #bookmark_1]"),
    // An older LibreOffice: a URL and an anchor.
    link("UrlAndAnchor",
         "{\\field{\\*\\fldinst HYPERLINK \"http://de.wikipedia.org/wiki/Hohenpolding\" \\\\l "
         "\"eschichte\" }{\\fldrslt Geschichte}}",
         "[a http://de.wikipedia.org/wiki/Hohenpolding#eschichte](Geschichte)"
         "[/a http://de.wikipedia.org/wiki/Hohenpolding#eschichte]"),
    // Unquoted; \o tooltip and \t frame take an argument, \m and \n none,
    // before or after the target; the keyword in any case.
    link("SwitchesAndUnquoted",
         "{\\field{\\*\\fldinst HYPERLINK http://x.org/a \\\\o \"tip here\" \\\\t \"_blank\" \\\\m \\\\n}"
         "{\\fldrslt x}}{\\field{\\*\\fldinst hyperlink \\\\o \"tip\" \"http://x.org/b\" }{\\fldrslt y}}",
         "[a http://x.org/a](x)[/a http://x.org/a][a http://x.org/b](y)[/a http://x.org/b]"),
    // A text that is its target (or its mail address) ends with link_same_end.
    link("TextIsTarget",
         "{\\field{\\*\\fldinst HYPERLINK \"http://x.org/c\"}{\\fldrslt {\\ul http://x.org/c}}}"
         "{\\field{\\*\\fldinst HYPERLINK \"mailto:a@b.org\"}{\\fldrslt a@b.org}}",
         "[a http://x.org/c][underline_begin](http://x.org/c)[underline_end][/a=]"
         "[a mailto:a@b.org](a@b.org)[/a=]"),
    // A link in a link's result would nest: its text is the outer link's.
    link("NoLinkInLink",
         "{\\field{\\*\\fldinst HYPERLINK \"http://a.org\"}{\\fldrslt outer "
         "{\\field{\\*\\fldinst HYPERLINK \"http://b.org\"}{\\fldrslt inner}}}}",
         "[a http://a.org](outer)( )(inner)[/a http://a.org]"),
    // Beyond ASCII: a URL's UTF-8 percent-encoded (\'hh from 0xA0 as
    // Latin-1, \uN without its fallback); an anchor, like a bookmark's
    // name, without those characters.
    link("NonAsciiTarget",
         "{\\field{\\*\\fldinst HYPERLINK \"http://x.org/\\u233?t\\'e9\" \\\\l \"\\'e9a\"}{\\fldrslt t}}",
         "[a http://x.org/%C3%A9t%C3%A9#a](t)[/a http://x.org/%C3%A9t%C3%A9#a]"),
    // No target, another instruction: the result alone.
    link("NoTargetOtherField",
         "{\\field{\\*\\fldinst HYPERLINK \"\"}{\\fldrslt empty}}{\\field{\\*\\fldinst PAGEREF x}"
         "{\\fldrslt 3}}",
         "(empty)(3)"),
};
INSTANTIATE_TEST_SUITE_P(Forms, Links, testing::ValuesIn(form_cases), marker_case_name);

// Code-running schemes are no links, also behind spaces, a tab or a
// control word inside the scheme; raster data images are.
const Case scheme_cases[] = {
    link("RefusedSchemesArePlainText",
         "{\\field{\\*\\fldinst HYPERLINK \"javascript:alert(1)\"}{\\fldrslt js}}"
         "{\\field{\\*\\fldinst HYPERLINK \" java\\tab script:x\"}{\\fldrslt tab}}"
         "{\\field{\\*\\fldinst HYPERLINK \"JAVA\tSCRIPT:x\"}{\\fldrslt tab2}}"
         "{\\field{\\*\\fldinst HYPERLINK \"vbscript:x\"}{\\fldrslt vb}}"
         "{\\field{\\*\\fldinst HYPERLINK \"file:///etc/passwd\"}{\\fldrslt f}}"
         "{\\field{\\*\\fldinst HYPERLINK \"data:text/html,x\"}{\\fldrslt d}}"
         "{\\field{\\*\\fldinst HYPERLINK \"data:image/svg+xml,x\"}{\\fldrslt s}}"
         "{\\field{\\*\\fldinst HYPERLINK \"\\'a0javascript:x\"}{\\fldrslt nb}}"
         "{\\field{\\*\\fldinst HYPERLINK \"java\\u173?script:x\"}{\\fldrslt shy}}",
         "(js)(tab)(tab2)(vb)(f)(d)(s)(nb)(shy)"),
    link("RasterDataImageIsLink",
         "{\\field{\\*\\fldinst HYPERLINK \"data:image/png;base64,AA\"}{\\fldrslt p}}",
         "[a data:image/png;base64,AA](p)[/a data:image/png;base64,AA]"),
};
INSTANTIATE_TEST_SUITE_P(Schemes, Links, testing::ValuesIn(scheme_cases), marker_case_name);

// Under the block layer a link is closed at a paragraph's end and opened
// again in the next one, like formatting.
TEST(LinksInBlocks, ReopenAfterParagraphEnd)
{
    Case c = link("x", "{\\field{\\*\\fldinst HYPERLINK \"http://a.org\"}{\\fldrslt one\\par two}}",
                  "[p][a http://a.org](one)[/a http://a.org][/p][p][a http://a.org](two)"
                  "[/a http://a.org][/p]");
    c.extra_conf += "para_begin\n\t[p]\npara_end\n\t[/p]\n";
    check_marker_case(c);
}

// Without link tags the old form stays: the target between the hyperlink
// tags, and no link for the other forms.
TEST(LinksWithoutTags, OldOutput)
{
    Case c = link("x",
                  "{\\field{\\*\\fldinst{HYPERLINK \"http://a.org\"}}{\\fldrslt one}}"
                  "{\\field{\\*\\fldinst HYPERLINK \"http://b.org\" }{\\fldrslt two}}"
                  "{\\*\\bkmkstart name}",
                  "[hyperlink_begin]\"http://a.org\"[hyperlink_end](two)");
    c.extra_conf.clear();
    check_marker_case(c);
}

// ---- the link documents of data/structure through the shipped personalities ----

const StructureFixture fixtures[] = {
    {"link-formatted", "html",
     {"See <a href=\"https://example.org/page?a&#61;1&amp;b&#61;2\">", "the ", "<span class=\"b\">bold",
      "italic", " link", "</a> here.", "Mail: <a href=\"mailto:someone@example.org\">",
      "someone@example.org", "</a>."}},
    {"link-formatted", "md",
     {"See [<u>the </u><u>**bold**</u>", "*italic*", "](<https://example.org/page?a=1&amp;b=2>) here.",
      "Mail: [<u>someone@example.org</u>](<mailto:someone@example.org>)."}},
    {"link-formatted", "text",
     {"See the bold and italic link <https://example.org/page?a=1&b=2> here.",
      "Mail: someone@example.org."}},
    {"link-formatted", "latex", {"See \\href{https://example.org/page?a=1\\&b=2}{", "bold", "italic",
                                 " link", "}} here.", "\\href{mailto:someone@example.org}{"}},
    {"link-formatted", "rtf",
     {"See {\\field{\\*\\fldinst{HYPERLINK \"https://example.org/page?a=1&b=2\"}}{\\fldrslt{", "{\\b bold}",
      " link}}}} here."}},
    {"link-formatted", "vt", {"\x1b[4m", "bold", " link", "\x1b[24m <https://example.org/page?a=1&b=2> here."}},
    {"link-bookmark", "html",
     {"<a href=\"#target\">", "the target paragraph", "</a>", "<a id=\"target\"></a>", "Target paragraph",
      "<a id=\"point\"></a>", "<a href=\"#point\">", "point", "</a>"}},
    {"link-bookmark", "latex", {"\\href{\\#target}{", "\\hypertarget{target}{}", "\\hypertarget{point}{}",
                                "\\href{\\#point}{"}},
    {"corpus-link-word", "html", {"<a href=\"http://tika.apache.org\">", "This is a hyperlink", "</a>"}},
    {"corpus-link-word-toc", "html", {"<a href=\"#_Toc363816075\">", "Chapter 1", "</a>"}},
    {"corpus-link-outlook", "text",
     {"frequently asked questions <http://r.office.microsoft.com/r/rlidwelcomeFAQ?clid=1033>"}},
    {"corpus-link-lo", "html",
     {"Verbergen", "<a href=\"http://de.wikipedia.org/wiki/Hohenpolding#eschichte\">", "Geschichte",
      "</a>", "#eblinks\">", "Weblinks", "</a>"}},
    {"corpus-link-bookmark-pandoc", "md", {"<a id=\"bookmark&#95;1\"></a>", "Bookmark&#95;1", "[click me](<&#35;bookmark&#95;1>)"}},
};

TEST(LinkFixtures, ShippedPersonalities)
{
    for (const StructureFixture &fx : fixtures)
        check_structure_fixture(fx);
}

// Targets and bookmark names are document text: in an attribute their
// quotation marks and angle brackets are character references, and no
// refused scheme becomes a link in any shipped format.
TEST(LinkFixtures, TargetsEscapedAndSchemesRefused)
{
    std::string rtf =
        "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://x.org/?q=<b>&c='d'\"}{\\fldrslt t}}"
        "{\\*\\bkmkstart a\"b<c>}{\\field{\\*\\fldinst HYPERLINK \"javascript:alert(1)\"}{\\fldrslt js}}"
        "{\\field{\\*\\fldinst HYPERLINK \" file:x\"}{\\fldrslt f}}}";
    RunResult html = run_trovix({"-P", TROVIX_SOURCE_DIR "/share/", "--html"}, rtf);
    EXPECT_NE(html.out.find("<a href=\"http://x.org/?q&#61;&lt;b&gt;&amp;c&#61;&#39;d&#39;\">t</a>"),
              std::string::npos)
        << html.out;
    EXPECT_NE(html.out.find("<a id=\"a&quot;b&lt;c&gt;\"></a>"), std::string::npos) << html.out;
    for (const char *p : {"--html", "--md", "--rtf", "--text", "--latex", "--vt"}) {
        RunResult r = run_trovix({"-P", TROVIX_SOURCE_DIR "/share/", p}, rtf);
        EXPECT_EQ(r.out.find("javascript"), std::string::npos) << p << "\n" << r.out;
        EXPECT_EQ(r.out.find("file:"), std::string::npos) << p << "\n" << r.out;
        EXPECT_NE(r.out.find("js"), std::string::npos) << p;
    }
}

// LaTeX: \href and \hypertarget take the target and the name as they are,
// so the hyphen and tilde (which the text aliases write as -{} and
// \textasciitilde{}) are percent-encoded; \# \% \& \_ are read as the
// characters.
TEST(LinkFixtures, LatexTargetsForHyperref)
{
    std::string rtf = "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://my-site.org/~u/a_b%20c#x\"}"
                      "{\\fldrslt t}}{\\*\\bkmkstart my-mark}}";
    RunResult r = run_trovix({"-P", TROVIX_SOURCE_DIR "/share/", "--latex"}, rtf);
    EXPECT_NE(r.out.find("\\href{http://my\\%2Dsite.org/\\%7Eu/a\\_b\\%20c\\#x}{t}"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\\hypertarget{my\\%2Dmark}{}"), std::string::npos) << r.out;
}

}  // namespace
