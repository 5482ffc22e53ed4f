// Hyperlinks and bookmarks under a personality with link tags.  A HYPERLINK
// field becomes a link attribute of the field's group: its begin tag (the
// target as %1) is written before the field's result, which is converted as
// ordinary text with its formatting, and its end tag when the group ends.
// As an attribute the link closes and opens again around block boundaries,
// like bold or italic.  Without link tags fields.cpp writes links as it
// always has.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "internal.h"
#include "rtf/runs.h"

namespace trovix {

namespace {

using P = Personality;

void append_utf8(long cp, std::string &out)
{
    if (cp < 0)
        cp += 65536;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | ((cp >> 12) & 0x0F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The characters of a word that stand for text: a text word itself, and
// the escapes \'hh, \\, \{, \} (other control words are no text).
void append_word_text(const char *s, std::string &out)
{
    if (s[0] != '\\') {
        out += s;
        return;
    }
    if (is_escape_run(s, strlen(s))) {
        for_each_escape(s, strlen(s), [&](const char *e) { append_word_text(e, out); });
        return;
    }
    if (s[1] == '\'' && isxdigit(static_cast<unsigned char>(s[2])) &&
        isxdigit(static_cast<unsigned char>(s[3]))) {
        // A byte of the code page: from 0xA0 on taken as Latin-1 (as in
        // CP1252), below that left as it is (no text).
        long byte = strtol(std::string(s + 2, 2).c_str(), nullptr, 16);
        if (byte >= 0xA0)
            append_utf8(byte, out);
        else
            out += static_cast<char>(byte);
        out += s + 4;
    } else if ((s[1] == '\\' || s[1] == '{' || s[1] == '}') && s[2] == 0) {
        out += s[1];
    }
}

// The text of the words from w on, groups included, but for destinations
// ({\*...}, such as Word's \*\datafield) and nested fields.  \uN is its
// character in UTF-8 and its fallback is left out (\ucN of the field is
// not followed: one character).  Bounded: a target or link text longer
// than this is not one a writer made.
const size_t max_field_text = 1 << 16;

struct Gathered {
    std::string text;
    size_t skip = 0;  // fallback characters still to leave out
};

void gather_word(const char *s, Gathered &g)
{
    if (is_unicode_run(s, strlen(s))) {
        for_each_unicode(s, strlen(s), [&](const UnicodeChar &u) {
            gather_word(std::string(u.word, u.word_len).c_str(), g);
            gather_word(std::string(u.fallback, u.fallback_len).c_str(), g);
        });
        return;
    }
    if (s[0] == '\\' && s[1] == 'u' && (isdigit(static_cast<unsigned char>(s[2])) || s[2] == '-')) {
        append_utf8(strtol(s + 2, nullptr, 10), g.text);
        g.skip = 1;
        return;
    }
    std::string piece;
    append_word_text(s, piece);
    size_t from = std::min(g.skip, piece.size());
    g.skip -= from;
    g.text.append(piece, from, std::string::npos);
}

void gather(const WordTree &t, Word w, Gathered &g, int depth)
{
    for (; w != NO_WORD && g.text.size() < max_field_text; w = t.next(w)) {
        if (!t.is_group(w)) {
            gather_word(t.string(w), g);
            continue;
        }
        Word first = t.child(w);
        if (first == NO_WORD || depth > 32)
            continue;
        const char *fs = t.string(first);
        if (fs && (!strcmp(fs, "\\*") || !strcmp(fs, "\\field")))
            continue;
        gather(t, first, g, depth + 1);
    }
}

void gather_text(const WordTree &t, Word w, std::string &out)
{
    Gathered g;
    gather(t, w, g, 0);
    out += g.text;
}

// The words after \fldinst in the field's instruction group, or NO_WORD;
// where the search stopped and the groups it passed over are noted.
Word instruction_of(const WordTree &t, Word field, LinkDecision &d)
{
    d.from = d.last = field;
    d.passed.clear();
    for (Word g = t.next(field); g != NO_WORD; g = t.next(g)) {
        d.last = g;
        if (!t.is_group(g))
            continue;
        Word e = t.child(g);
        const char *es = e == NO_WORD ? nullptr : t.string(e);
        if (es && !strcmp(es, "\\fldrslt"))
            return NO_WORD;
        Word i = es ? t.next(e) : NO_WORD;
        const char *is = i == NO_WORD ? nullptr : t.string(i);
        if (es && !strcmp(es, "\\*") && is && !strcmp(is, "\\fldinst"))
            return t.next(i);
        d.passed.push_back(g);
    }
    return NO_WORD;
}

// Whether the decision was made for the group of this \field word.
bool decided_for(const WordTree &t, const LinkDecision &d, Word field)
{
    if (d.from == NO_WORD || field <= d.from || field > d.last)
        return false;
    auto after = std::upper_bound(d.passed.begin(), d.passed.end(), field);
    if (after == d.passed.begin())
        return true;
    Word g = *(after - 1);
    Word past = t.next(g);
    return past != NO_WORD && field >= past;  // not inside that group
}

// The words of a field's result, or NO_WORD.
Word result_of(const WordTree &t, Word field)
{
    for (Word g = t.next(field); g != NO_WORD; g = t.next(g)) {
        if (!t.is_group(g))
            continue;
        Word e = t.child(g);
        const char *es = e == NO_WORD ? nullptr : t.string(e);
        if (es && !strcmp(es, "\\fldrslt"))
            return t.next(e);
    }
    return NO_WORD;
}

// An instruction as Word reads it: arguments separated by spaces, an
// argument in quotation marks may hold spaces, a switch is a backslash and
// a letter.
struct Instruction {
    std::vector<std::string> args;
};

Instruction split(const std::string &s)
{
    Instruction in;
    size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char ch = static_cast<unsigned char>(s[i]);
        if (ch <= ' ') {
            i++;
            continue;
        }
        std::string arg;
        if (ch == '"') {
            size_t end = s.find('"', i + 1);
            if (end == std::string::npos)
                end = n;
            arg = s.substr(i + 1, end - i - 1);
            i = end + 1;
            in.args.push_back(arg.empty() ? std::string(1, '\0') : arg);  // "" is an argument
            continue;
        }
        while (i < n && static_cast<unsigned char>(s[i]) > ' ' && s[i] != '"')
            arg += s[i++];
        in.args.push_back(arg);
    }
    return in;
}

struct Link {
    bool hyperlink = false;
    std::string url, anchor;
};

Link parse_hyperlink(const std::string &text)
{
    Link l;
    Instruction in = split(text);
    if (in.args.empty() || strcasecmp(in.args[0].c_str(), "HYPERLINK") != 0)
        return l;
    l.hyperlink = true;
    bool have_url = false;
    for (size_t i = 1; i < in.args.size(); i++) {
        const std::string &a = in.args[i];
        if (a.size() == 2 && a[0] == '\\') {
            char sw = static_cast<char>(tolower(static_cast<unsigned char>(a[1])));
            // \l anchor, \o tooltip, \t target frame take an argument;
            // \m (image map) and \n (new window) none.
            if ((sw == 'l' || sw == 'o' || sw == 't') && i + 1 < in.args.size()) {
                if (sw == 'l')
                    l.anchor = in.args[i + 1];
                i++;
            }
            continue;
        }
        if (!have_url) {
            l.url = a;
            have_url = true;
        }
    }
    for (std::string *s : {&l.url, &l.anchor})
        if (s->size() == 1 && (*s)[0] == '\0')
            s->clear();
    return l;
}

// The scheme test again on what the personality writes: browsers drop
// spaces, controls and (for the scheme) invisible characters, so only the
// printable ASCII of the written target counts.
bool allowed_written(Conversion &c, const std::string &written)
{
    std::string seen;
    for (char ch : written)
        if (ch > 0x20 && ch < 0x7f)
            seen += ch;
    return allowed_link(c, seen);
}

// The target or name as the personality takes it, before translation: the
// characters it names in link_target_encode written as %XX (a markup whose
// link commands cannot take them, such as LaTeX's hyphen and tilde), and in
// a URL the bytes of its UTF-8 too.  Elsewhere (a name, an anchor, which
// must be written alike wherever they appear) characters beyond ASCII are
// left out by the translation, as in all text translated this way.
std::string encoded_form(Conversion &c, const std::string &s, bool encode_utf8)
{
    const char *encode = c.p.link_target_encode;
    std::string plain;
    for (char ch : s) {
        if ((encode && ch != 0 && strchr(encode, ch)) ||
            (encode_utf8 && static_cast<unsigned char>(ch) >= 0x80)) {
            static const char hex[] = "0123456789ABCDEF";
            unsigned char u = static_cast<unsigned char>(ch);
            plain += '%';
            plain += hex[u >> 4];
            plain += hex[u & 15];
        } else {
            plain += ch;
        }
    }
    return plain;
}

// A tag whose %1 is a target or name: the argument translated as it is
// written, so that a long one is broken into lines like all text.
void write_with_target(Conversion &c, TagField f, const std::string &plain)
{
    if (c.p.*f == nullptr)
        return;
    static const char mark[] = "\x01";  // in no tag: controls are no tag text
    std::string s;
    write_block_tag_into(s, c.p, c.diag, f, {std::string_view(mark, 1)});
    size_t from = 0;
    for (size_t at; (at = s.find(mark[0], from)) != std::string::npos; from = at + 1) {
        c.out.write(s.data() + from, at - from);
        print_translated_text(c, plain.c_str());
    }
    c.out.write(s.data() + from, s.size() - from);
}

bool same_text(const std::string &text, const std::string &url)
{
    auto trimmed = [](const std::string &s) {
        size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
        return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
    };
    std::string t = trimmed(text);
    if (t.empty())
        return false;
    return t == url || (url.compare(0, 7, "mailto:") == 0 && t == url.substr(7));
}

}  // namespace

namespace {

void decide(Conversion &c, Word field, LinkDecision &d)
{
    const WordTree &t = c.tree;
    d.kind = -1;
    d.plain.clear();
    Word inst = instruction_of(t, field, d);
    if (inst == NO_WORD)
        return;
    std::string text;
    gather_text(t, inst, text);
    Link l = parse_hyperlink(text);
    if (!l.hyperlink)
        return;
    d.kind = 0;
    std::string target = l.url;
    if (!l.anchor.empty())
        target += "#" + l.anchor;
    if (target.empty() || !allowed_link(c, target))
        return;
    std::string plain = encoded_form(c, l.url, l.url.empty() || l.url[0] != '#');
    if (!l.anchor.empty())
        plain += encoded_form(c, "#" + l.anchor, false);
    std::string written;
    translate_text(c, plain.c_str(), written);
    if (!allowed_written(c, written))
        return;
    std::string shown;
    gather_text(t, result_of(t, field), shown);
    d.kind = l.anchor.empty() && same_text(shown, l.url) ? ATTR_LINK_SELF : ATTR_LINK;
    d.plain = std::move(plain);
}

}  // namespace

bool hyperlink_field(Conversion &c, Word field, Next &next)
{
    LinkDecision &d = c.fields.link;
    if (!decided_for(c.tree, d, field))
        decide(c, field, d);
    if (d.kind < 0 || c.fields.end_note_citations)
        return false;
    next = Next::Go;  // the result is converted in any case
    // A link in a link's text would nest: it is the outer link's text.
    if (d.kind > 0 && !attr_open_in_any_frame(c, ATTR_LINK) &&
        !attr_open_in_any_frame(c, ATTR_LINK_SELF))
        attr_push(c, d.kind, d.plain.c_str());
    return true;
}

bool bookmark_start(Conversion &c, Word bkmkstart)
{
    if (c.p.bookmark == nullptr)
        return false;
    std::string name;
    gather_text(c.tree, c.tree.next(bkmkstart), name);
    size_t a = name.find_first_not_of(' '), b = name.find_last_not_of(' ');
    if (a == std::string::npos)
        return true;
    std::string plain = encoded_form(c, name.substr(a, b - a + 1), false), written;
    translate_text(c, plain.c_str(), written);
    if (written.empty())
        return true;
    starting_body(c);
    starting_text(c);
    write_with_target(c, &P::bookmark, plain);
    return true;
}

void write_link_tag(Conversion &c, int kind, bool begin, const std::string &target)
{
    TagField f = &P::link_begin;
    if (!begin)
        f = kind == ATTR_LINK_SELF && c.p.link_same_end ? &P::link_same_end : &P::link_end;
    write_with_target(c, f, target);
}

}  // namespace trovix
