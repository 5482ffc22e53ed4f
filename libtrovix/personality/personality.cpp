/*
 * Turns the tag list into a table pairing each configuration name with its member, and supplies
 * the personality's ownership helpers. The table drives both name lookup and the record size.
 */
#include "personality.h"

#include <cstdlib>
#include <new>

namespace trovix {

const TagName tag_names[] = {
#define TROVIX_TAG_ENTRY(field, name) {name, &Personality::field},
    TROVIX_TAGS(TROVIX_TAG_ENTRY)
#undef TROVIX_TAG_ENTRY
};
const size_t tag_name_count = sizeof tag_names / sizeof tag_names[0];

size_t personality_record_size()
{
    return (tag_name_count + 3) * sizeof(char *);
}

const char *tag_config_name(TagField f)
{
    // Members are compared by pointer, so the cost is linear in the table.
    for (size_t i = 0; i < tag_name_count; i++)
        if (tag_names[i].field == f)
            return tag_names[i].name;
    if (f == &Personality::chars_nonbreaking_hyphen)
        return "chars.nonbreaking_hyphen";
    if (f == &Personality::chars_optional_hyphen)
        return "chars.optional_hyphen";
    return "?";
}

const char *Personality::keep(char *block)
{
    // A null block is returned unstored, leaving the failure visible to the caller.
    if (block)
        blocks_.emplace_back(block);
    return block;
}

void Personality::make_near_table()
{
    near_.reset(static_cast<NearTable *>(calloc(1, sizeof(NearTable))));
    if (!near_)
        throw std::bad_alloc();
}

}  // namespace trovix
