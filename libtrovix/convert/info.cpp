// The document information group: title, keywords and author through their
// own tags; comments, counts, dates and the hyperlink base as comments.
#include <cctype>
#include <cstring>

#include "error.h"
#include "internal.h"
#include "util.h"

static const char *hyperlink_base = nullptr;

static const char *const month_strings[12] = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December",
};

namespace {

// The text of an information subgroup: text words through the personality
// as body text is written, escaped bytes decoded with the document
// encoding; groups and other control words are passed over.  The text
// after each word (the keywords' comma) follows the escaped bytes that
// come right after the word, since they belong to it: caf\'e9 is one word.
void info_text(Word first, const char *after_each_word)
{
    bool after_due = false;
    for (Word w = first; w != NO_WORD; w = word_next(w)) {
        const char *s = word_string(w);
        if (s == nullptr)
            continue;
        if (s[0] != '\\') {
            if (after_due) {
                flush_iconv_input();
                out_puts(after_each_word);
            }
            print_with_special_exprs(s);
            after_due = after_each_word != nullptr;
        } else if (s[1] == '\'' && s[2] && s[3]) {
            accumulate_iconv_input(h2toi(s + 2));
        }
    }
    flush_iconv_input();
    if (after_due)
        out_puts(after_each_word);
}

void date_comment(const char *label, Word e)
{
    TAG(comment_begin);
    out_puts(label);
    Word next = word_next(e);
    if (next != NO_WORD)
        word_dump_date(next);
    TAG(comment_end);
}

void count_comment(const char *label, const char *number)
{
    TAG(comment_begin);
    out_puts(label);
    comment_text(number);
    TAG(comment_end);
}

void info_subgroup(Word e)
{
    const char *s = word_string(e);
    Word rest = word_next(e);
    if (!strcmp(s, "\\title")) {
        TAG(document_title_begin);
        info_text(rest, nullptr);
        TAG(document_title_end);
    } else if (!strcmp(s, "\\keywords")) {
        TAG(document_keywords_begin);
        info_text(rest, ",");
        TAG(document_keywords_end);
    } else if (!strcmp(s, "\\author")) {
        TAG(document_author_begin);
        info_text(rest, nullptr);
        TAG(document_author_end);
    } else if (!strcmp(s, "\\comment")) {
        TAG(comment_begin);
        out_puts("comments: ");
        info_text(rest, nullptr);
        TAG(comment_end);
    } else if (!strncmp(s, "\\nofpages", 9)) {
        count_comment("total pages: ", s + 9);
    } else if (!strncmp(s, "\\nofwords", 9)) {
        count_comment("total words: ", s + 9);
    } else if (!strncmp(s, "\\nofchars", 9) && isdigit(static_cast<unsigned char>(s[9]))) {
        count_comment("total chars: ", s + 9);
    } else if (!strcmp(s, "\\creatim")) {
        date_comment("creation date: ", e);
    } else if (!strcmp(s, "\\printim")) {
        date_comment("last printed: ", e);
    } else if (!strcmp(s, "\\buptim")) {
        date_comment("last backup: ", e);
    } else if (!strcmp(s, "\\revtim")) {
        date_comment("revision date: ", e);
    }
}

}  // namespace

void process_info_group(Word w)
{
    maybeopeniconv();
    if (w == NO_WORD) {
        out_puts("AUTHOR'S COMMENT: \\info command is null!\n");
        return;
    }
    writing_header_text = 1;
    for (Word g = w; g != NO_WORD; g = word_next(g)) {
        if (!word_is_group(g))
            continue;
        Word e = word_child(g);
        if (e == NO_WORD)
            continue;
        if (word_is_group(e))
            break;
        if (!inline_mode)
            info_subgroup(e);
        if (!strcmp(word_string(e), "\\hlinkbase")) {
            Word next = word_next(e);
            const char *base = next != NO_WORD ? word_string(next) : nullptr;
            TAG(comment_begin);
            out_puts("hyperlink base: ");
            if (base)
                comment_text(base);
            else
                out_puts("(none)");
            TAG(comment_end);
            hyperlink_base = base;
        }
    }
    writing_header_text = 0;
}

int cmd_info(Word w, int, char, int)
{
    process_info_group(word_next(w));
    return 1;
}

void word_dump_date(Word w)
{
    CHECK_PARAM_NOT_NULL("libtrovix/convert/info", w);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    for (Word cur = w; cur != NO_WORD; cur = word_next(cur)) {
        const char *s = word_string(cur);
        if (s == nullptr)
            return;
        if (s[0] != '\\')
            continue;
        const char *k = s + 1;
        auto digit = [](char c) { return isdigit(static_cast<unsigned char>(c)) != 0; };
        if (!strncmp(k, "yr", 2) && digit(k[2]))
            year = atoi(k + 2);
        else if (!strncmp(k, "mo", 2) && digit(k[2]))
            month = atoi(k + 2);
        else if (!strncmp(k, "dy", 2) && digit(k[2]))
            day = atoi(k + 2);
        else if (!strncmp(k, "min", 3) && digit(k[3]))
            minute = atoi(k + 3);
        else if (!strncmp(k, "hr", 2) && digit(k[2]))
            hour = atoi(k + 2);
        if (month > 12) {
            warning_handler("bogus month");
            return;
        }
    }
    if (year != 0 && month >= 1 && month <= 12 && day != 0)
        out_printf("%d %s %d ", day, month_strings[month - 1], year);
    if (minute != 0 && hour != 0)
        out_printf("%02d:%02d ", hour, minute);
}

void info_reset()
{
    hyperlink_base = nullptr;
}
