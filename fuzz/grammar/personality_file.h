// The definitions of a personality file, read the way the library reads
// them, so that the checks can learn what markup the personality itself
// writes (its elements, attributes, control words and escape sequences).
#ifndef TROVIX_FUZZ_GRAMMAR_PERSONALITY_FILE_H
#define TROVIX_FUZZ_GRAMMAR_PERSONALITY_FILE_H

#include <string>
#include <vector>

namespace grammar {

struct Definition {
    std::string name;  // a tag name ("bold_begin") or an alias ("60", "<U00A0>")
    std::string text;  // with \n, \\, "\ " and <UXXXX> decoded
    bool is_tag() const { return !name.empty() && name[0] >= 'a' && name[0] <= 'z'; }
};

// The definitions of the file at `path`; aborts when it cannot be read.
std::vector<Definition> read_personality_file(const std::string &path);

// The text of tag `name`, or "" when the file does not define it.
std::string tag_text(const std::vector<Definition> &defs, const std::string &name);

}  // namespace grammar

#endif
