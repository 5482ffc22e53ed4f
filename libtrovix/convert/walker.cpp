// The document walker: writes the frame of the output document and walks
// the word tree group by group.  Each group gets its own attribute frame
// and alignment; text words are written through the personality, a few
// control words are interpreted here and every other one goes through the
// dispatch table.
#include <cctype>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "convert.h"
#include "error.h"
#include "internal.h"
#include "util.h"

int within_header = 1;
int have_printed_body = 0;
int banner_printed = 0;
int total_chars_this_line = 0;

// Groups nested deeper than this are left out.
static constexpr int max_depth = 1000;

void print_banner()
{
    if (!banner_printed) {
        TAG(comment_begin);
        out_puts(" Translation from RTF performed by ");
        out_puts("Trovix, version ");
        out_printf("%s ", trovix_version);
        TAG(comment_end);
    }
    banner_printed = 1;
}

void starting_body()
{
    if (have_printed_body)
        return;
    if (!inline_mode) {
        TAG(header_end);
        TAG(body_begin);
    }
    within_header = 0;
    have_printed_body = 1;
}

static void vcomment(const char *format, va_list ap)
{
    char small[512];
    va_list copy;
    va_copy(copy, ap);
    int n = vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    TAG(comment_begin);
    if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
        out_write(small, static_cast<size_t>(n));
    } else if (n >= 0) {
        std::vector<char> big(static_cast<size_t>(n) + 1);
        vsnprintf(big.data(), big.size(), format, ap);
        out_write(big.data(), static_cast<size_t>(n));
    }
    TAG(comment_end);
}

void write_comment(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    vcomment(format, ap);
    va_end(ap);
}

void debug_comment(const char *format, ...)
{
    if (!debug_mode)
        return;
    va_list ap;
    va_start(ap, format);
    vcomment(format, ap);
    va_end(ap);
}

void word_print(Word root)
{
    CHECK_PARAM_NOT_NULL("libtrovix/convert/walker", root);
    if (!inline_mode) {
        TAG(document_begin);
        TAG(header_begin);
        TAG(utf8_encoding);
    }
    print_banner();
    within_header = 1;
    have_printed_body = 0;
    within_table = 0;
    word_print_core(root, 1);
    if (within_table)
        end_table();
    if (!inline_mode) {
        TAG(body_end);
        TAG(document_end);
    }
}

int walk_depth = 0;
int unicode_skip_count = 1;
int unicode_fallback = 0;

// Only the count modulo 8 matters to \tab, so a very long line is kept
// from overflowing by taking off a multiple of 8.
void add_line_chars(size_t n)
{
    size_t total = static_cast<size_t>(total_chars_this_line) + n;
    while (total > (1u << 30))
        total -= 1u << 29;
    total_chars_this_line = static_cast<int>(total);
}

void word_print_core(Word w, int depth)
{
    if (depth > max_depth) {
        warning_handler("Max group depth reached");
        return;
    }
    CHECK_PARAM_NOT_NULL("libtrovix/convert/walker", w);
    check_for_table();
    attrstack_push();

    int align = ALIGN_LEFT;
    bool paragraph_begun = false;
    bool cell_ended = false;
    // \ucN holds for the rest of the group and the groups inside it.
    const int saved_unicode_skip = unicode_skip_count;
    // Characters still to skip after a \u character: the RTF writer's
    // fallback for readers that do not know \u.
    int fallback_left = 0;

    auto write_text = [&](const char *text, size_t len) {
        if (!have_printed_body)
            starting_body();
        if (within_table)
            starting_text();
        if (!paragraph_begun)
            starting_paragraph_align(align);
        paragraph_begun = true;
        if (within_picture) {
            picture_data(text, depth);
        } else {
            add_line_chars(len);
            TAG(word_begin);
            print_with_special_exprs(text);
            TAG(word_end);
        }
    };

    for (Word cur = w; cur != NO_WORD;) {
        const char *s = word_string(cur);
        Word next = word_next(cur);

        if (fallback_left > 0) {
            // Every character, escaped byte and control word of the fallback
            // counts as one; a group ends it.
            if (s == nullptr) {
                fallback_left = 0;
            } else if (s[0] == '\\') {
                fallback_left--;
                cur = next;
                continue;
            } else {
                size_t len = word_length(cur);
                size_t k = len < static_cast<size_t>(fallback_left) ? len : static_cast<size_t>(fallback_left);
                fallback_left -= static_cast<int>(k);
                if (k < len) {
                    if (iconv_cur > 0)
                        flush_iconv_input();
                    write_text(s + k, len - k);
                }
                cur = next;
                continue;
            }
        }

        if (iconv_cur > 0 && s && !(s[0] == '\\' && s[1] == '\''))
            flush_iconv_input();

        if (s == nullptr) {
            // A nested group.
            if (!paragraph_begun)
                starting_paragraph_align(align);
            paragraph_begun = true;
            Word child = word_child(cur);
            if (child != NO_WORD)
                word_print_core(child, depth + 1);
        } else if (s[0] == ' ' && within_header) {
            // Spaces between the header groups are not text.
        } else if (s[0] != '\\') {
            write_text(s, word_length(cur));
        } else {
            const char *name = s + 1;
            if (name[0] == '\\') {
                starting_body();
                starting_text();
                const char *alias = get_alias(op, '\\');
                if (alias)
                    out_puts(alias);
                else
                    out_putc('\\');
            } else if ((name[0] == '{' || name[0] == '}') && name[1] == 0) {
                // An escaped brace is document text: like the backslash it is
                // written as the personality's alias when there is one, so
                // that it cannot open or close a group of the output format.
                starting_body();
                starting_text();
                const char *alias = get_alias(op, name[0]);
                if (alias)
                    out_puts(alias);
                else
                    out_putc(name[0]);
            } else if (name[0] == 'q' && name[1] && name[2] == 0 &&
                       (name[1] == 'l' || name[1] == 'r' || name[1] == 'j' || name[1] == 'c')) {
                align = name[1] == 'l'   ? ALIGN_LEFT
                        : name[1] == 'r' ? ALIGN_RIGHT
                        : name[1] == 'j' ? ALIGN_JUSTIFY
                                         : ALIGN_CENTER;
            } else if (name[0] == 'p' && !strcmp(name, "pard")) {
                paragraph_end_at_pard(align);
                paragraph_begun = false;
                align = ALIGN_LEFT;
            } else if (name[0] == 'c' && !strcmp(name, "cell")) {
                cell_end();
                cell_ended = true;
            } else if (name[0] == 'r' && !strcmp(name, "row")) {
                row_end();
            } else if (name[0] == '\'' && name[1] && name[2]) {
                // An escaped byte is text: like a text word it starts the
                // body, the table row and cell, and the paragraph, so that
                // its characters land inside them when they are flushed.
                if (!have_printed_body)
                    starting_body();
                starting_text();
                if (!paragraph_begun)
                    starting_paragraph_align(align);
                paragraph_begun = true;
                accumulate_iconv_input(h2toi(name + 1));
            } else if (name[0] == 'u' && name[1] == 'c' && isdigit(static_cast<unsigned char>(name[2]))) {
                unicode_skip_count = parse_int(name + 2);
            } else {
                int has_param = 0, param = 0;
                const CommandEntry *entry = find_command(name, &has_param, &param);
                if (entry) {
                    int result = 0;
                    if (entry->handler) {
                        walk_depth = depth;
                        unicode_fallback = 0;
                        result = entry->handler(cur, align, static_cast<char>(has_param), param);
                        fallback_left = unicode_fallback;
                    }
                    if (entry->description && debug_mode)
                        debug_comment("%s", entry->description);
                    if (result == 2) {
                        next = next != NO_WORD ? word_next(next) : NO_WORD;
                    } else if (result != 0) {
                        break;
                    }
                }
            }
        }
        cur = next;
    }

    // End of the group.
    unicode_skip_count = saved_unicode_skip;
    picture_group_end(depth);
    // Escaped bytes still pending are text of this group: they are written
    // while its formatting is still open ({\b caf\'e9} is bold to the end).
    flush_iconv_input_at_group_end();
    iconv_cur = 0;
    if (cell_ended)
        attr_drop_all();
    else
        attr_pop_all();
    if (paragraph_begun)
        ending_paragraph_align(align);
    attrstack_drop();
    reopen_document_converter();
}

void convert_reset()
{
    walker_reset();
    paragraphs_reset();
    fonts_reset();
    decode_reset();
    colors_reset();
    info_reset();
    fields_reset();
    pictures_reset();
    attr_reset();
}

void walker_reset()
{
    within_header = 1;
    have_printed_body = 0;
    banner_printed = 0;
    total_chars_this_line = 0;
    walk_depth = 0;
    unicode_skip_count = 1;
    unicode_fallback = 0;
}
