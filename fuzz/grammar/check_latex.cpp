// latex: balanced groups, no comment character, no command the personality
// does not write, and none of the special characters it always escapes.
#include <cstring>

#include "checks.h"

namespace grammar {

namespace {

// '@' counts as a letter, so "\a@b" is one command and not "\a" with text after it.
bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '@';
}

const char specials[] = "#$&^_~";

// Visits the commands of `text` ("\name" or "\c") with their offsets, and
// every other character with an empty command.
template <typename Visit>
void tokens(const std::string &text, Visit visit)
{
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != '\\') {
            visit(i, std::string());
            continue;
        }
        // The lone backslash is visited as a command of size 1, by which check_latex tells it from
        // the others: each of those has a character after the backslash.
        if (i + 1 >= text.size()) {
            visit(i, std::string("\\"));
            break;
        }
        size_t end = i + 1;
        if (is_letter(text[end]))
            while (end < text.size() && is_letter(text[end]))
                end++;
        else
            end++;
        visit(i, text.substr(i, end - i));
        // The loop's own i++ then lands on the first byte after the command. In "\bf{" end is 3,
        // "\bf" is visited at 0, i becomes 2 and '{' comes next. "\{" is visited whole, so its
        // brace does not reach the depth count.
        i = end - 1;
    }
}

}  // namespace

LatexRules LatexRules::learn(const std::vector<Definition> &defs)
{
    LatexRules rules;
    for (const Definition &d : defs) {
        tokens(d.text, [&](size_t at, const std::string &command) {
            if (!command.empty())
                rules.commands.insert(command);
            else if (d.is_tag() && strchr(specials, d.text[at]) &&
                     rules.raw_specials.find(d.text[at]) == std::string::npos)
                rules.raw_specials += d.text[at];
        });
    }
    std::string comment = tag_text(defs, "comment_begin");
    // "\x{" gives "\x". With other text comment_command stays empty and equals none of the
    // commands check_latex compares, as those are not empty.
    if (comment.size() > 2 && comment[0] == '\\' && comment.back() == '{')
        rules.comment_command = comment.substr(0, comment.size() - 1);
    return rules;
}

void check_latex(const LatexRules &rules, const std::string &out, const Outcome &how, Report &r)
{
    long depth = 0;
    // Within a comment's argument (depth >= comment_depth) commands and
    // special characters are dropped unread.
    long comment_depth = 0;
    bool comment_next = false;
    tokens(out, [&](size_t i, const std::string &command) {
        bool in_comment = comment_depth > 0 && depth >= comment_depth;
        if (!command.empty()) {
            // The flag lasts for one token: the '{' must follow the command at once. Inside a
            // comment it stays off, or an inner "\x{" would raise comment_depth and its '}' would
            // end the comment too early.
            comment_next = !in_comment && command == rules.comment_command;
            if (command.size() == 1)
                r.add("command", i, "a backslash ends the output");
            else if (!in_comment && !rules.commands.count(command))
                r.add("command", i, "command " + command + ", which the personality does not write");
            return;
        }
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c == '{') {
            depth++;
            if (comment_next)
                comment_depth = depth;
        } else if (c == '}') {
            // A stray '}' leaves depth at 0, so it cannot cancel a later '{'.
            if (depth == 0)
                r.add("brace", i, "'}' with no group open");
            else
                depth--;
            // With a comment opened at depth 2, an inner group goes to 3 and back to 2, still
            // inside; the '}' that makes depth 1 ends it.
            if (depth < comment_depth)
                comment_depth = 0;
        } else if (c == '%') {
            // "%\n" is how a long line is broken: the comment is empty.
            if (i + 1 >= out.size() || out[i + 1] != '\n')
                r.add("comment", i, "a raw '%' makes the rest of the line a comment");
        } else if (c < 0x20 && c != '\n' && c != '\t') {
            r.add("control", i, "raw control byte " + std::to_string(c));
        } else if (!in_comment && c != 0 && strchr(specials, c) &&
                   rules.raw_specials.find(static_cast<char>(c)) == std::string::npos) {
            r.add("special", i, std::string("a raw '") + static_cast<char>(c) + "', which the personality escapes");
        } else if (!in_comment && c >= 0x80 && !how.raw_bytes) {
            r.add("8bit", i, "raw byte " + std::to_string(c) + " (the output is ASCII)");
        }
        comment_next = false;
    });
    // A conversion that stopped early may leave groups open.
    if (how.complete && depth != 0)
        r.add("brace", out.size(), std::to_string(depth) + " groups left open");
}

}  // namespace grammar
