// The document information group: title, keywords and author through their
// own tags; comments, counts, dates and the hyperlink base as comments.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "base/text.h"
#include "internal.h"

namespace trovix {

namespace {

using P = Personality;

const char *const month_strings[12] = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December",
};

// The text of an information subgroup: text words through the personality
// as body text is written, escaped bytes decoded with the document
// encoding, \uN characters with their fallback skipped; groups inside it
// are its text too, but for \* destinations; other control words are
// passed over.  The text after each word (the keywords' comma) follows the
// escaped bytes that come right after the word, since they belong to it:
// caf\'e9 is one word.
class InfoText {
public:
    InfoText(Conversion &c, const char *after_each_word) : c_(c), after_(after_each_word) {}
    void words(Word first, int uc, int depth);
    void finish()
    {
        flush_iconv_input(c_);
        lone_surrogate();
        if (after_due_)
            c_.out.puts(after_);
    }

private:
    void lone_surrogate()
    {
        if (c_.walk.high_surrogate) {
            c_.walk.high_surrogate = 0;
            write_code_point(c_, 0xFFFD, 0xFFFD);
        }
    }
    void text(const char *s);
    Conversion &c_;
    const char *after_;
    bool after_due_ = false;
    int fallback_left_ = 0;  // characters of a \u fallback still to skip
};

void InfoText::text(const char *s)
{
    size_t len = strlen(s);
    size_t k = len < static_cast<size_t>(fallback_left_) ? len : static_cast<size_t>(fallback_left_);
    fallback_left_ -= static_cast<int>(k);
    if (k == len)
        return;
    lone_surrogate();
    if (after_due_) {
        flush_iconv_input(c_);
        c_.out.puts(after_);
    }
    print_with_special_exprs(c_, s + k, len - k);
    after_due_ = after_ != nullptr;
}

void InfoText::words(Word first, int uc, int depth)
{
    for (Word w = first; w != NO_WORD; w = c_.tree.next(w)) {
        const char *s = c_.tree.string(w);
        if (s == nullptr) {
            Word inner = c_.tree.child(w);
            const char *is = inner != NO_WORD ? c_.tree.string(inner) : nullptr;
            fallback_left_ = 0;
            if (is && strcmp(is, "\\*") != 0 && depth < 1000)
                words(inner, uc, depth + 1);
            continue;
        }
        if (s[0] != '\\') {
            text(s);
        } else if (fallback_left_ > 0) {
            fallback_left_--;  // an escape or a control word is one character
        } else if (s[1] == '\'' && s[2] && s[3]) {
            lone_surrogate();
            accumulate_iconv_input(c_, h2toi(s + 2));
        } else if (names_unicode(s) && s[2] == 'c') {
            uc = parse_int(s + 3);
        } else if (names_unicode(s)) {
            flush_iconv_input(c_);
            int param = parse_int(s + 2);
            if (unicode_char_written(c_, param)) {
                unicode_char(c_, param);
                fallback_left_ = uc;
            }
        }
    }
}

void info_text(Conversion &c, Word first, const char *after_each_word, int uc)
{
    InfoText t(c, after_each_word);
    t.words(first, uc, 0);
    t.finish();
}

// The date of \creatim and the like: \yrN \moN \dyN \hrN \minN.
void dump_date(Conversion &c, Word w)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    for (Word cur = w; cur != NO_WORD; cur = c.tree.next(cur)) {
        const char *s = c.tree.string(cur);
        if (s == nullptr)
            return;
        if (s[0] != '\\')
            continue;
        const char *k = s + 1;
        auto digit = [](char ch) { return isdigit(static_cast<unsigned char>(ch)) != 0; };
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
            c.diag.warning("bogus month");
            return;
        }
    }
    if (year != 0 && month >= 1 && month <= 12 && day != 0)
        c.out.printf("%d %s %d ", day, month_strings[month - 1], year);
    if (minute != 0 && hour != 0)
        c.out.printf("%02d:%02d ", hour, minute);
}

void date_comment(Conversion &c, const char *label, Word e)
{
    begin_comment(c);
    c.out.puts(label);
    Word next = c.tree.next(e);
    if (next != NO_WORD)
        dump_date(c, next);
    end_comment(c);
}

void count_comment(Conversion &c, const char *label, const char *number)
{
    begin_comment(c);
    c.out.puts(label);
    comment_text(c, number);
    end_comment(c);
}

void text_between(Conversion &c, TagField begin, Word rest, const char *after, TagField end,
                  int uc)
{
    tag(c, begin);
    info_text(c, rest, after, uc);
    tag(c, end);
}

void info_subgroup(Conversion &c, Word e, int uc)
{
    const char *s = c.tree.string(e);
    Word rest = c.tree.next(e);
    if (!strcmp(s, "\\title")) {
        text_between(c, &P::document_title_begin, rest, nullptr, &P::document_title_end, uc);
    } else if (!strcmp(s, "\\keywords")) {
        text_between(c, &P::document_keywords_begin, rest, ",", &P::document_keywords_end, uc);
    } else if (!strcmp(s, "\\author")) {
        text_between(c, &P::document_author_begin, rest, nullptr, &P::document_author_end, uc);
    } else if (!strcmp(s, "\\comment")) {
        begin_comment(c);
        c.out.puts("comments: ");
        info_text(c, rest, nullptr, uc);
        end_comment(c);
    } else if (!strncmp(s, "\\nofpages", 9)) {
        count_comment(c, "total pages: ", s + 9);
    } else if (!strncmp(s, "\\nofwords", 9)) {
        count_comment(c, "total words: ", s + 9);
    } else if (!strncmp(s, "\\nofchars", 9) && isdigit(static_cast<unsigned char>(s[9]))) {
        count_comment(c, "total chars: ", s + 9);
    } else if (!strcmp(s, "\\creatim")) {
        date_comment(c, "creation date: ", e);
    } else if (!strcmp(s, "\\printim")) {
        date_comment(c, "last printed: ", e);
    } else if (!strcmp(s, "\\buptim")) {
        date_comment(c, "last backup: ", e);
    } else if (!strcmp(s, "\\revtim")) {
        date_comment(c, "revision date: ", e);
    }
}

void hyperlink_base(Conversion &c, Word e)
{
    Word next = c.tree.next(e);
    const char *base = next != NO_WORD ? c.tree.string(next) : nullptr;
    begin_comment(c);
    c.out.puts("hyperlink base: ");
    if (base)
        comment_text(c, base);
    else
        c.out.puts("(none)");
    end_comment(c);
}

// The subgroups from w on.  {\upr{...}{\*\ud{...}}} holds them twice: the
// Unicode ones of \ud are read.
void info_groups(Conversion &c, Word w, int uc, int depth)
{
    for (Word g = w; g != NO_WORD; g = c.tree.next(g)) {
        const char *s = c.tree.string(g);
        if (s && names_unicode(s) && s[2] == 'c')
            uc = parse_int(s + 3);
        if (!c.tree.is_group(g))
            continue;
        Word e = c.tree.child(g);
        if (e == NO_WORD)
            continue;
        if (c.tree.is_group(e))
            break;
        if (!strcmp(c.tree.string(e), "\\upr")) {
            bool found;
            Word alt = unicode_alternative(c.tree, e, &found);
            if (depth < 1000)
                info_groups(c, found ? alt : c.tree.next(e), uc, depth + 1);
            continue;
        }
        // A personality without comments writes the document alone: the
        // information is read as always, and none of it is written.
        if (!c.opt.inline_mode) {
            if (!c.comments)
                c.out.begin_discard();
            info_subgroup(c, e, uc);
            if (!c.comments)
                c.out.end_discard();
        }
        if (!strcmp(c.tree.string(e), "\\hlinkbase"))
            hyperlink_base(c, e);
    }
}

void process_info_group(Conversion &c, Word w)
{
    maybeopeniconv(c);
    if (w == NO_WORD) {
        // The converter's remark, so a comment: as text it would stand
        // before the body (where LaTeX does not allow text).
        begin_comment(c);
        c.out.puts("AUTHOR'S COMMENT: \\info command is null!");
        end_comment(c);
        return;
    }
    c.decode.writing_header_text = true;
    info_groups(c, w, c.walk.unicode_skip_count, 0);
    c.decode.writing_header_text = false;
}

}  // namespace

Next cmd_info(Conversion &c, const Invocation &w)
{
    process_info_group(c, c.tree.next(w.word));
    return Next::SkipGroup;
}

}  // namespace trovix
