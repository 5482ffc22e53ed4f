// rtf: one balanced document group, and no control word or symbol that the
// personality does not write itself (document text that became markup).
#include <cctype>

#include "checks.h"

namespace grammar {

namespace {

bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The RTF control words and symbols of `text`, in order, each with its
// offset: a word is "\name" (its parameter left out), a symbol "\c".
template <typename Visit>
void control_words(const std::string &text, Visit visit)
{
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != '\\')
            continue;
        size_t at = i++;
        if (i >= text.size()) {
            visit(at, std::string("\\"));
            break;
        }
        if (!is_letter(text[i])) {
            // i is already on the second character, so "\\par" in a text is the symbol "\\" and
            // then plain "par", not a control word. "\'e9" is the symbol "\'", and its digits pass
            // as text.
            visit(at, std::string("\\") + text[i]);
            continue;
        }
        size_t end = i;
        while (end < text.size() && is_letter(text[end]))
            end++;
        visit(at, text.substr(at, end - at));
        // "\li-720" is visited as "\li": sign and digits are skipped, so a word matches whatever
        // its parameter.
        if (end < text.size() && text[end] == '-')
            end++;
        while (end < text.size() && isdigit(static_cast<unsigned char>(text[end])))
            end++;
        i = end - 1;  // a space after the word is text the loop passes over
    }
}

bool is_hex(char c)
{
    return isxdigit(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

RtfRules RtfRules::learn(const std::vector<Definition> &defs)
{
    RtfRules rules;
    for (const Definition &d : defs)
        control_words(d.text, [&](size_t, const std::string &w) {
            // Size alone does not tell them apart: "\b" goes to words as "b", "\~" to symbols as
            // '~'. A lone backslash has size 1 and goes to neither.
            if (w.size() == 2 && !is_letter(w[1]))
                rules.symbols.insert(w[1]);
            else if (w.size() > 1)
                rules.words.insert(w.substr(1));
        });
    return rules;
}

void check_rtf(const RtfRules &rules, const std::string &out, const Outcome &how, Report &r)
{
    control_words(out, [&](size_t at, const std::string &w) {
        if (w.size() == 1)
            r.add("word", at, "a backslash ends the output");
        else if (w.size() == 2 && !is_letter(w[1])) {
            if (!rules.symbols.count(w[1]))
                r.add("symbol", at, "control symbol " + w + ", which the personality does not write");
        } else if (!rules.words.count(w.substr(1)))
            r.add("word", at, "control word " + w + ", which the personality does not write");
    });

    // White space may stand before the group; an empty or blank output gives npos and no finding
    // here.
    size_t start = out.find_first_not_of(" \t\r\n");
    if (how.framed && start != std::string::npos && out[start] != '{')
        r.add("brace", start, "text before the document group");
    long depth = 0;
    bool closed = false;
    for (size_t i = 0; i < out.size(); i++) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        // The byte after a backslash is skipped so that an escaped brace does not count as a
        // group. A backslash at the very end matches none of the tests below; the pass above has
        // reported it.
        if (c == '\\' && i + 1 < out.size()) {
            if (out[i + 1] == '\'') {
                if (i + 3 >= out.size() || !is_hex(out[i + 2]) || !is_hex(out[i + 3]))
                    r.add("escape", i, "\\' without two hex digits");
                // From the backslash this reaches the second digit, and the loop's i++ goes past
                // it. Near the end i may exceed out.size(), which ends the loop.
                i += 3;
            } else {
                i++;  // a control symbol, \{ and \} among them
            }
            continue;
        }
        if (c == '{') {
            depth++;
        } else if (c == '}') {
            if (depth == 0) {
                r.add("brace", i, "'}' with no group open");
                continue;
            }
            // `closed` limits this to the first time the outermost group ends: "{a}{b}" gives one
            // finding, at the first '}', though the second also brings depth to 0. White space
            // after the group is allowed.
            if (--depth == 0 && how.framed && !closed) {
                closed = true;
                if (out.find_first_not_of(" \t\r\n", i + 1) != std::string::npos)
                    r.add("brace", i, "the document group ends before the output does");
            }
        } else if (c < 0x20 && c != '\n' && c != '\r' && c != '\t') {
            r.add("control", i, "raw control byte " + std::to_string(c));
        } else if (c >= 0x80 && !how.raw_bytes) {
            r.add("8bit", i, "raw byte " + std::to_string(c) + " (characters above 127 are \\u escapes)");
        }
    }
    // Groups may stay open when the conversion stopped early, so this waits for a complete one.
    if (how.complete && depth != 0)
        r.add("brace", out.size(), std::to_string(depth) + " groups left open");
}

}  // namespace grammar
