// libFuzzer target: RTF documents built by a grammar from the fuzzer's
// bytes (grammar/generator.cpp), converted through the public API under
// every shipped personality (html text latex vt rtf md), each output held
// to the well-formedness of its format (grammar/checks.h) besides the
// sanitizers.  A violated check aborts, so libFuzzer saves the input.
//
// Input: the first six bytes choose the options of the six conversions
// (bits 0x1 --debug, 0x2 --simple, 0x4 --inline, 0x8 --noremap; --nopict is
// always on: the fuzzer writes no pictures), the rest are the grammar's
// choices.  An input that begins with "{\rtf" is a document taken as it
// is, converted with every combination of the options when it is at most
// 8 KB long and with none otherwise: a saved reproducer replays as itself.
//
// Environment:
//   TROVIX_GRAMMAR_SKIP=kind,...   checks not made (kinds such as
//                                  html-attribute, rtf-brace; "html-*" for
//                                  all of one personality, "*-growth" for
//                                  one check of all)
//   TROVIX_GRAMMAR_ONLY=kind,...   only these checks are made
//   TROVIX_GRAMMAR_FLAGS=noremap,inline,...   the options of every
//                                  conversion ("none" for none)
//   TROVIX_GRAMMAR_NEVER=noremap,...   options no conversion gets
//   TROVIX_GRAMMAR_KEEP_GOING=1    show findings and go on instead of
//                                  aborting: each message once (numbers
//                                  aside), at most 8 of a kind
//   TROVIX_GRAMMAR_FINDINGS=DIR    with KEEP_GOING, the document of each
//                                  finding shown is saved in DIR as
//                                  KIND-N.rtf (its options in the report)
//   TROVIX_GRAMMAR_SAVE=FILE       write each generated document to FILE
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "grammar/checks.h"
#include "grammar/generator.h"
#include "grammar/personality_file.h"
#include "trovix/trovix.h"

namespace {

using namespace grammar;

enum class Format { Html, Md, Rtf, Latex, Text, Vt };

struct Target {
    Target(const char *n, Format f) : name(n), format(f) {}
    const char *name;
    Format format;
    trovix_personality *personality = nullptr;
    HtmlRules html;
    RtfRules rtf;
    LatexRules latex;
    PlainRules plain;
};

Target targets[] = {{"html", Format::Html}, {"text", Format::Text}, {"latex", Format::Latex},
                    {"vt", Format::Vt},     {"rtf", Format::Rtf},   {"md", Format::Md}};
enum { HTML, TEXT, LATEX, VT, RTF, MD };  // their places in targets[]
constexpr size_t target_count = sizeof targets / sizeof targets[0];

constexpr size_t max_document = 48 * 1024;
constexpr size_t max_output = 64 * 1024 * 1024;
constexpr size_t replay_all_flags_below = 8 * 1024;

enum : unsigned { OPT_DEBUG = 1, OPT_SIMPLE = 2, OPT_INLINE = 4, OPT_NOREMAP = 8, OPT_ALL = 15 };

struct Settings {
    std::set<std::string> skip, only;
    int forced_flags = -1;
    unsigned never_flags = 0;
    bool keep_going = false;
    const char *save = nullptr;
    const char *findings = nullptr;
    std::set<std::string> reported;        // with keep_going: messages already shown
    std::map<std::string, int> per_kind;  // and how many of each kind
} settings;

// With keep_going, whether the finding is new enough to show.
bool first_of_its_sort(const Finding &f)
{
    std::string key = f.kind + ":";
    for (char c : f.what)
        if (c < '0' || c > '9')
            key += c;
    if (settings.per_kind[f.kind] >= 8 || !settings.reported.insert(key).second)
        return false;
    settings.per_kind[f.kind]++;
    return true;
}

std::set<std::string> split(const char *list)
{
    std::set<std::string> out;
    std::string item;
    for (const char *p = list;; p++) {
        if (*p == ',' || *p == ' ' || *p == 0) {
            if (!item.empty())
                out.insert(item);
            item.clear();
            if (*p == 0)
                break;
        } else {
            item += *p;
        }
    }
    return out;
}

// A pattern is a kind, "html-*" (all checks of a personality) or
// "*-growth" (a check of all personalities).
bool matches(const std::set<std::string> &patterns, const std::string &kind)
{
    size_t dash = kind.find('-');
    return patterns.count(kind) || patterns.count(kind.substr(0, dash) + "-*") ||
           patterns.count("*" + kind.substr(dash));
}

bool enabled(const std::string &kind)
{
    if (!settings.only.empty() && !matches(settings.only, kind))
        return false;
    return !matches(settings.skip, kind);
}

std::string option_names(unsigned bits)
{
    std::string s;
    if (bits & OPT_DEBUG) s += " --debug";
    if (bits & OPT_SIMPLE) s += " --simple";
    if (bits & OPT_INLINE) s += " --inline";
    if (bits & OPT_NOREMAP) s += " --noremap";
    return s.empty() ? " (no options)" : s;
}

int parse_flags(const char *text)
{
    int bits = 0;
    for (const std::string &f : split(text)) {
        if (f == "debug") bits |= OPT_DEBUG;
        else if (f == "simple") bits |= OPT_SIMPLE;
        else if (f == "inline") bits |= OPT_INLINE;
        else if (f == "noremap") bits |= OPT_NOREMAP;
        else if (f != "none") {
            fprintf(stderr, "fuzz_grammar: unknown option \"%s\" (debug, simple, inline, noremap, none)\n", f.c_str());
            abort();
        }
    }
    return bits;
}

// Bytes as a C string, cut to `limit` bytes.
std::string quoted(const std::string &s, size_t from, size_t limit)
{
    std::string q = "\"";
    for (size_t i = from; i < s.size() && i < from + limit; i++) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '\n') q += "\\n";
        else if (c == '"' || c == '\\') q += std::string("\\") + static_cast<char>(c);
        else if (c >= 0x20 && c < 0x7f) q += static_cast<char>(c);
        else {
            char buf[8];
            snprintf(buf, sizeof buf, "\\x%02x", c);
            q += buf;
        }
    }
    q += '"';
    if (from + limit < s.size())
        q += "...";
    return q;
}

struct Output {
    std::string text;
    bool overflow = false;
};

int collect(void *user, const char *data, size_t length)
{
    Output *o = static_cast<Output *>(user);
    if (o->text.size() + length > max_output) {
        o->overflow = true;
        return 1;
    }
    o->text.append(data, length);
    return 0;
}

void ignore_diagnostic(void *, trovix_diagnostic_kind, const char *, size_t) {}

int refuse_picture(void *, const char *, const void *, size_t)
{
    return 1;
}

int convert(const Target &t, const std::string &doc, unsigned bits, Output &out)
{
    unsigned flags = TROVIX_NOPICT;
    if (bits & OPT_DEBUG) flags |= TROVIX_DEBUG;
    if (bits & OPT_SIMPLE) flags |= TROVIX_SIMPLE;
    if (bits & OPT_INLINE) flags |= TROVIX_INLINE;
    if (bits & OPT_NOREMAP) flags |= TROVIX_NOREMAP;
    trovix_conversion *c = trovix_conversion_new(t.personality);
    if (c == nullptr)
        abort();
    trovix_conversion_set_flags(c, flags);
    trovix_conversion_set_output(c, collect, &out);
    trovix_conversion_set_diagnostics(c, ignore_diagnostic, nullptr);
    trovix_conversion_set_picture_callback(c, refuse_picture, nullptr);
    int status = trovix_convert(c, doc.data(), doc.size());
    trovix_conversion_free(c);
    return status;
}

std::vector<Finding> check(const Target &t, const std::string &doc, const Output &out, unsigned bits,
                           int status)
{
    Outcome how{status == TROVIX_OK && !out.overflow, !(bits & OPT_INLINE), (bits & OPT_NOREMAP) != 0};
    Report r(t.name);
    switch (t.format) {
    case Format::Html:
    case Format::Md:
        check_html(t.html, out.text, how, r);
        check_plain(t.plain, out.text, how, r);
        break;
    case Format::Rtf: check_rtf(t.rtf, out.text, how, r); break;
    case Format::Latex: check_latex(t.latex, out.text, how, r); break;
    case Format::Text:
    case Format::Vt: check_plain(t.plain, out.text, how, r); break;
    }
    // Output that grows far beyond its input: a dump or a copy repeated.  The
    // most a construct writes is some 30 times its size (a --debug notice
    // about an unknown two-letter word).
    if (out.overflow || (out.text.size() > (256u << 10) && out.text.size() / 100 > doc.size()))
        r.add("growth", out.text.size(),
              std::to_string(doc.size()) + " bytes of document wrote " +
                  (out.overflow ? "more than " + std::to_string(max_output) : std::to_string(out.text.size())) +
                  " bytes");
    return r.findings;
}

void report(const Target &t, const std::string &doc, const Output &out, unsigned bits, int status,
            const Finding &f)
{
    fprintf(stderr, "fuzz_grammar: %s: %s\n", f.kind.c_str(), f.what.c_str());
    fprintf(stderr, "  personality %s,%s, status %d, at output byte %zu of %zu\n", t.name,
            option_names(bits).c_str(), status, f.at, out.text.size());
    size_t from = f.at > 80 ? f.at - 80 : 0;
    fprintf(stderr, "  output there: %s\n", quoted(out.text, from, 200).c_str());
    fprintf(stderr, "  document (%zu bytes): %s\n", doc.size(), quoted(doc, 0, 4000).c_str());
}

void save_finding(const Finding &f, const std::string &doc)
{
    std::string path = std::string(settings.findings) + "/" + f.kind + "-" +
                       std::to_string(settings.per_kind[f.kind]) + ".rtf";
    if (FILE *file = fopen(path.c_str(), "wb")) {
        fwrite(doc.data(), 1, doc.size(), file);
        fclose(file);
        fprintf(stderr, "  saved as %s\n", path.c_str());
    }
}

// One conversion and its checks; a finding aborts (or, with keep_going, is
// shown if it is the first of its sort).
void convert_and_check(const Target &t, const std::string &doc, unsigned bits)
{
    if (settings.forced_flags >= 0)
        bits = static_cast<unsigned>(settings.forced_flags);
    bits &= ~settings.never_flags;
    Output out;
    int status = convert(t, doc, bits, out);
    for (const Finding &f : check(t, doc, out, bits, status)) {
        if (!enabled(f.kind))
            continue;
        if (settings.keep_going && !first_of_its_sort(f))
            continue;
        report(t, doc, out, bits, status, f);
        if (!settings.keep_going)
            abort();
        if (settings.findings)
            save_finding(f, doc);
    }
}

void load(Target &t)
{
    const char *dir = TROVIX_FUZZ_SHARE_DIR;
    t.personality = trovix_personality_new(dir);
    if (t.personality == nullptr ||
        trovix_personality_load(t.personality, t.name, nullptr, nullptr) != TROVIX_OK) {
        fprintf(stderr, "fuzz_grammar: cannot load %s from %s\n", t.name, dir);
        abort();
    }
    std::vector<Definition> defs = read_personality_file(std::string(dir) + "/" + t.name + ".conf");
    t.html = HtmlRules::learn(defs);
    t.html.check_nesting = t.format == Format::Html;
    t.rtf = RtfRules::learn(defs);
    t.latex = LatexRules::learn(defs);
    t.plain = PlainRules::learn(defs);
    t.plain.check_bidi = t.format == Format::Vt;
    // Carriage returns are white space in HTML, which html.conf keeps.
    if (t.format == Format::Html)
        t.plain.controls += '\r';
}

// The checks know each personality well enough: its own frame passes, and
// planted faults of every kind are found.  A change of a personality file
// that the learning misreads stops the fuzzer here, not after hours.
struct SelfTest {
    size_t target;
    bool complete, framed;
    const char *output;
    const char *kind;  // "" when the output is right
};

const SelfTest self_tests[] = {
    {HTML, true, false, "<span class=\"b\">x</span><br>\n", ""},
    {HTML, true, false, "<a class=\"link\" href=\"http://a/\" aria-label=\"link\"></a>", ""},
    {HTML, true, false, "<span style=\"font-family:Times New Roman\">x</span>", ""},
    {HTML, true, false, "<script>alert(1)</script>", "html-element"},
    {HTML, true, false, "<meta name=\"author\" content=\"x\" onmouseover autofocus\">", "html-event"},
    {HTML, true, false, "<meta name=\"author\" content=\"x\" autofocus\">", "html-attribute"},
    {HTML, true, false, "<a class=\"link\" class=\"x\" href=\"y\"></a>", "html-attribute"},
    {HTML, true, false, "<a class=\"link\" href=\" java\tscript:alert(1)\"></a>", "html-script-url"},
    {HTML, true, false, "<a class=\"link\" href=\"&#106;avascript:alert(1)\"></a>", "html-script-url"},
    {HTML, true, false, "<a class=\"link\" href=\"data:text/html,x\"></a>", "html-script-url"},
    {HTML, true, false, "<a class=\"link\" href=\"data:image/pNg,x\"></a>", ""},
    {HTML, true, false, "<a class=\"link\" href=\"data:Text/HTML,x\"></a>", "html-script-url"},
    {HTML, true, false, "<span style=\"font-family:a;background:url(x)\">x</span>", "html-css"},
    {HTML, true, false, "<span style=\"font-family:Arial (Arabic)\">x</span>", ""},
    {HTML, true, false, "<span style=\"background:red\">x</span>", "html-css"},
    {HTML, true, false, "<p style=\"text-align:center;margin-left:56.7pt;\">x</p>", ""},
    {HTML, true, false, "<p style=\"text-align:center;font-family:Arial;\">x</p>", "html-css"},
    {HTML, true, false, "<td colspan=\"2\" rowspan=\"3\">x</td>", ""},
    {HTML, true, false, "<span class=\"b\">x", "html-nesting"},
    {HTML, true, false, "<td><span class=\"b\">x</td>", "html-nesting"},
    {HTML, true, false, "<!-- x", "html-tag"},
    {HTML, true, false, "<span class=\"b>x</span>", "html-tag"},
    {HTML, true, false, "a\x1b[2mb", "html-control"},
    {MD, true, false, "<a href=\"javascript:alert(1)\">link</a>", "md-script-url"},
    {MD, true, false, "<img src=x onerror=alert(1)>", "md-element"},
    {MD, true, false, "[shown](</x>)", ""},
    {MD, true, false, "[shown] </x>", "md-element"},
    {RTF, true, true, "{\\rtf1 \\b x\\par}\n", ""},
    {RTF, true, true, "{\\rtf1 a}}", "rtf-brace"},
    {RTF, true, true, "{\\rtf1 a}b}", "rtf-brace"},
    {RTF, true, true, "{\\rtf1 {a}", "rtf-brace"},
    {RTF, false, true, "{\\rtf1 {a", ""},  // a fatal error ended it there
    {RTF, true, false, "\\abc x", "rtf-word"},
    {RTF, true, false, "\\'4g", "rtf-escape"},
    {RTF, true, false, "a\x01", "rtf-control"},
    {RTF, true, false, "\xc3\xa9", "rtf-8bit"},
    {LATEX, true, false, "\\trovixpar\n{\\bfseries{}x}", ""},
    {LATEX, true, false, "50% off", "latex-comment"},
    {LATEX, true, false, "a long line%\nbroken", ""},
    {LATEX, true, false, "\\input{/etc/passwd}", "latex-command"},
    {LATEX, true, false, "{\\bfseries{}x", "latex-brace"},
    {LATEX, true, false, "a_b", "latex-special"},
    {LATEX, true, false, "^^5cinput", "latex-special"},
    {LATEX, true, false, "\\trovixcomment{MM_ANISOTROPIC {\\input} x}\n", ""},
    {LATEX, true, false, "\\trovixcomment{50% off}\n", "latex-comment"},
    {LATEX, true, false, "\\trovixcomment{a}_", "latex-special"},
    {HTML, true, false, "a\r\nb", ""},
    {TEXT, true, false, "plain text\twith a tab\n", ""},
    {TEXT, true, false, "a\x1b[31mb", "text-control"},
    {TEXT, true, false, "a\xc2\x9b" "31mb", "text-control"},
    {TEXT, true, false, "a\xffz", "text-utf8"},
    {VT, true, false, "\x1b[1mbold\x1b[22m\n", ""},
    {VT, true, false, "\x1b]0;title\x07", "vt-escape"},
    {VT, true, false, "\x1b[31m", "vt-escape"},
    {VT, true, false, "a\xe2\x80\xae" "b", "vt-bidi"},
};

void self_test()
{
    bool failed = false;
    for (const SelfTest &st : self_tests) {
        const Target &t = targets[st.target];
        Output out;
        out.text = st.output;
        std::vector<Finding> found = check(t, "x", out, st.framed ? 0 : OPT_INLINE,
                                           st.complete ? TROVIX_OK : TROVIX_FATAL);
        bool expected_found = st.kind[0] == 0;
        for (const Finding &f : found) {
            if (f.kind == st.kind)
                expected_found = true;
            else if (st.kind[0] == 0)
                expected_found = false;
        }
        if (!expected_found) {
            fprintf(stderr, "fuzz_grammar: self-test: %s output %s: expected %s, found", t.name,
                    quoted(st.output, 0, 200).c_str(), st.kind[0] ? st.kind : "nothing");
            for (const Finding &f : found)
                fprintf(stderr, " %s (%s)", f.kind.c_str(), f.what.c_str());
            fprintf(stderr, "\n");
            failed = true;
        }
    }
    // A plain document converts cleanly under every personality and option.
    const std::string plain = "{\\rtf1\\ansi{\\fonttbl{\\f0\\froman Times;}}\\f0 Hello {\\b world}.\\par}";
    for (unsigned bits = 0; bits <= OPT_ALL; bits++)
        for (const Target &t : targets) {
            Output out;
            int status = convert(t, plain, bits, out);
            for (const Finding &f : check(t, plain, out, bits, status)) {
                fprintf(stderr, "fuzz_grammar: self-test: a plain document:\n");
                report(t, plain, out, bits, status, f);
                failed = true;
            }
        }
    if (failed)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    for (Target &t : targets)
        load(t);
    self_test();
    if (const char *s = getenv("TROVIX_GRAMMAR_SKIP"))
        settings.skip = split(s);
    if (const char *s = getenv("TROVIX_GRAMMAR_ONLY"))
        settings.only = split(s);
    if (const char *s = getenv("TROVIX_GRAMMAR_FLAGS"))
        settings.forced_flags = parse_flags(s);
    if (const char *s = getenv("TROVIX_GRAMMAR_NEVER"))
        settings.never_flags = static_cast<unsigned>(parse_flags(s));
    const char *keep = getenv("TROVIX_GRAMMAR_KEEP_GOING");
    settings.keep_going = keep && keep[0] == '1';
    settings.save = getenv("TROVIX_GRAMMAR_SAVE");
    settings.findings = getenv("TROVIX_GRAMMAR_FINDINGS");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size >= 5 && memcmp(data, "{\\rtf", 5) == 0) {
        std::string doc(reinterpret_cast<const char *>(data), size);
        unsigned last = settings.forced_flags < 0 && size <= replay_all_flags_below ? OPT_ALL : 0;
        for (unsigned bits = 0; bits <= last; bits++)
            if (!(bits & settings.never_flags))
                for (const Target &t : targets)
                    convert_and_check(t, doc, bits);
        return 0;
    }
    unsigned bits[target_count];
    Choices choices(data, size);
    for (unsigned &b : bits)
        b = choices.byte() & OPT_ALL;
    std::string doc = generate_document(choices, max_document);
    if (settings.save) {
        if (FILE *f = fopen(settings.save, "wb")) {
            fwrite(doc.data(), 1, doc.size(), f);
            fclose(f);
        }
    }
    for (size_t i = 0; i < target_count; i++)
        convert_and_check(targets[i], doc, bits[i]);
    return 0;
}
