// A tokenizer for the HTML a personality writes: it finds the tags as a
// browser's tokenizer would (comments, the doctype, raw text of <style> and
// <script>, RCDATA of <title> and <textarea>) and reports markup a browser
// would have to recover from.  Text between tags is not returned.
#ifndef TROVIX_FUZZ_GRAMMAR_HTML_SCAN_H
#define TROVIX_FUZZ_GRAMMAR_HTML_SCAN_H

#include <string>
#include <vector>

namespace grammar {

struct HtmlAttribute {
    std::string name;   // lower-cased
    std::string value;  // as written (character references not decoded)
    bool has_value = false;
};

struct HtmlToken {
    enum Kind { StartTag, EndTag, Doctype, Malformed } kind;
    size_t at;         // offset of its '<'
    std::string name;  // lower-cased element name; for Malformed, what is wrong
    std::vector<HtmlAttribute> attributes;
};

std::vector<HtmlToken> scan_html(const std::string &text);

// The value with its character references decoded (numeric ones and the
// few named ones that matter to a URL); other characters are kept.
std::string decode_references(const std::string &value);

}  // namespace grammar

#endif
