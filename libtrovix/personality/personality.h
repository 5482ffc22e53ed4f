// An output personality: the named tag strings and character aliases that
// decide every piece of markup trovix writes.  A personality is filled by
// loading personality files and then only read, by any number of
// conversions at once.
#ifndef TROVIX_PERSONALITY_PERSONALITY_H
#define TROVIX_PERSONALITY_PERSONALITY_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/alloc.h"
#include "search_path.h"

namespace trovix {

// Every tag with a name in personality files, in the order names are matched.
#define TROVIX_TAGS(X)                                                   \
    X(comment_begin, "comment_begin")                                    \
    X(comment_end, "comment_end")                                        \
    X(document_begin, "document_begin")                                  \
    X(document_end, "document_end")                                      \
    X(header_begin, "header_begin")                                      \
    X(header_end, "header_end")                                          \
    X(document_title_begin, "document_title_begin")                      \
    X(document_title_end, "document_title_end")                          \
    X(document_keywords_begin, "document_keywords_begin")                \
    X(document_keywords_end, "document_keywords_end")                    \
    X(document_author_begin, "document_author_begin")                    \
    X(document_author_end, "document_author_end")                        \
    X(document_changedate_begin, "document_changedate_begin")            \
    X(document_changedate_end, "document_changedate_end")                \
    X(body_begin, "body_begin")                                          \
    X(body_end, "body_end")                                              \
    X(page_header_begin, "page_header_begin")                            \
    X(page_header_end, "page_header_end")                                \
    X(page_footer_begin, "page_footer_begin")                            \
    X(page_footer_end, "page_footer_end")                                \
    X(word_begin, "word_begin")                                          \
    X(word_end, "word_end")                                              \
    X(paragraph_begin, "paragraph_begin")                                \
    X(paragraph_end, "paragraph_end")                                    \
    X(center_begin, "center_begin")                                      \
    X(center_end, "center_end")                                          \
    X(align_left_begin, "align_left_begin")                              \
    X(align_left_end, "align_left_end")                                  \
    X(align_right_begin, "align_right_begin")                            \
    X(align_right_end, "align_right_end")                                \
    X(justify_begin, "justify_begin")                                    \
    X(justify_end, "justify_end")                                        \
    X(forced_space, "forced_space")                                      \
    X(line_break, "line_break")                                          \
    X(page_break, "page_break")                                          \
    X(hyperlink_begin, "hyperlink_begin")                                \
    X(hyperlink_end, "hyperlink_end")                                    \
    X(imagelink_begin, "imagelink_begin")                                \
    X(imagelink_end, "imagelink_end")                                    \
    X(table_begin, "table_begin")                                        \
    X(table_end, "table_end")                                            \
    X(table_row_begin, "table_row_begin")                                \
    X(table_row_end, "table_row_end")                                    \
    X(table_cell_begin, "table_cell_begin")                              \
    X(table_cell_end, "table_cell_end")                                  \
    X(font_begin, "font_begin")                                          \
    X(font_end, "font_end")                                              \
    X(fontsize_begin, "fontsize_begin")                                  \
    X(fontsize_end, "fontsize_end")                                      \
    X(fontsize8_begin, "fontsize8_begin")                                \
    X(fontsize8_end, "fontsize8_end")                                    \
    X(fontsize10_begin, "fontsize10_begin")                              \
    X(fontsize10_end, "fontsize10_end")                                  \
    X(fontsize12_begin, "fontsize12_begin")                              \
    X(fontsize12_end, "fontsize12_end")                                  \
    X(fontsize14_begin, "fontsize14_begin")                              \
    X(fontsize14_end, "fontsize14_end")                                  \
    X(fontsize18_begin, "fontsize18_begin")                              \
    X(fontsize18_end, "fontsize18_end")                                  \
    X(fontsize24_begin, "fontsize24_begin")                              \
    X(fontsize24_end, "fontsize24_end")                                  \
    X(fontsize36_begin, "fontsize36_begin")                              \
    X(fontsize36_end, "fontsize36_end")                                  \
    X(fontsize48_begin, "fontsize48_begin")                              \
    X(fontsize48_end, "fontsize48_end")                                  \
    X(smaller_begin, "smaller_begin")                                    \
    X(smaller_end, "smaller_end")                                        \
    X(bigger_begin, "bigger_begin")                                      \
    X(bigger_end, "bigger_end")                                          \
    X(foreground_begin, "foreground_begin")                              \
    X(foreground_end, "foreground_end")                                  \
    X(background_begin, "background_begin")                              \
    X(background_end, "background_end")                                  \
    X(bold_begin, "bold_begin")                                          \
    X(bold_end, "bold_end")                                              \
    X(italic_begin, "italic_begin")                                      \
    X(italic_end, "italic_end")                                          \
    X(underline_begin, "underline_begin")                                \
    X(underline_end, "underline_end")                                    \
    X(dbl_underline_begin, "dbl_underline_begin")                        \
    X(dbl_underline_end, "dbl_underline_end")                            \
    X(superscript_begin, "superscript_begin")                            \
    X(superscript_end, "superscript_end")                                \
    X(subscript_begin, "subscript_begin")                                \
    X(subscript_end, "subscript_end")                                    \
    X(strikethru_begin, "strikethru_begin")                              \
    X(strikethru_end, "strikethru_end")                                  \
    X(dbl_strikethru_begin, "dbl_strikethru_begin")                      \
    X(dbl_strikethru_end, "dbl_strikethru_end")                          \
    X(emboss_begin, "emboss_begin")                                      \
    X(emboss_end, "emboss_end")                                          \
    X(engrave_begin, "engrave_begin")                                    \
    X(engrave_end, "engrave_end")                                        \
    X(shadow_begin, "shadow_begin")                                      \
    X(shadow_end, "shadow_end")                                          \
    X(outline_begin, "outline_begin")                                    \
    X(outline_end, "outline_end")                                        \
    X(small_caps_begin, "small_caps_begin")                              \
    X(small_caps_end, "small_caps_end")                                  \
    X(pointlist_begin, "pointlist_begin")                                \
    X(pointlist_end, "pointlist_end")                                    \
    X(pointlist_item_begin, "pointlist_item_begin")                      \
    X(pointlist_item_end, "pointlist_item_end")                          \
    X(numericlist_begin, "numericlist_begin")                            \
    X(numericlist_end, "numericlist_end")                                \
    X(numericlist_item_begin, "numericlist_item_begin")                  \
    X(numericlist_item_end, "numericlist_item_end")                      \
    X(expand_begin, "expand_begin")                                      \
    X(expand_end, "expand_end")                                          \
    X(toc_entry_begin, "toc_entry_begin")                                \
    X(toc_entry_end, "toc_entry_end")                                    \
    X(index_entry_begin, "index_entry_begin")                            \
    X(index_entry_end, "index_entry_end")                                \
    X(chars_right_quote, "chars.right_quote")                            \
    X(chars_left_quote, "chars.left_quote")                              \
    X(chars_right_dbl_quote, "chars.right_dbl_quote")                    \
    X(chars_left_dbl_quote, "chars.left_dbl_quote")                      \
    X(chars_endash, "chars.endash")                                      \
    X(chars_emdash, "chars.emdash")                                      \
    X(chars_bullet, "chars.bullet")                                      \
    X(chars_lessthan, "chars.lessthan")                                  \
    X(chars_greaterthan, "chars.greaterthan")                            \
    X(chars_amp, "chars.amp")                                            \
    X(chars_copyright, "chars.copyright")                                \
    X(chars_trademark, "chars.trademark")                                \
    X(chars_nonbreaking_space, "chars.nonbreaking_space")                \
    X(unisymbol_print, "unisymbol_print")                                \
    X(unisymbol_pair_print, "unisymbol_pair_print")                      \
    X(utf8_encoding, "utf8_encoding")                                    \
    X(fonttable_begin, "fonttable_begin")                                \
    X(fonttable_end, "fonttable_end")                                    \
    X(fonttable_fontnr, "fonttable_fontnr")                              \
    X(fonttable_fontname, "fonttable_fontname")                          \
    X(long_line_length, "long_line_length")                              \
    X(long_line_break, "long_line_break")                                \
    X(comments, "comments")                                              \
    X(para_begin, "para_begin")                               \
    X(para_end, "para_end")                                   \
    X(para_properties, "para_properties")                     \
    X(para_align_left, "para_align_left")                     \
    X(para_align_right, "para_align_right")                   \
    X(para_align_center, "para_align_center")                 \
    X(para_align_justify, "para_align_justify")               \
    X(para_indent_left, "para_indent_left")                   \
    X(para_indent_right, "para_indent_right")                 \
    X(para_indent_first, "para_indent_first")                 \
    X(para_space_before, "para_space_before")                 \
    X(para_space_after, "para_space_after")                   \
    X(empty_paragraph, "empty_paragraph")                     \
    X(block_separator, "block_separator")                     \
    X(heading_begin, "heading_begin")                         \
    X(heading_end, "heading_end")                             \
    X(heading1_begin, "heading1_begin")                       \
    X(heading2_begin, "heading2_begin")                       \
    X(heading3_begin, "heading3_begin")                       \
    X(heading4_begin, "heading4_begin")                       \
    X(heading5_begin, "heading5_begin")                       \
    X(heading6_begin, "heading6_begin")                       \
    X(heading1_end, "heading1_end")                           \
    X(heading2_end, "heading2_end")                           \
    X(heading3_end, "heading3_end")                           \
    X(heading4_end, "heading4_end")                           \
    X(heading5_end, "heading5_end")                           \
    X(heading6_end, "heading6_end")                           \
    X(bullet_list_begin, "bullet_list_begin")                 \
    X(bullet_list_end, "bullet_list_end")                     \
    X(number_list_begin, "number_list_begin")                 \
    X(number_list_end, "number_list_end")                     \
    X(bullet_item_begin, "bullet_item_begin")                 \
    X(bullet_item_end, "bullet_item_end")                     \
    X(number_item_begin, "number_item_begin")                 \
    X(number_item_end, "number_item_end")                     \
    X(item_paragraph_end, "item_paragraph_end")               \
    X(item_label, "item_label")                               \
    X(list_indent, "list_indent")                             \
    X(list_depth_limit, "list_depth_limit")                   \
    X(table_cell_definition, "table_cell_definition")         \
    X(cell_merge_first, "cell_merge_first")                   \
    X(cell_merge_covered, "cell_merge_covered")               \
    X(table_header_cell_begin, "table_header_cell_begin")     \
    X(table_header_cell_end, "table_header_cell_end")         \
    X(table_cell_separator, "table_cell_separator")           \
    X(table_covered_cell, "table_covered_cell")               \
    X(table_spanned_column, "table_spanned_column")           \
    X(cell_span_columns, "cell_span_columns")                 \
    X(cell_span_columns_end, "cell_span_columns_end")         \
    X(cell_span_rows, "cell_span_rows")                       \
    X(table_column, "table_column")                           \
    X(table_delimiter_begin, "table_delimiter_begin")         \
    X(table_delimiter_cell, "table_delimiter_cell")           \
    X(table_delimiter_end, "table_delimiter_end")             \
    X(cell_paragraph_separator, "cell_paragraph_separator")   \
    X(cell_line_break, "cell_line_break")                     \
    X(line_start_characters, "line_start_characters")         \
    X(line_start_escape, "line_start_escape")                 \
    X(unaliased, "unaliased")                                   \
    X(link_begin, "link_begin")                               \
    X(link_end, "link_end")                                   \
    X(link_same_end, "link_same_end")                         \
    X(bookmark, "bookmark")                                   \
    X(link_target_encode, "link_target_encode")                                   \
    X(note_reference, "note_reference")                       \
    X(endnote_reference, "endnote_reference")                 \
    X(notes_begin, "notes_begin")                             \
    X(notes_end, "notes_end")                                 \
    X(endnotes_begin, "endnotes_begin")                       \
    X(endnotes_end, "endnotes_end")                           \
    X(note_begin, "note_begin")                               \
    X(note_end, "note_end")                                   \
    X(endnote_begin, "endnote_begin")                         \
    X(endnote_end, "endnote_end")                             \
    X(note_mark, "note_mark")                                 \
    X(endnote_mark, "endnote_mark")                           \
    X(note_block_separator, "note_block_separator")           \
    X(annotation_begin, "annotation_begin")                   \
    X(annotation_end, "annotation_end")                       \
    X(hidden_begin, "hidden_begin")                           \
    X(hidden_end, "hidden_end")                               \
    X(hidden_text, "hidden_text")

// Tags are plain pointers, one per member, while aliases are split between a directly indexed
// table and a hash map. None of these pointers owns its text: whatever must be freed belongs to a
// block handed to keep(), and nothing else may free it. Replacing a tag or alias leaves the old
// block in place until the personality is destroyed. The unique_ptr members forbid copying, so two
// personalities cannot free the same block. The const methods here build nothing on demand, so
// concurrent reads need no lock once the loading calls have finished.
struct Personality {
// The tag list is expanded here for the members and again for the tag_names table, so one new X
// line adds the field, its configuration name and its share of the record size together. The name
// argument goes unused in this expansion. Each pointer starts null and holds null until something
// is assigned to it, which differs from pointing at an empty text.
#define TROVIX_TAG_FIELD(field, name) const char *field = nullptr;
    TROVIX_TAGS(TROVIX_TAG_FIELD)
#undef TROVIX_TAG_FIELD
    // No personality file can name these two, so they stay empty.
    const char *chars_nonbreaking_hyphen = nullptr;
    const char *chars_optional_hyphen = nullptr;

    // Where its files, and the conversions' charmap files, are found.
    SearchPath path;
    // What loading it counted, the start of each conversion's figure.
    Allocations loaded;

    // Gives the text set for a code point, or null when it has none. The near range costs an index
    // computation and a bit test, and anything outside it goes to the hash map. The pointer refers
    // to text the personality keeps, so the caller must not free it or use it after the
    // personality is gone. A later set_alias() for the same code point does not change a pointer
    // already returned.
    const char *alias(int32_t code_point) const
    {
        // Shifts the range so that -32768 becomes index 0 and 65535 becomes 98303. The conversion
        // to unsigned comes before the addition because signed addition could overflow for a large
        // code point, which is undefined, while unsigned arithmetic wraps. It also lets one
        // comparison test both ends of the range, since values below -32768 wrap to very large
        // indexes.
        uint32_t i = static_cast<uint32_t>(code_point) + near_first;
        // Code point 65, for example, gives index 32833, which is bit 1 of word 513, as 513 * 64
        // is 32832. The table may not exist yet, so the pointer is tested before the word is read.
        // The shift binds tighter than the &, so the expression isolates that single bit.
        if (i < near_count) {
            // The set bits first: a document of many distinct characters
            // without aliases reads them (12 KB) and not the texts' 768 KB.
            if (!near_ || !(near_->set[i / 64] >> (i % 64) & 1))
                return nullptr;
            // A set bit means set_alias() has stored a text at this index, so the entry needs no
            // further test. Both arrays use the same index, one by element and the other by bit.
            return near_->text[i];
        }
        // With no far aliases there is nothing to find, so the hash computation is skipped. This
        // keeps a run of code points above 65535 cheap for a personality that names none of them.
        if (far_aliases_.empty())
            return nullptr;
        // The lookup uses find() and not operator[], which would insert an empty entry for each
        // miss. Such an insertion would modify the map during what has to be a pure read, and is
        // not permitted in a const method.
        auto it = far_aliases_.find(code_point);
        return it == far_aliases_.end() ? nullptr : it->second;
    }
    // Tests the shared count and not the table, because a personality whose aliases all lie
    // outside the near range has no table and still has aliases.
    bool has_aliases() const { return alias_count_ > 0; }
    // How many code points have an alias.
    size_t alias_count() const { return alias_count_; }
    // Points the alias of a code point at a text (not null) the personality
    // keeps, replacing an earlier one.  Returns whether the code point had one.
    bool set_alias(int32_t code_point, const char *text)
    {
        // The same mapping as in alias(), and the two must stay identical or a stored text would
        // be looked up elsewhere. At the edges, 65536 becomes 98304, which equals near_count and
        // so goes to the hash map, and -32769 wraps to 4294967295 and goes there too.
        uint32_t i = static_cast<uint32_t>(code_point) + near_first;
        bool existed;
        // The table is made before any bit, text or count changes. If its allocation throws
        // std::bad_alloc, the aliases already set and their count are left as they were.
        if (i < near_count) {
            if (!near_)
                make_near_table();
            // Set code points are noted apart, so that a page of texts is
            // written before it is read: a read of an untouched page maps
            // the zero page, and the write after it faults once more.
            uint64_t &word = near_->set[i / 64];
            // The 1 has to be 64 bits wide, because the shift can reach 63 and shifting a plain
            // int that far is undefined. Code point -3 shows it: its index is 32765, which is word
            // 511 and bit 61.
            uint64_t bit = uint64_t(1) << (i % 64);
            // The old bit is read before it is set on the next line. In the other order each call
            // would report an existing alias and the count would stay at zero.
            existed = (word & bit) != 0;
            word |= bit;
            // Overwrites any earlier pointer without freeing what it pointed to, since that text
            // may lie in the middle of a block shared with other tags and aliases.
            near_->text[i] = text;
        } else {
            // Here operator[] is wanted: it creates a missing entry with a null pointer, so null
            // marks a code point seen for the first time. That is why the text must not be null. A
            // stored null would look new on the next call and be counted twice. The reference
            // avoids a second lookup for the store.
            const char *&slot = far_aliases_[code_point];
            existed = slot != nullptr;
            slot = text;
        }
        // The negated flag adds 1 for a new code point and 0 for a replacement. Setting 8212 twice
        // thus returns false and then true and leaves the count at 1. Both branches come through
        // here, so the count covers near and far aliases alike, and it is reached only after the
        // text has been stored.
        alias_count_ += !existed;
        return existed;
    }
    // Takes over a malloc'd block, a tag's text or a loaded file that tags
    // and aliases point into, keeping it as long as the personality.
    const char *keep(char *block);

private:
    // The code points \uN can name, -32768 to 65535, have a table of their
    // own, made on the first alias; the rare others are looked up by hash.
    static constexpr uint32_t near_first = 32768;
    // The 32768 negative values and the 65536 from zero up make 98304 entries. This is a multiple
    // of 64, giving exactly 1536 words of bits. A new size must stay such a multiple, or the
    // division would round down and the last indexes would fall beyond the bit array.
    static constexpr uint32_t near_count = 32768 + 65536;
    // Deleter for memory that came from malloc or calloc. The default deleter of unique_ptr would
    // use delete, which must not be applied to such memory. It has no state, and unique_ptr calls
    // it only for a pointer that is not null.
    struct Free {
        void operator()(void *p) const { free(p); }
    };
    // One allocation holds both arrays, so they appear and vanish together. The type has only
    // plain pointers and integers and needs no constructor, which lets make_near_table() obtain it
    // zeroed from calloc. A member that needs construction would break that, and one that needs
    // destruction would be missed by the deleter, which only frees memory.
    struct NearTable {
        // An entry has meaning only where its bit in the set array is 1, and readers go by the
        // bit, not by whether the pointer is null.
        const char *text[near_count];
        // One bit per entry of the text array: index i is bit i % 64 of word i / 64. A bit is
        // never cleared, as an alias can be replaced but not removed.
        uint64_t set[near_count / 64];
    };
    // Null until the first alias in the near range is set, so a personality with no such alias
    // does not pay for the table. Both alias() and set_alias() have to test for this.
    std::unique_ptr<NearTable, Free> near_;
    // Allocates the table with all bits clear and throws std::bad_alloc on failure. It is to be
    // called only while there is no table, since it would replace an existing one and lose the
    // aliases in it without adjusting the count.
    void make_near_table();
    // Holds the code points below -32768 or above 65535, keyed by their unshifted value. No code
    // point is in both stores, because the range test alone decides which one is used.
    std::unordered_map<int32_t, const char *> far_aliases_;
    // The number of distinct code points across both stores, kept up to date by set_alias() so
    // that asking for it needs no scan.
    size_t alias_count_ = 0;
    // Owns the memory behind the texts, one element per block and not per text. When the vector
    // grows it moves the owning pointers but not the blocks themselves, so tags and aliases that
    // point into them remain valid.
    std::vector<std::unique_ptr<char, Free>> blocks_;
};

using TagField = const char *Personality::*;

// Ties a configuration name to the member it stands for. Given a matching entry, code can read or
// assign the tag as p.*field without a branch for each name. The member pointer belongs to no
// particular object, so one constant table serves every personality.
struct TagName {
    const char *name;
    TagField field;
};
// Entries follow the order of the tag list. The extern here matters for the definition too: a
// const object at namespace scope is otherwise private to its source file, and other files could
// not link to it.
extern const TagName tag_names[];
// Needed by users of the table because its declaration gives no array bound, so sizeof cannot be
// applied to it outside the file that defines it.
extern const size_t tag_name_count;

// The configuration name of a tag ("chars.bullet" for chars_bullet).
const char *tag_config_name(TagField f);

// What the allocation figure counts for the personality record itself: a
// text per tag and the alias list.
size_t personality_record_size();

}  // namespace trovix

#endif
