// html and md: the tags of the output are the personality's own.
#include <cctype>
#include <cstring>
#include <vector>

#include "checks.h"
#include "html_scan.h"

namespace grammar {

namespace {

// A tag definition with its '%' arguments filled in.  Block tags take other
// tags' texts as arguments (`<td%1>` with ` colspan="2"`): an argument is
// a space, which leaves every tag around it whole.
// `first`, when given, fills the first argument (a heading's level, which
// names its element: `<h%1>`).
std::string filled(const std::string &text, const char *first = nullptr)
{
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '%' && !(i > 0 && text[i - 1] == '\\')) {
            bool is_first = i + 1 < text.size() && text[i + 1] == '1';
            out += first && is_first ? first : " ";
            if (i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9')
                i++;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A definition that is a piece of a tag: attributes (` colspan="%1"`) or
// declarations of a style (`margin-left:%1pt;`), the arguments of block tags.
bool is_attribute_piece(const std::string &text)
{
    return !text.empty() && text[0] == ' ' && text.find('=') != std::string::npos &&
           text.find_first_of("<>") == std::string::npos;
}

bool is_declaration_piece(const std::string &text)
{
    size_t colon = text.find(':');
    if (colon == 0 || colon == std::string::npos || text.find_first_of("<>=\"") != std::string::npos)
        return false;
    for (size_t i = 0; i < colon; i++)
        if (!islower(static_cast<unsigned char>(text[i])) && text[i] != '-')
            return false;
    return true;
}

bool ends_with(const std::string &s, const char *suffix)
{
    size_t n = strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// The texts the personality writes as wholes: a begin tag, something in
// between, and its end tag (a link's begin and end tag are the two halves
// of one element), or a tag that has no partner.
std::vector<std::string> written_texts(const std::vector<Definition> &defs)
{
    std::vector<std::string> texts;
    for (const Definition &d : defs) {
        if (!d.is_tag())
            continue;
        if (ends_with(d.name, "_end") &&
            !tag_text(defs, d.name.substr(0, d.name.size() - 4) + "_begin").empty())
            continue;  // written with its begin tag
        std::string text = filled(d.text);
        if (ends_with(d.name, "_begin")) {
            std::string end = tag_text(defs, d.name.substr(0, d.name.size() - 6) + "_end");
            // A begin tag that ends in "=" takes the target with its quotes.
            bool bare_value = !text.empty() && text.back() == '=';
            text += (bare_value ? "\"x\"" : "x") + filled(end);
        }
        texts.push_back(text);
        if (d.name == "heading_begin")
            for (const char *level : {"1", "2", "3", "4", "5", "6"})
                texts.push_back(filled(d.text, level) + "x" + filled(tag_text(defs, "heading_end"), level));
    }
    return texts;
}

bool is_url_attribute(const std::string &name)
{
    return name == "href" || name == "src" || name == "action" || name == "formaction" ||
           name == "poster" || name == "background" || name == "cite" || name == "data";
}

// The scheme of a URL as a browser finds it: leading and trailing spaces
// and C0 controls are stripped, tabs and newlines anywhere are removed.
// The 16 bytes after it come lowercased too: a data URL's media type is
// matched without regard to case ("data:image/PNG" shows a PNG).
std::string url_scheme(const std::string &url)
{
    std::string s;
    for (char c : url)
        if (c != '\t' && c != '\n' && c != '\r')
            s += c;
    size_t b = 0;
    while (b < s.size() && static_cast<unsigned char>(s[b]) <= 0x20)
        b++;
    std::string scheme;
    for (size_t i = b; i < s.size(); i++) {
        char c = s[i];
        if (c == ':') {
            std::string after = s.substr(i + 1, 16);
            for (char &a : after)
                a = static_cast<char>(tolower(static_cast<unsigned char>(a)));
            return scheme + ':' + after;
        }
        if (!isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return "";
        scheme += static_cast<char>(tolower(static_cast<unsigned char>(c)));
    }
    return "";
}

void check_url(const std::string &attr, const std::string &value, size_t at, Report &r)
{
    std::string scheme = url_scheme(decode_references(value));
    if (scheme.empty())
        return;
    auto begins = [&](const char *p) { return scheme.compare(0, strlen(p), p) == 0; };
    bool raster = begins("data:image/png") || begins("data:image/jpeg") ||
                  begins("data:image/gif") || begins("data:image/webp");
    if (begins("javascript:") || begins("vbscript:") || (begins("data:") && !raster))
        r.add("script-url", at, attr + "=\"" + value + "\" runs a script when followed");
    else if (begins("file:"))
        r.add("file-url", at, attr + "=\"" + value + "\" links to a local file");
}

// A style attribute holds the personality's declarations, and a value (a
// font name, a size, a colour) cannot end its declaration and start
// another, or open a block or a comment.  (Parentheses can: real font names
// have them, "Arial (Arabic)", and they end nothing.)  Several declarations
// are the paragraph properties of block tags, whose values are lengths and
// keywords only.
bool is_length_or_keyword(const std::string &v)
{
    if (v.empty())
        return false;
    bool keyword = true, length = true;
    for (char ch : v) {
        keyword = keyword && (islower(static_cast<unsigned char>(ch)) || ch == '-');
        length = length && (isdigit(static_cast<unsigned char>(ch)) || ch == '.' || ch == '-' || ch == 'p' ||
                            ch == 't');
    }
    return keyword || length;
}

void check_style(const HtmlRules &rules, const std::string &value, size_t at, Report &r)
{
    std::string v = decode_references(value);
    if (v.find_first_of("{}") != std::string::npos || v.find("/*") != std::string::npos) {
        r.add("css", at, "style=\"" + value + "\": the value leaves its declaration");
        return;
    }
    std::vector<std::string> declarations;
    for (size_t from = 0; from < v.size();) {
        size_t end = v.find(';', from);
        if (end == std::string::npos)
            end = v.size();
        declarations.push_back(v.substr(from, end - from));
        from = end + 1;
    }
    for (const std::string &d : declarations) {
        size_t colon = d.find(':');
        if (colon == std::string::npos || !rules.css_properties.count(d.substr(0, colon))) {
            r.add("css", at, "style=\"" + value + "\" is not a declaration the personality writes");
            return;
        }
        if (declarations.size() > 1 && (!rules.block_css_properties.count(d.substr(0, colon)) ||
                                        !is_length_or_keyword(d.substr(colon + 1)))) {
            r.add("css", at, "style=\"" + value + "\": the value leaves its declaration");
            return;
        }
    }
}

void check_start_tag(const HtmlRules &rules, const HtmlToken &t, Report &r)
{
    if (!rules.elements.count(t.name))
        r.add("element", t.at, "<" + t.name + "> is not an element the personality writes");
    std::set<std::string> seen;
    for (const HtmlAttribute &a : t.attributes) {
        if (a.name.compare(0, 2, "on") == 0)
            r.add("event", t.at, "<" + t.name + "> has an event attribute " + a.name);
        else if (!rules.attributes.count(a.name))
            r.add("attribute", t.at, "<" + t.name + "> has attribute " + a.name +
                                         ", which the personality does not write");
        if (!seen.insert(a.name).second)
            r.add("attribute", t.at, "<" + t.name + "> has attribute " + a.name + " twice");
        if (is_url_attribute(a.name))
            check_url(a.name, a.value, t.at, r);
        if (a.name == "style")
            check_style(rules, a.value, t.at, r);
    }
}

// Every element the personality closes is closed, in order.
class Nesting {
public:
    Nesting(const HtmlRules &rules, Report &r) : rules_(rules), r_(r) {}
    void start(const HtmlToken &t)
    {
        if (rules_.closed_elements.count(t.name))
            open_.push_back(t.name);
    }
    void end(const HtmlToken &t)
    {
        if (!open_.empty() && open_.back() == t.name) {
            open_.pop_back();
            return;
        }
        r_.add("nesting", t.at,
               "</" + t.name + "> " + (open_.empty() ? "with no element open" : "closes <" + open_.back() + ">"));
        for (size_t k = open_.size(); k-- > 0;)
            if (open_[k] == t.name) {
                open_.resize(k);
                break;
            }
    }
    void finish(size_t at)
    {
        if (!open_.empty())
            r_.add("nesting", at, std::to_string(open_.size()) + " elements left open, the innermost <" +
                                      open_.back() + ">");
    }

private:
    const HtmlRules &rules_;
    Report &r_;
    std::vector<std::string> open_;
};

}  // namespace

HtmlRules HtmlRules::learn(const std::vector<Definition> &defs)
{
    HtmlRules rules;
    for (const Definition &d : defs) {
        if (!d.is_tag())
            continue;
        std::string text = filled(d.text);
        if (d.text.find("](<%1>)") != std::string::npos)
            rules.angle_destinations = true;
        if (is_attribute_piece(text)) {
            for (const HtmlToken &t : scan_html("<x" + text + ">"))
                for (const HtmlAttribute &a : t.attributes)
                    rules.attributes.insert(a.name);
        } else if (is_declaration_piece(text)) {
            rules.css_properties.insert(text.substr(0, text.find(':')));
            rules.block_css_properties.insert(text.substr(0, text.find(':')));
        }
    }
    for (const std::string &text : written_texts(defs)) {
        for (const HtmlToken &t : scan_html(text)) {
            if (t.kind == HtmlToken::StartTag) {
                rules.elements.insert(t.name);
                for (const HtmlAttribute &a : t.attributes) {
                    rules.attributes.insert(a.name);
                    if (a.name == "style")
                        rules.css_properties.insert(a.value.substr(0, a.value.find(':')));
                }
            } else if (t.kind == HtmlToken::EndTag) {
                rules.closed_elements.insert(t.name);
            } else if (t.kind == HtmlToken::Doctype) {
                rules.elements.insert(t.name);
            }
        }
    }
    return rules;
}

// A Markdown link destination in angle brackets at `at`: "](<" before it,
// no '<' or line end in it, ">)" after it.  It reads as a tag, an end tag
// too when the target begins with '/' (`[x](</a>)` links to "/a"), but a
// Markdown reader takes it as the link's destination.
bool angle_destination(const HtmlRules &rules, const std::string &out, size_t at)
{
    if (!rules.angle_destinations || at < 2 || out.compare(at - 2, 2, "](") != 0)
        return false;
    size_t end = out.find_first_of("<>\n", at + 1);
    return end != std::string::npos && out.compare(end, 2, ">)") == 0;
}

void check_html(const HtmlRules &rules, const std::string &out, const Outcome &how, Report &r)
{
    Nesting nesting(rules, r);
    for (const HtmlToken &t : scan_html(out)) {
        if ((t.kind == HtmlToken::StartTag || t.kind == HtmlToken::EndTag ||
             t.kind == HtmlToken::Malformed) &&
            angle_destination(rules, out, t.at))
            continue;
        switch (t.kind) {
        case HtmlToken::Malformed: r.add("tag", t.at, t.name); break;
        case HtmlToken::Doctype: break;
        case HtmlToken::StartTag:
            check_start_tag(rules, t, r);
            if (rules.check_nesting)
                nesting.start(t);
            break;
        case HtmlToken::EndTag:
            if (!rules.elements.count(t.name))
                r.add("element", t.at, "</" + t.name + "> is not an element the personality writes");
            if (rules.check_nesting)
                nesting.end(t);
            break;
        }
    }
    if (rules.check_nesting && how.complete)
        nesting.finish(out.size());
}

}  // namespace grammar
