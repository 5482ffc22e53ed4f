// Footnotes and endnotes, annotations and hidden text.  The case tables
// convert with the marker personality plus paragraph tags and the note and
// hidden tags, each writing its name and arguments, in the forms Word,
// LibreOffice and pandoc write; the fixture table converts the documents of
// data/structure with the shipped personalities.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "marker_case.h"
#include "structure_fixture.h"

namespace {

using Case = MarkerCase;

const std::string para_conf = "para_begin\n\t[p]\npara_end\n\t[/p]\n";
const std::string notes_conf =
    para_conf +
    "note_reference\n\t[ref %1 %2]\nendnote_reference\n\t[eref %1 %2]\n"
    "notes_begin\n\t[notes]\nnotes_end\n\t[/notes]\nendnotes_begin\n\t[endnotes]\nendnotes_end\n\t[/endnotes]\n"
    "note_begin\n\t[note %1]\nnote_end\n\t[/note %2]\nendnote_begin\n\t[endnote %1]\nendnote_end\n\t[/endnote]\n"
    "note_mark\n\t[mark %2]\nendnote_mark\n\t[emark %2]\nnote_block_separator\n\t~\n"
    "annotation_begin\n\t[by %1]\nannotation_end\n\t[/by]\nhidden_begin\n\t[hidden]\nhidden_end\n\t[/hidden]\n";

Case with(const std::string &conf, std::string name, std::string rtf, std::string inner)
{
    return {.name = std::move(name), .rtf = std::move(rtf), .out = marker_doc(inner), .extra_conf = conf};
}
Case note(std::string name, std::string rtf, std::string inner)
{
    return with(notes_conf, std::move(name), std::move(rtf), std::move(inner));
}

class NoteCases : public testing::TestWithParam<Case> {};

TEST_P(NoteCases, WholeOutput)
{
    check_marker_case(GetParam());
}

const Case note_cases[] = {
    // Word: unstarred, \chftn in a superscript run before the note and
    // again in it; the space before the note's text goes.  The
    // superscript closes before the reference and the text goes on
    // without it.
    note("WordUnstarred",
         "{\\rtf1 here{\\super \\chftn {\\footnote \\pard\\plain {\\super \\chftn }{ This is a note.}}} after.\\par}",
         "[p](here)[superscript_begin][superscript_end][ref 1 1]( )(after.)[/p]"
         "[notes][note 1][p][mark 1](This)( )(is)( )(a)( )(note.)[/p][/note 1][/notes]"),
    // LibreOffice: starred, the tab after the mark goes; two paragraphs
    // with formatting, joined by the note's own separator; the formatting
    // around the note does not reach into it.
    note("LibreOfficeStarredTwoParagraphs",
         "{\\rtf1 \\pard{\\i note{{\\super \\loch \\chftn{\\*\\footnote \\chftn\\pard\\plain \\s24 {\\loch\n"
         "\\tab First with }{\\b bold}{ text.\\par \\pard\\plain Second.}}}} and after.}\\par}",
         "[p][italic_begin](note)[superscript_begin][superscript_end][italic_end][ref 1 1]"
         "[italic_begin]( )(and)( )(after.)[italic_end][/p]"
         "[notes][note 1][p][mark 1](First)( )(with)( )[bold_begin](bold)[bold_end]( )(text.)[/p]"
         "~[p](Second.)[/p][/note 1][/notes]"),
    // pandoc: \chftn in the running text, then the note with its mark in
    // a group; notes numbered in order.
    note("PandocMarkThenNote",
         "{\\rtf1 annotated.\\chftn{\\footnote \\pard\\plain \\s246 \\fs20 {\\up6\\chftn }\nSee A.} Then,\\chftn"
         "{\\footnote \\pard\\plain {\\up6\\chftn }\nSee B.} done.\\par}",
         "[p](annotated.)[ref 1 1]( )(Then,)[ref 2 2]( )(done.)[/p]"
         "[notes][note 1][p][mark 1][fontsize10_begin](See)( )(A.)[fontsize10_end][/p][/note 1]"
         "[note 2][p][mark 2](See)( )(B.)[/p][/note 2][/notes]"),
    // Endnotes (\ftnalt) count apart, in roman numbers, and follow the
    // footnotes whatever the order in the text.
    note("EndnotesAfterFootnotes",
         "{\\rtf1 end{\\super \\chftn{\\*\\footnote\\ftnalt \\chftn\\pard A.}} foot{\\super \\chftn"
         "{\\*\\footnote \\chftn\\pard B.}} end{\\*\\footnote\\ftnalt \\chftn\\pard C.}\\par}",
         "[p](end)[superscript_begin][superscript_end][eref 1 i]( )(foot)[superscript_begin]"
         "[superscript_end][ref 1 1]( )(end)[eref 2 ii][/p]"
         "[notes][note 1][p][mark 1](B.)[/p][/note 1][/notes]"
         "[endnotes][endnote 1][p][emark i](A.)[/p][/endnote][endnote 2][p][emark ii](C.)[/p][/endnote]"
         "[/endnotes]"),
    // LibreOffice 5.3: the writer's own mark, as text before the note and
    // at its start: the reference and the note's mark carry it, once each.
    note("WritersOwnMark",
         "{\\rtf1 {{\\super ${\\*\\footnote\\ftnalt $\\pard\\plain \\s61{\\loch\n\\tab Titolo 1}\n}}}Titolo\\par}",
         "[p][superscript_begin][superscript_end][eref 1 $](Titolo)[/p]"
         "[endnotes][endnote 1][p][emark $](Titolo)( )(1)[/p][/endnote][/endnotes]"),
    // LibreOffice 7.4: a mark that is no ASCII text is written as \uN
    // with its fallback, before the note and at its start; the reference
    // and the note's mark carry the character, the running text and the
    // note's text do not, and the tab after it goes.  Of a run of
    // characters only the mark's last ones go.
    note("WritersOwnMarkOfCharacters",
         "{\\rtf1 a{{\\super \\loch \\u8224\\'86{\\*\\footnote \\u8224\\'86\\pard\\plain {\\loch\n"
         "\\tab Dagger.}}}} b{\\super \\u1060\\'3f\\u9733\\'3f\\u8225\\'87{\\*\\footnote "
         "\\u9733\\'3f\\u8225\\'87\\pard Two.}}\\par}",
         "[p](a)[superscript_begin][superscript_end][ref 1 [U+8224]]( )(b)[superscript_begin][U+1060]"
         "[superscript_end][ref 2 [U+9733][U+8225]][/p]"
         "[notes][note 1][p][mark [U+8224]](Dagger.)[/p][/note [U+8224]][note 2][p][mark [U+9733][U+8225]](Two.)[/p]"
         "[/note [U+9733][U+8225]][/notes]"),
    // The same where every word is read apart (in a link's text), and
    // where the character before the note is another than the note's
    // mark: that one is text.
    note("CharacterMarkWordByWord",
         "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt a\\u8224\\'86{\\*\\footnote "
         "\\u8224\\'86\\pard n}}} \\u1060\\'3f{\\*\\footnote \\u8224\\'86\\pard m}\\par}",
         "[p](a)[ref 1 [U+8224]]( )[U+1060][ref 2 [U+8224]][/p]"
         "[notes][note 1][p][mark [U+8224]](n)[/p][/note [U+8224]][note 2][p][mark [U+8224]](m)[/p][/note [U+8224]][/notes]"),
    // A text mark goes only at the end of the run right before the note:
    // an earlier word that ends the same way keeps it.
    note("TextMarkOnlyAtTheEnd",
         "{\\rtf1 c1 d 1{\\*\\footnote 1\\pard m}\\par}",
         "[p](c1)( )(d)( )[ref 1 1][/p][notes][note 1][p][mark 1](m)[/p][/note 1][/notes]"),
    // A note of text alone is numbered; its text is no mark.  \chftn after
    // the note's start writes its mark.
    note("PlainTextNoteAndLaterChftn",
         "{\\rtf1 text.{\\footnote footnote} x{\\footnote \\chftn a \\chftn b}\\par}",
         "[p](text.)[ref 1 1]( )(x)[ref 2 2][/p]"
         "[notes][note 1][p][mark 1](footnote)[/p][/note 1][note 2][p][mark 2](a)( )2(b)[/p][/note 2][/notes]"),
    // A note with no text still has its mark; a note in a table cell
    // leaves its reference in the cell.
    note("EmptyNoteAndNoteInCell",
         "{\\rtf1 a{\\footnote }\\par\\trowd\\cellx1000\\pard\\intbl c{\\footnote n}\\cell\\row}",
         "[p](a)[ref 1 1][/p][table_begin][table_row_begin][table_cell_begin][p](c)[ref 2 2][/p]"
         "[table_cell_end][table_row_end][table_end]"
         "[notes][note 1][p][mark 1][/p][/note 1][note 2][p][mark 2](n)[/p][/note 2][/notes]"),
    // A note inside a note: its reference is in the outer note, and it
    // follows it.
    note("NoteInNote", "{\\rtf1 a{\\footnote b{\\footnote c}d}e\\par}",
         "[p](a)[ref 1 1](e)[/p][notes][note 1][p][mark 1](b)[ref 2 2](d)[/p][/note 1]"
         "[note 2][p][mark 2](c)[/p][/note 2][/notes]"),
    // Two \footnote words in one group (no writer's form, but a fuzzer's):
    // the second note is inside the first, and both end with the group, so
    // the rest of the document is written.
    note("TwoNotesOpenedInOneGroup", "{\\rtf1 a{\\footnote b{}\\footnote c}d\\par}",
         "[p](a)[ref 1 1](d)[/p][notes][note 1][p][mark 1](b)[ref 2 2][/p][/note 1]"
         "[note 2][p][mark 2](c)[/p][/note 2][/notes]"),
    // Without note tags the notes are written as they always were: the
    // unstarred one inline, the starred one skipped, \chftn unknown.
    with(para_conf, "NoNoteTagsAsBefore",
         "{\\rtf1 a\\chftn{\\footnote x}{\\*\\footnote y}b\\par}", "[p](a)(x)(b)[/p]"),
};
INSTANTIATE_TEST_SUITE_P(Notes, NoteCases, testing::ValuesIn(note_cases), marker_case_name);

const std::string omit_conf = para_conf + "hidden_text\n\tomit\n";
const std::string no_comments_conf = notes_conf + "comments\n\tnone\n";

const Case annotation_hidden_cases[] = {
    // The form of LibreOffice's fdo38244: the range and the ids are no text;
    // the annotation is a comment where it stands, with its author.
    note("AnnotationAsComment",
         "{\\rtf1 aaa {\\*\\atrfstart 0}bbb{\\*\\atrfend 0}{\\*\\atnid M}{\\*\\atnauthor Miklos}\\chatn"
         "{\\*\\annotation{\\*\\atnref 0}{\\*\\atndate 0}Content} ccc\\par}",
         "[p](aaa)( )(bbb)[![by Miklos]Content[/by]!]( )(ccc)[/p]"),
    {.name = "AnnotationWithoutComments",
     .rtf = "{\\rtf1 a{\\*\\atnauthor M}\\chatn{\\*\\annotation Content} b\\par}",
     .out = "[document_begin][header_begin][utf8_encoding][header_end][body_begin][p](a)( )(b)[/p]" +
            marker_tail,
     .extra_conf = no_comments_conf},
    // LibreOffice's form ({\v ...} on a run, a whole paragraph's run) and
    // \v0; hidden text is formatting like any other and nests with it.
    note("HiddenMarked",
         "{\\rtf1 Visible {\\loch\\v\\loch\nhidden }again\\v0  on\\par {\\v whole\\par}{\\b a {\\v b {\\i c}} d}\\par}",
         "[p](Visible)( )[hidden](hidden)( )[/hidden](again)( )(on)[/p]"
         "[p][hidden](whole)[/hidden][/p][p][bold_begin](a)( )[hidden](b)( )[italic_begin](c)[italic_end]"
         "[/hidden]( )(d)[bold_end][/p]"),
    // Left out: nothing of the text, its formatting included, but the
    // blocks stay whole, also where the hidden text runs past a \par.
    with(omit_conf, "HiddenOmitted",
         "{\\rtf1 Visible {\\v hidden {\\b words} }visible\\par {\\v whole\\par more}\\par last\\par}",
         "[p](Visible)( )(visible)[/p][p][/p][p][/p][p](last)[/p]"),
    // Word's form, without hidden tags: written as ever.
    with(para_conf, "HiddenWithoutTagsShown",
         "{\\rtf1 test: {\\rtlch\\fcs1 \\af4 \n\\ltrch\\fcs0 \\v\\insrsid2168431 secret}.\\par}",
         "[p](test:)( )(secret)(.)[/p]"),
};
INSTANTIATE_TEST_SUITE_P(AnnotationsHidden, NoteCases, testing::ValuesIn(annotation_hidden_cases),
                         marker_case_name);

// ---- the fixtures of data/structure through the shipped personalities ----

const StructureFixture fixtures[] = {
    {"footnote", "html",
     {"Body text with a footnote", "<sup><a href=\"#fn1\" id=\"fnref1\">1</a></sup>", " and text after it.",
      "Second body paragraph.", "<section class=\"footnotes\">", "<div class=\"note\" id=\"fn1\">",
      "<p", "<sup><a href=\"#fnref1\">1</a></sup> ", "First footnote paragraph with ", "bold",
      "</p>\n<p", "Second footnote paragraph, ", "italic", "</section>\n</body>"}},
    {"footnote", "md",
     {"Body text with a footnote", "[^1] and text after it.", "Second body paragraph.",
      "\n\n[^1]: First footnote paragraph with **bold** text.\n\n    Second footnote paragraph, *italic*.\n"}},
    {"footnote", "text",
     {"Body text with a footnote[1] and text after it.", "[1] First footnote paragraph with bold text.",
      "Second footnote paragraph, italic."}},
    {"footnote", "latex",
     {"Body text with a footnote", "}\\textsuperscript{1}{", " and text after it.", "\\rule",
      "\\textsuperscript{1} ",
      "First footnote paragraph", "\\trovixend"}},
    {"footnote", "rtf", {"footnote", "{\\super 1}", " and text after", "{\\super 1} ", "First footnote paragraph"}},
    {"endnote", "html",
     {"endnote", "<a href=\"#endnote1\" id=\"endnote-ref1\">i</a>", "footnote", "<a href=\"#fn1\" id=\"fnref1\">1</a>",
      "class=\"footnotes\"", "The footnote text.", "class=\"endnotes\"", "<a href=\"#endnote-ref1\">i</a>",
      "The endnote text."}},
    {"endnote", "vt", {"endnote[i] and a footnote[1].", "[1] The footnote text.", "[i] The endnote text."}},
    {"footnote-marks", "html",
     {"Numbered", "<sup><a href=\"#fn1\" id=\"fnref1\">1</a></sup>", ", daggered",
      "<sup><a href=\"#fn2\" id=\"fnref2\">&#8224;</a></sup>", "<a href=\"#fn3\" id=\"fnref3\">*</a>",
      "<a href=\"#fn4\" id=\"fnref4\">&#9733;&#8225;</a>", "<sup><a href=\"#fnref2\">&#8224;</a></sup> ",
      "The dagger note.", "<sup><a href=\"#fnref4\">&#9733;&#8225;</a></sup> ", "The note of two characters."},
     {"&#8224;</span>", "&#9733;&#8225;</span>", "&nbsp;"}},
    {"footnote-marks", "text",
     {"Numbered[1], daggered[\u2020], starred[*] and marked twice[\u2605\u2021].", "[\u2020] The dagger note.",
      "[*] The star note.", "[\u2605\u2021] The note of two characters."}},
    {"footnote-marks", "latex", {", daggered", "\\textsuperscript{\\textdagger{}}", "The dagger note."}},
    {"footnote-marks", "rtf", {"{\\super \\u8224\\'3f}{", "{\\super \\u8224\\'3f} {\\fs20 The dagger note."}},
    {"corpus-footnote-word", "text", {"Footnote appears here[1]", "\n[1] This is a footnote."},
     {"here This"}},
    {"corpus-footnote-pandoc", "md",
     {"annotated.[^1] It was", "noted,[^2] this", "[^1]: See Sahlins", "[^2]: A complete bibliography"}},
    {"corpus-endnote-lo53", "html",
     {"<sup><a href=\"#endnote1\" id=\"endnote-ref1\">$</a></sup>", "Titolo 1</span>", "standard",
      "<a href=\"#endnote-ref1\">$</a></sup> ", "Titolo 1"},
     {"$<sup>", "\t"}},
    {"corpus-annotation", "html", {"aaa bbb", "<!-- annotation (Miklos): Content -->", "ccc"}},
    {"corpus-annotation", "text", {"aaa bbb ccc"}, {"Content"}},
    {"hidden", "html", {"Visible <span hidden>hidden words </span>visible again.",
                        "<span hidden>This whole paragraph is hidden.</span>", "Last visible paragraph."}},
    {"hidden", "rtf", {"Visible {\\v hidden words }visible again.", "{\\v This whole paragraph"}},
    {"hidden", "md", {"Visible visible again.", "Last visible paragraph."}, {"hidden"}},
    {"corpus-hidden-word", "latex", {"This is hidden: ."}, {"secret"}},
    {"corpus-hidden-word", "text", {"This is hidden: ."}, {"secret"}},
};

// More notes than are held at once (16384): those before are put aside in
// a temporary file and read back after the body, footnotes and endnotes
// each in their order, as if all had been held; where no file can be
// made, all are held.
TEST(NoteCases, ManyNotesPutAside)
{
    const int n = 40000;
    std::string rtf = "{\\rtf1 e{\\*\\footnote\\ftnalt\\pard E1.}", body, notes;
    for (int i = 1; i <= n; i++) {
        std::string k = std::to_string(i);
        rtf += " x{\\footnote\\pard F" + k + ".}";
        body += "( )(x)[ref " + k + " " + k + "]";
        notes += "[note " + k + "][p][mark " + k + "](F" + k + ".)[/p][/note " + k + "]";
    }
    rtf += " e{\\*\\footnote\\ftnalt\\pard E2.}\\par}";
    Case c = note("ManyNotesPutAside", rtf,
                  "[p](e)[eref 1 i]" + body + "( )(e)[eref 2 ii][/p][notes]" + notes +
                      "[/notes][endnotes][endnote 1][p][emark i](E1.)[/p][/endnote]"
                      "[endnote 2][p][emark ii](E2.)[/p][/endnote][/endnotes]");
    check_marker_case(c);
    NoTemporaryFiles none;
    check_marker_case(c);
}

// Runs written whole (no word tags): the text mark goes also from a run
// that begins with a \\u character's fallback, and only at the run's end
// where raw high bytes make it go word by word.
TEST(NoteTextMark, WholeRuns)
{
    const struct {
        const char *rtf, *body;
    } cases[] = {
        {"{\\rtf1 x\\u8224 ab 1{\\*\\footnote 1\\pard n}\\par}", "x&#8224;b <sup>"},
        {"{\\rtf1 \xe9 c1 d 1{\\*\\footnote 1\\pard n}\\par}", "&#233; c1 d <sup>"},
    };
    for (const auto &k : cases) {
        RunResult r = run_trovix({"-P", TROVIX_SOURCE_DIR "/share/", "--html"}, k.rtf);
        EXPECT_EQ(r.status, 0) << k.rtf;
        EXPECT_NE(r.out.find(std::string("<p>") + k.body), std::string::npos) << k.rtf << "\n" << r.out;
    }
}

TEST(NoteFixtures, ShippedPersonalities)
{
    for (const StructureFixture &fx : fixtures)
        check_structure_fixture(fx);
}

}  // namespace
