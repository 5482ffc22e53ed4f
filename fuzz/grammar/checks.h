// The well-formedness checks of the converted documents.  What each
// personality may write is learnt from its own file (the elements and
// attributes of html.conf, the control words of rtf.conf and latex.conf,
// the escape sequences of vt.conf); the checks then hold every output to
// it: whatever a document contains, it must not become markup the
// personality does not write itself.
//
// A finding has a kind "<personality>-<check>", such as "html-attribute",
// by which it can be switched off (TROVIX_GRAMMAR_SKIP).
#ifndef TROVIX_FUZZ_GRAMMAR_CHECKS_H
#define TROVIX_FUZZ_GRAMMAR_CHECKS_H

#include <set>
#include <string>
#include <vector>

#include "personality_file.h"

namespace grammar {

struct Finding {
    std::string kind;
    size_t at;  // byte offset in the output
    std::string what;
};

class Report {
public:
    explicit Report(std::string personality) : personality_(std::move(personality)) {}
    void add(const char *check, size_t at, std::string what)
    {
        findings.push_back({personality_ + "-" + check, at, std::move(what)});
    }
    std::vector<Finding> findings;

private:
    std::string personality_;
};

// What a conversion did besides its output.
struct Outcome {
    bool complete;   // it ended with TROVIX_OK: everything it opened should be closed
    bool framed;     // the document frame was written (no --inline)
    bool raw_bytes;  // --noremap: bytes are written as they come, so the output's
                     // encoding is not checked (its markup and controls are)
};

// html and md.
struct HtmlRules {
    std::set<std::string> elements;
    std::set<std::string> closed_elements;  // those with an end tag; the others are void
    std::set<std::string> attributes;
    std::set<std::string> css_properties;  // of style="..." attributes
    // Those of paragraph properties, which a style may hold several of.
    std::set<std::string> block_css_properties;
    bool check_nesting = false;
    // Markdown: the personality writes link destinations in angle brackets
    // ("](<" before the target), which are no HTML.
    bool angle_destinations = false;
    static HtmlRules learn(const std::vector<Definition> &defs);
};
void check_html(const HtmlRules &rules, const std::string &out, const Outcome &how, Report &r);

struct RtfRules {
    std::set<std::string> words;  // control words without their parameters
    std::set<char> symbols;       // control symbols: the character after the backslash
    static RtfRules learn(const std::vector<Definition> &defs);
};
void check_rtf(const RtfRules &rules, const std::string &out, const Outcome &how, Report &r);

struct LatexRules {
    std::set<std::string> commands;  // control words and control symbols
    std::string raw_specials;        // of "#$&^_~", those the personality writes raw itself
    // The personality's comments are the argument of a command that drops
    // it ("\\trovixcomment"): in them only the groups and '%' matter.
    std::string comment_command;
    static LatexRules learn(const std::vector<Definition> &defs);
};
void check_latex(const LatexRules &rules, const std::string &out, const Outcome &how, Report &r);

// UTF-8 text: text, vt, and the text level of html and md.
struct PlainRules {
    std::set<std::string> escapes;  // the complete ESC sequences the personality writes
    std::string controls = "\n\t";  // the control characters allowed (HTML adds CR)
    bool check_bidi = false;        // bidirectional overrides and isolates must not pass raw
    static PlainRules learn(const std::vector<Definition> &defs);
};
void check_plain(const PlainRules &rules, const std::string &out, const Outcome &how, Report &r);

}  // namespace grammar

#endif
