/*
 * Walks HTML text from one '<' to the next and records tags, the doctype and faults as tokens in
 * the order they are met. The loop finds a '<', hands its offset to a dispatcher, and continues
 * from wherever the chosen handler left the shared read position. A fault becomes a Malformed
 * token and scanning goes on, so one bad construct does not hide what follows. Attribute values
 * come out as written; decoding their character references is a separate pass over one value.
 */
#include "html_scan.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "utf8.h"

namespace grammar {

namespace {

// ASCII tests by hand, so neither the locale nor a negative char from a UTF-8 byte affects the
// result. Vertical tab is not a space here.
bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool is_alpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string lower(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The offset of the first case-insensitive `needle` at or after `from`.
size_t find_nocase(const std::string &text, const char *needle, size_t from)
{
    size_t n = strlen(needle);
    for (size_t i = from; i + n <= text.size(); i++)
        if (strncasecmp(text.data() + i, needle, n) == 0)
            return i;
    return std::string::npos;
}

// Holds a reference to the text, which must outlive the scanner; the tokens own copies of their
// strings.
class Scanner {
public:
    explicit Scanner(const std::string &t) : t_(t) {}
    std::vector<HtmlToken> run();

private:
    void markup(size_t at);
    void start_tag(size_t at);
    void end_tag(size_t at);
    void malformed(size_t at, const char *what) { out_.push_back({HtmlToken::Malformed, at, what, {}}); }
    bool attribute(HtmlToken &tag);
    void skip_spaces()
    {
        while (i_ < t_.size() && is_space(t_[i_]))
            i_++;
    }

    const std::string &t_;
    // Next offset to read. It only moves forward, which is what ends the loop in run().
    size_t i_ = 0;
    std::vector<HtmlToken> out_;
};

std::vector<HtmlToken> Scanner::run()
{
    while (i_ < t_.size()) {
        size_t lt = t_.find('<', i_);
        if (lt == std::string::npos)
            break;
        // Stepping past the '<' first guarantees progress even when markup() consumes nothing: in
        // "<<b>" the second '<' is found on the next round.
        i_ = lt + 1;
        markup(lt);
    }
    return out_;
}

void Scanner::markup(size_t at)
{
    if (i_ >= t_.size())
        return;  // a '<' at the very end is text
    char c = t_[i_];
    // Comments are tested before the general '!' case, which would otherwise take them for a
    // declaration.
    if (t_.compare(i_, 3, "!--") == 0) {
        // "<!-->" and "<!--->" end at once, as in a browser.
        size_t body = i_ + 3;
        if (t_.compare(body, 1, ">") == 0 || t_.compare(body, 2, "->") == 0) {
            malformed(at, "comment closed abruptly");
            i_ = t_.find('>', body) + 1;
            return;
        }
        // "--!>" counts only before "-->": searched up to it, so that many
        // comments cost one pass.
        size_t end = t_.find("-->", body);
        size_t span = end == std::string::npos ? std::string::npos : end + 3 - body;
        size_t bang = std::string_view(t_).substr(body, span).find("--!>");
        if (bang != std::string::npos)
            bang += body;
        if (end == std::string::npos && bang == std::string::npos) {
            malformed(at, "comment not closed");
            i_ = t_.size();
            return;
        }
        // npos is the largest size_t, so this also holds when only "--!>" was found, and fails
        // when only "-->" was.
        if (bang < end) {
            malformed(at, "comment closed by --!>");
            // Makes the shared "+ 3" below land after the four characters of "--!>". In
            // "<!--a--!>b" bang is 5, end becomes 6, and scanning resumes at 9, the 'b'.
            end = bang + 1;
        }
        i_ = end + 3;
    } else if (c == '!') {
        size_t end = t_.find('>', i_);
        if (strncasecmp(t_.c_str() + i_, "!doctype html>", 14) == 0)
            out_.push_back({HtmlToken::Doctype, at, "!doctype", {}});
        else
            malformed(at, "markup declaration other than the doctype");
        i_ = end == std::string::npos ? t_.size() : end + 1;
    } else if (c == '/') {
        end_tag(at);
    } else if (c == '?') {
        // i_ stays on the '?', so a '<' inside the instruction is still scanned as markup.
        malformed(at, "processing instruction");
    } else if (is_alpha(c)) {
        start_tag(at);
    }
}

void Scanner::start_tag(size_t at)
{
    HtmlToken tag{HtmlToken::StartTag, at, "", {}};
    size_t n = i_;
    while (n < t_.size() && !is_space(t_[n]) && t_[n] != '/' && t_[n] != '>')
        n++;
    tag.name = lower(t_.substr(i_, n - i_));
    i_ = n;
    for (;;) {
        skip_spaces();
        if (i_ >= t_.size()) {
            malformed(at, "tag not closed");
            return;
        }
        if (t_[i_] == '>') {
            i_++;
            break;
        }
        // A slash between attributes is skipped, so "<br/>" gives the same token as "<br>".
        if (t_[i_] == '/') {
            i_++;
            continue;
        }
        // On failure the tag is dropped and i_ is still on the opening quote, so markup inside the
        // unclosed value gets scanned.
        if (!attribute(tag)) {
            malformed(at, "attribute value not closed");
            return;
        }
    }
    out_.push_back(tag);
    // Raw text and RCDATA elements: their content is not markup up to their
    // end tag.
    for (const char *raw : {"style", "script", "title", "textarea"}) {
        if (tag.name == raw) {
            std::string close = std::string("</") + raw;
            size_t end = find_nocase(t_, close.c_str(), i_);
            // Stops on the '<' of the end tag, so that run() finds it next and end_tag() reports
            // it.
            i_ = end == std::string::npos ? t_.size() : end;
            if (end == std::string::npos)
                malformed(at, "raw text element not closed");
        }
    }
}

// One attribute at i_; false when its quoted value runs to the end.
bool Scanner::attribute(HtmlToken &tag)
{
    HtmlAttribute a;
    // Starting one further on also means each call consumes at least one character, without which
    // the loop in start_tag() could not end.
    size_t n = i_ + 1;  // a first '=' belongs to the name
    while (n < t_.size() && !is_space(t_[n]) && t_[n] != '/' && t_[n] != '>' && t_[n] != '=')
        n++;
    a.name = lower(t_.substr(i_, n - i_));
    i_ = n;
    // Spaces may surround the '='. If none follows, i_ is already at the next attribute and
    // has_value stays false.
    skip_spaces();
    if (i_ < t_.size() && t_[i_] == '=') {
        i_++;
        skip_spaces();
        a.has_value = true;
        if (i_ < t_.size() && (t_[i_] == '"' || t_[i_] == '\'')) {
            size_t end = t_.find(t_[i_], i_ + 1);
            if (end == std::string::npos)
                return false;
            a.value = t_.substr(i_ + 1, end - i_ - 1);
            i_ = end + 1;
        } else {
            size_t end = i_;
            // A '/' does not end an unquoted value: "href=a/b" gives "a/b".
            while (end < t_.size() && !is_space(t_[end]) && t_[end] != '>')
                end++;
            a.value = t_.substr(i_, end - i_);
            i_ = end;
        }
    }
    tag.attributes.push_back(a);
    return true;
}

void Scanner::end_tag(size_t at)
{
    i_++;  // the '/'
    if (i_ >= t_.size() || !is_alpha(t_[i_])) {
        malformed(at, "end tag without a name");
        return;
    }
    size_t n = i_;
    while (n < t_.size() && !is_space(t_[n]) && t_[n] != '/' && t_[n] != '>')
        n++;
    std::string name = lower(t_.substr(i_, n - i_));
    size_t end = t_.find('>', n);
    if (end == std::string::npos) {
        malformed(at, "end tag not closed");
        i_ = t_.size();
        return;
    }
    // Anything but spaces before the '>' is reported once, a slash included; the EndTag token
    // still follows.
    for (size_t k = n; k < end; k++)
        if (!is_space(t_[k])) {
            malformed(at, "end tag with attributes");
            break;
        }
    out_.push_back({HtmlToken::EndTag, at, name, {}});
    i_ = end + 1;
}

}  // namespace

std::vector<HtmlToken> scan_html(const std::string &text)
{
    return Scanner(text).run();
}

// Decodes in one pass and does not reread its output, so "&amp;lt;" becomes "&lt;" and not "<".
std::string decode_references(const std::string &v)
{
    static const struct {
        const char *name;
        unsigned long cp;
    } named[] = {{"amp", '&'}, {"lt", '<'},    {"gt", '>'},       {"quot", '"'},
                 {"apos", '\''}, {"colon", ':'}, {"Tab", '\t'},   {"NewLine", '\n'},
                 {"nbsp", 0xA0}, {"sol", '/'},   {"lpar", '('},   {"rpar", ')'}};
    std::string out;
    for (size_t i = 0; i < v.size(); i++) {
        if (v[i] != '&') {
            out += v[i];
            continue;
        }
        size_t j = i + 1;
        if (j < v.size() && v[j] == '#') {
            bool hex = j + 1 < v.size() && (v[j + 1] == 'x' || v[j + 1] == 'X');
            size_t k = j + (hex ? 2 : 1);
            char *end = nullptr;
            unsigned long cp = strtoul(v.c_str() + k, &end, hex ? 16 : 10);
            size_t stop = static_cast<size_t>(end - v.c_str());
            // No digits were read: the '&' is kept and the rest is copied as ordinary characters.
            if (stop == k) {
                out += '&';
                continue;
            }
            // strtoul returns its maximum on overflow, so an overlong number also ends up as
            // U+FFFD.
            append_utf8(out, cp > 0x10FFFF ? 0xFFFD : cp);
            // The loop's i++ follows, so i is left on the last character consumed. "&#58;" stops
            // at 4, the ';', which is swallowed; in "&#58x" i becomes 3 and the 'x' is kept.
            i = stop < v.size() && v[stop] == ';' ? stop : stop - 1;
            continue;
        }
        bool found = false;
        for (const auto &n : named) {
            size_t len = strlen(n.name);
            // Names are case-sensitive and match as prefixes, with the ';' optional: "&ampx" gives
            // "&x". No listed name begins another, so their order does not matter.
            if (v.compare(j, len, n.name) == 0) {
                append_utf8(out, n.cp);
                i = j + len - 1;
                if (i + 1 < v.size() && v[i + 1] == ';')
                    i++;
                found = true;
                break;
            }
        }
        if (!found)
            out += '&';
    }
    return out;
}

}  // namespace grammar
