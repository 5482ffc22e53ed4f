// UTF-8 text: well-formed, and no control character a terminal or another
// reader would act on, except the escape sequences the personality writes.
#include <cstdio>

#include "checks.h"
#include "utf8.h"

namespace grammar {

namespace {

// The ESC sequence at s[i] (a CSI sequence: ESC '[', parameters, one final
// byte), or "" when s[i] is not ESC.
std::string escape_at(const std::string &s, size_t i)
{
    if (s[i] != '\x1b')
        return "";
    // "\x1b[31m" yields all five bytes. Without a final byte the sequence ends after its
    // parameters; when no '[' follows, it is ESC and one more byte. An ESC at the very end yields
    // itself.
    size_t end = i + 1;
    if (end < s.size() && s[end] == '[') {
        end++;
        while (end < s.size() && static_cast<unsigned char>(s[end]) >= 0x20 &&
               static_cast<unsigned char>(s[end]) < 0x40)
            end++;
        if (end < s.size() && static_cast<unsigned char>(s[end]) >= 0x40 &&
            static_cast<unsigned char>(s[end]) <= 0x7e)
            end++;
    } else if (end < s.size()) {
        end++;
    }
    return s.substr(i, end - i);
}

bool is_bidi_control(long cp)
{
    // Embeddings, overrides and their pop, then the isolates; the marks U+200E and U+200F are not
    // among them.
    return (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

std::string hex(long cp)
{
    char buf[16];
    snprintf(buf, sizeof buf, "U+%04lX", cp);
    return buf;
}

}  // namespace

PlainRules PlainRules::learn(const std::vector<Definition> &defs)
{
    PlainRules rules;
    for (const Definition &d : defs)
        if (d.is_tag())
            for (size_t i = 0; i < d.text.size(); i++)
                if (d.text[i] == '\x1b')
                    rules.escapes.insert(escape_at(d.text, i));
    return rules;
}

void check_plain(const PlainRules &rules, const std::string &out, const Outcome &how, Report &r)
{
    // Each branch has to move i itself: past a known sequence, past one ESC, or through
    // next_code_point.
    for (size_t i = 0; i < out.size();) {
        size_t at = i;
        if (out[i] == '\x1b') {
            std::string seq = escape_at(out, i);
            if (rules.escapes.count(seq)) {
                i += seq.size();
                continue;
            }
            r.add(rules.escapes.empty() ? "control" : "escape", at,
                  "ESC not part of an escape sequence the personality writes");
            // Just the ESC is passed over, so the bytes after it are checked as ordinary text.
            i++;
            continue;
        }
        // With raw_bytes a byte that does not decode is let through, but decoded controls are
        // still reported. `controls` can excuse code points below 0x20; U+007F to U+009F are
        // reported whatever it holds.
        long cp = next_code_point(out, i);
        if (cp < 0) {
            if (!how.raw_bytes)
                r.add("utf8", at, "not UTF-8");
        } else if ((cp < 0x20 && rules.controls.find(static_cast<char>(cp)) == std::string::npos) ||
                   (cp >= 0x7f && cp <= 0x9f))
            r.add("control", at, "control character " + hex(cp));
        else if (rules.check_bidi && is_bidi_control(cp))
            r.add("bidi", at, "bidirectional control " + hex(cp) + " written as it is");
    }
}

}  // namespace grammar
