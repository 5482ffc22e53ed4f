#include "personality.h"

#include <cstdlib>

namespace trovix {

const TagName tag_names[] = {
#define TROVIX_TAG_ENTRY(field, name) {name, &Personality::field},
    TROVIX_TAGS(TROVIX_TAG_ENTRY)
#undef TROVIX_TAG_ENTRY
};
const size_t tag_name_count = sizeof tag_names / sizeof tag_names[0];
// The allocation figure counts the record of the 128 tags; the "comments"
// switch, a later addition, is left out of it so that the figure stays.
static_assert(sizeof tag_names / sizeof tag_names[0] == 128 + 1, "the record size counts 128 tags");

const char *tag_config_name(TagField f)
{
    for (size_t i = 0; i < tag_name_count; i++)
        if (tag_names[i].field == f)
            return tag_names[i].name;
    if (f == &Personality::chars_nonbreaking_hyphen)
        return "chars.nonbreaking_hyphen";
    if (f == &Personality::chars_optional_hyphen)
        return "chars.optional_hyphen";
    return "?";
}

const char *Personality::keep(char *text)
{
    if (text)
        texts_.emplace_back(text);
    return text;
}

bool Personality::set_alias(int32_t code_point, char *text)
{
    keep(text);
    const char *&slot = code_point >= 0 && code_point < 65536
                            ? bmp_aliases_[static_cast<size_t>(code_point)]
                            : other_aliases_[code_point];
    bool existed = slot != nullptr;
    slot = text;
    if (!existed)
        alias_count_++;
    return existed;
}

}  // namespace trovix
