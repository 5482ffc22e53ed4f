// The document walker: writes the frame of the output document and walks
// the word tree group by group.  Each group gets its own attribute frame
// and alignment; text words are written through the personality, a few
// control words are interpreted here and every other one goes through the
// control-word table.
#include <cctype>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "base/stop.h"
#include "base/text.h"
#include "rtf/runs.h"
#include "internal.h"

namespace trovix {

namespace {

using P = Personality;

// Groups nested deeper than this are left out.
constexpr int max_depth = 1000;

// The state of one group's walk.
struct Frame {
    int depth;
    int align = ALIGN_LEFT;
    bool paragraph_begun = false;
    bool cell_ended = false;
    // \ucN holds for the rest of the group and the groups inside it.
    int saved_unicode_skip;
    // Characters still to skip after a \u character: the RTF writer's
    // fallback for readers that do not know \u.
    int fallback_left = 0;
};

void vcomment(Conversion &c, const char *format, va_list ap)
{
    std::string text = vformat(format, ap);
    begin_comment(c);
    c.out.write(text.data(), text.size());
    end_comment(c);
}

// The first word the conversion may still look at: the walk's, or an
// earlier one that the field list or the link decision of a chain not yet
// left holds.
Word oldest_needed(const Conversion &c, Word at)
{
    Word low = at;
    for (const FieldGroups &l : c.fields.lists)
        if (l.from != NO_WORD && l.last >= at && l.from < low)
            low = l.from;
    const LinkDecision &d = c.fields.link;
    if (d.from != NO_WORD && d.last >= at && d.from < low)
        low = d.from;
    return low;
}

class Walker {
public:
    // The document's walk (`releases`) lets the tree go of what it has
    // passed; a walk of a part inside it does not.
    Walker(Conversion &c, Word first, int depth, bool releases = false)
        : c_(c), walk_(c.tree, first), depth_(depth), releases_(releases)
    {
    }
    void run();

private:
    void begin_group(int depth);
    void end_group();
    void text_word(Word w, const char *s, size_t len);
    void begin_text();
    void one_word(Word w, const char *s, size_t len);
    void text_before_note(Word w, const char *s, size_t len);
    void escape_run(Word w, const char *s, size_t len);
    void unicode_run(Word w, const char *s, size_t len);
    void escaped_byte(int byte);
    void write_text(const char *text, size_t len);
    void control_word(Word w, const char *s);
    void run_row(Word w, const ControlWord &row, bool has_param, int param);
    bool skipped_in_note(Word w, const char *&s, size_t &len);
    void begin_paragraph()
    {
        Frame &f = frames_.back();
        if (!f.paragraph_begun)
            starting_paragraph_align(c_, f.align);
        f.paragraph_begun = true;
    }

    Conversion &c_;
    TreeWalk walk_;
    int depth_;  // of the chain the walk starts with
    bool releases_;
    std::vector<Frame> frames_;
    std::string word_;  // one word of a run, for word tags
    // While a text that is not the end of its word's goes through
    // one_word: the writer's mark of a note after the word is not in it.
    bool inside_word_ = false;
};

void Walker::run()
{
    begin_group(depth_);
    for (;;) {
        TreeWalk::Event e = walk_.next();
        if (releases_ && e <= TreeWalk::Group && c_.tree.worth_releasing(walk_.word()))
            c_.tree.release_before(oldest_needed(c_, walk_.word()));
        switch (e) {
        case TreeWalk::Text:
            text_word(walk_.word(), walk_.text(), walk_.length());
            break;
        case TreeWalk::Group: {
            settle_surrogate(c_);
            Frame &f = frames_.back();
            f.fallback_left = 0;  // a group ends a \u fallback
            c_.notes.mark_pre = c_.notes.mark_drop = 0;
            begin_paragraph();
            if (c_.tree.is_empty_group(walk_.word()))
                break;
            if (f.depth + 1 > max_depth) {
                c_.diag.warning("Max group depth reached");
                break;
            }
            walk_.enter();
            begin_group(f.depth + 1);
            break;
        }
        case TreeWalk::Exit:
            end_group();
            break;
        case TreeWalk::End:
            return;
        }
    }
}

void Walker::begin_group(int depth)
{
    if (c_.blocks.on)
        blocks_group_begin(c_);
    else
        check_for_table(c_);
    attrstack_push(c_);
    Frame f;
    f.depth = depth;
    f.saved_unicode_skip = c_.walk.unicode_skip_count;
    frames_.push_back(f);
}

void Walker::end_group()
{
    settle_surrogate(c_);
    Frame f = frames_.back();
    frames_.pop_back();
    c_.walk.unicode_skip_count = f.saved_unicode_skip;
    picture_group_end(c_, f.depth);
    // Escaped bytes still pending are text of this group: they are written
    // while its formatting is still open ({\b caf\'e9} is bold to the end).
    flush_iconv_input_at_group_end(c_);
    c_.decode.iconv_cur = 0;
    if (f.cell_ended)
        attr_drop_all(c_);
    else
        attr_pop_all(c_);
    if (f.paragraph_begun)
        ending_paragraph_align(c_, f.align);
    attrstack_drop(c_);
    reopen_document_converter(c_);
    if (c_.blocks.on)
        blocks_group_end(c_, f.depth);
    if (c_.notes.on)
        notes_group_end(c_, f.depth);
}

// Text, and a picture's data, start the body, the table cell and the
// paragraph.
void Walker::begin_text()
{
    if (!c_.walk.have_printed_body)
        starting_body(c_);
    if (c_.tables.within_table || c_.blocks.on)
        starting_text(c_);
    begin_paragraph();
}

void Walker::write_text(const char *text, size_t len)
{
    begin_text();
    if (c_.pictures.within) {
        picture_data(c_, text, frames_.back().depth);
    } else {
        add_line_chars(c_, len);
        tag(c_, &P::word_begin);
        print_with_special_exprs(c_, text, len);
        tag(c_, &P::word_end);
    }
}

// Whether a run holds raw bytes from 0x80, which are decoded as escaped
// bytes are.
bool has_high_byte(const char *s, size_t len)
{
    for (size_t i = 0; i < len; i++)
        if (static_cast<unsigned char>(s[i]) >= 0x80)
            return true;
    return false;
}

// A run of text is written whole, unless the personality marks every word
// or escaped or raw high bytes wait for a converter that is not there (each
// word tries them again, and says so): then word by word, as they were read
// (see rtf/runs.h).
__attribute__((always_inline)) inline void Walker::text_word(Word w, const char *s, size_t len)
{
    if (s[0] == '\\') {
        if (is_escape_run(s, len))
            escape_run(w, s, len);
        else if (s[1] == 'u' && is_unicode_run(s, len))
            unicode_run(w, s, len);
        else
            one_word(w, s, len);
        return;
    }
    bool by_word = c_.p.word_begin != nullptr || c_.p.word_end != nullptr ||
                   (!c_.fonts.desc.valid() && (c_.decode.iconv_cur > 0 || has_high_byte(s, len)));
    if (!by_word) {
        one_word(w, s, len);
        return;
    }
    const bool was_inside = inside_word_;
    for_each_word(s, len, [&](const char *p, size_t n) {
        word_.assign(p, n);
        inside_word_ = was_inside || p + n < s + len;
        one_word(w, word_.c_str(), n);
    });
    inside_word_ = was_inside;
}

// A run of escapes (rtf/runs.h) is its escapes one by one.  While no note
// mark, \u fallback or lone surrogate waits, an escape only starts the text
// and hands its byte on, which is done here without the word's way through
// one_word; the text once started, the escapes after it only hand theirs on.
void Walker::escape_run(Word w, const char *s, size_t len)
{
    bool begun = false;  // the body, cell and paragraph, for the bytes that follow
    for (size_t i = 0; i + 4 <= len; i += 4) {
        const Frame &f = frames_.back();
        if (c_.notes.skipped > 0 || c_.notes.trim_word != NO_WORD || f.fallback_left > 0 ||
            c_.walk.high_surrogate) {
            const char one[5] = {s[i], s[i + 1], s[i + 2], s[i + 3], 0};
            one_word(w, one, 4);
            begun = false;
            continue;
        }
        if (!begun) {
            escaped_byte(h2toi(s + i + 2));
            begun = true;
            continue;
        }
        // Handing bytes on changes none of what was looked at above: the
        // rest of the run goes the same way.
        for (; i + 4 <= len; i += 4)
            accumulate_iconv_input(c_, h2toi(s + i + 2));
        return;
    }
}

// A run of Unicode characters with their fallbacks (rtf/runs.h) is its
// words one by one.  The way one_word takes them is cut short: no note
// skips a word of the run (those are words of a note's own chain, which
// holds no runs) and \uN never settles a surrogate.
__attribute__((noinline)) void Walker::unicode_run(Word w, const char *s, size_t len)
{
    // What the characters' fast way needs of the state; nothing that way
    // changes it, so it is looked at again only after another way.
    bool settled = false;
    NoteState &n = c_.notes;
    if (n.on && (n.mark_pre | n.mark_drop) == 0) {
        n.mark_checked = w;  // for the characters \uN's handler takes
        if (notes_mark_may_follow(c_.tree, w, false))
            notes_mark_ahead(c_, w, false);
    }
    for_each_unicode(s, len, [&](const UnicodeChar &u) {
        Frame &f = frames_.back();
        int unit = u.param < 0 ? u.param + 65536 : u.param;
        bool plain = u.fallback_len == 1 && plain_unit(unit);
        if (plain && !settled && f.fallback_left == 0 && c_.walk.unicode_skip_count == 1 &&
            !c_.walk.high_surrogate && c_.decode.iconv_cur == 0 && n.skipped == 0 &&
            n.trim_word == NO_WORD && n.mark_pre == 0 && n.mark_drop == 0) {
            // Writing a character begins nothing, so one beginning serves
            // the characters after it.
            c_.walk.depth = f.depth;
            starting_body(c_);
            starting_text(c_);
            settled = true;
        }
        if (plain && settled) {
            // Most characters: a plain unit with a one-character fallback,
            // and nothing waiting.  What \uN's
            // handler does for it, and the fallback left out, without the
            // way through the table.
            write_code_point(c_, u.param, unit);
            c_.walk.unicode_fallback = 1;
            return;
        }
        settled = false;
        if (f.fallback_left > 0) {
            f.fallback_left--;  // the fallback of an earlier one
        } else {
            if (c_.decode.iconv_cur > 0)
                flush_iconv_input(c_);
            run_row(w, unicode_row(), true, u.param);
        }
        Frame &now = frames_.back();
        if (now.fallback_left > 0 && u.fallback_len != 2) {
            now.fallback_left--;  // one character, and no space after it
        } else {
            char word[5] = {};
            memcpy(word, u.fallback, u.fallback_len);
            inside_word_ = u.fallback + u.fallback_len < s + len;
            text_word(w, word, u.fallback_len);  // as the word it was
            inside_word_ = false;
        }
    });
}

// An escaped byte is text: like a text word it starts the body, the table
// row and cell, and the paragraph, so that its characters land inside them
// when they are flushed.
void Walker::escaped_byte(int byte)
{
    if (!c_.walk.have_printed_body)
        starting_body(c_);
    starting_text(c_);
    begin_paragraph();
    accumulate_iconv_input(c_, byte);
}

void Walker::one_word(Word w, const char *s, size_t len)
{
    Frame &f = frames_.back();
    if (c_.notes.skipped > 0 || c_.notes.trim_word != NO_WORD) {
        if (skipped_in_note(w, s, len))
            return;
    }
    bool rest = false;  // of a text after a \u character's fallback
    if (f.fallback_left > 0) {
        // Every character, escaped byte and control word of the fallback
        // counts as one.
        if (s[0] == '\\') {
            f.fallback_left--;
            return;
        }
        size_t k = len < static_cast<size_t>(f.fallback_left) ? len : static_cast<size_t>(f.fallback_left);
        f.fallback_left -= static_cast<int>(k);
        if (k == len)
            return;
        s += k;  // the rest is text as any other
        len -= k;
        rest = true;
    }
    if (c_.walk.high_surrogate && !names_unicode(s))
        settle_surrogate(c_);
    if (c_.decode.iconv_cur > 0 && !(s[0] == '\\' && s[1] == '\''))
        flush_iconv_input(c_);
    if (s[0] == ' ' && c_.walk.within_header && !rest) {
        // Spaces between the header groups are not text; what follows them
        // in a run is.
        size_t n = 1;
        while (n < len && s[n] == ' ')
            n++;
        if (n < len)
            write_text(s + n, len - n);
    } else if (s[0] != '\\') {
        text_before_note(w, s, len);
    } else {
        control_word(w, s);
    }
}

// A text, without the writer's own mark of the note right after it (which
// holds no space: a text that ends in one needs no look).
__attribute__((always_inline)) inline void Walker::text_before_note(Word w, const char *s, size_t len)
{
    size_t mark = 0;
    if (c_.notes.on && len > 0 && s[len - 1] != ' ' && !inside_word_) {
        Word first = c_.tree.first_of_group_after(w);
        if (first != NO_WORD && notes_may_open(c_.tree, first))
            mark = notes_mark_before(c_, first, s, len);
    }
    if (mark == 0) {
        write_text(s, len);
    } else if (mark < len) {
        std::string kept(s, len - mark);
        write_text(kept.c_str(), kept.size());
    }
}

// The start of a note: the writer's mark and tabs the note's own mark
// replaces, and the spaces before its first text.
bool Walker::skipped_in_note(Word w, const char *&s, size_t &len)
{
    NoteState &n = c_.notes;
    for (int i = 0; i < n.skipped; i++)
        if (n.skip[i] == w) {
            n.skip[i] = n.skip[--n.skipped];
            return true;
        }
    if (w == n.trim_word) {
        n.trim_word = NO_WORD;
        while (len > 0 && (*s == ' ' || *s == '\t')) {
            s++;
            len--;
        }
        return len == 0;
    }
    return false;
}

// An escaped backslash or brace is document text: it is written as the
// personality's alias when there is one, so that it cannot open or close a
// group of the output format.
void write_escaped_symbol(Conversion &c, char ch)
{
    starting_body(c);
    starting_text(c);
    const char *alias = c.p.alias(static_cast<unsigned char>(ch));
    if (alias)
        write_atom(c, alias, strlen(alias));
    else
        write_atom(c, &ch, 1);
}

void Walker::control_word(Word w, const char *s)
{
    Frame &f = frames_.back();
    const char *name = s + 1;
    if (name[0] == '\\' || ((name[0] == '{' || name[0] == '}') && name[1] == 0)) {
        write_escaped_symbol(c_, name[0]);
    } else if (name[0] == 'q' && name[1] && name[2] == 0 &&
               (name[1] == 'l' || name[1] == 'r' || name[1] == 'j' || name[1] == 'c')) {
        f.align = name[1] == 'l'   ? ALIGN_LEFT
                  : name[1] == 'r' ? ALIGN_RIGHT
                  : name[1] == 'j' ? ALIGN_JUSTIFY
                                   : ALIGN_CENTER;
        if (c_.blocks.on)
            blocks_align(c_, f.align);
    } else if (name[0] == 'p' && name[1] == 'a' && !strcmp(name, "pard")) {
        if (c_.blocks.on) {
            blocks_pard(c_);
        } else {
            paragraph_end_at_pard(c_, f.align);
            f.paragraph_begun = false;
        }
        f.align = ALIGN_LEFT;
    } else if (name[0] == 'c' && name[1] == 'e' && !strcmp(name, "cell")) {
        if (c_.blocks.on) {
            blocks_cell(c_, false);
        } else {
            cell_end(c_);
            f.cell_ended = true;
        }
    } else if (name[0] == 'r' && name[1] == 'o' && !strcmp(name, "row")) {
        if (c_.blocks.on)
            blocks_row(c_, false);
        else
            row_end(c_);
    } else if (name[0] == '\'' && name[1] && name[2]) {
        escaped_byte(h2toi(name + 1));
    } else if (name[0] == 'u' && name[1] == 'c' && isdigit(static_cast<unsigned char>(name[2]))) {
        c_.walk.unicode_skip_count = parse_int(name + 2);
    } else if (name[0] == 'b' && c_.pictures.within && !c_.tree.binary(w).empty()) {
        // A picture's \bin data goes where its hexadecimal data would.
        begin_text();
        picture_binary(c_, c_.tree.binary(w), f.depth);
        if (c_.opt.debug)
            debug_comment(c_, "%s", "picture is binary");
    } else if (name[0] == 'u' && (isdigit(static_cast<unsigned char>(name[1])) || name[1] == '-')) {
        // \uN, the most frequent word of text in other scripts: its row
        // without a search.
        run_row(w, unicode_row(), true, parse_param(name + 1));
    } else {
        int has_param = 0, param = 0;
        const ControlWord *row = find_command(c_, name, &has_param, &param);
        if (row != nullptr)
            run_row(w, *row, has_param != 0, param);
    }
}

void Walker::run_row(Word w, const ControlWord &row, bool has_param, int param)
{
    Frame &f = frames_.back();
    c_.walk.depth = f.depth;
    c_.walk.unicode_fallback = 0;
    Invocation inv{w, f.align, has_param, param};
    Next next = run_command(c_, row, inv);
    // The handler may have started a table, which pushes no walker frame.
    Frame &now = frames_.back();
    now.fallback_left = c_.walk.unicode_fallback;
    if (row.description && c_.opt.debug)
        debug_comment(c_, "%s", row.description);
    if (next == Next::SkipNextWord)
        walk_.skip_next();
    else if (next == Next::SkipGroup)
        walk_.skip_rest();
}

}  // namespace

void write_tag_present(Conversion &c, TagField f)
{
    const char *t = c.p.*f;
    const PlainTags::Shape &s = c.plain_tags.shape(t);
    if (s.len >= 0 && s.hole < 0)
        c.out.write(t, static_cast<size_t>(s.len));
    else
        write_tag(c.out, c.p, c.diag, f);
}

void tag1(Conversion &c, TagField f, const char *arg)
{
    const char *t = c.p.*f;
    if (t == nullptr)
        return;
    const PlainTags::Shape &s = c.plain_tags.shape(t);
    if (s.len < 0) {
        write_tag(c.out, c.p, c.diag, f, 1, &arg);
    } else if (s.hole < 0) {
        c.out.write(t, static_cast<size_t>(s.len));
    } else {
        c.out.write(t, static_cast<size_t>(s.hole));
        c.out.puts(arg);
        c.out.write(t + s.hole + 1, static_cast<size_t>(s.len - s.hole - 1));
    }
}

void print_banner(Conversion &c)
{
    if (!c.walk.banner_printed) {
        begin_comment(c);
        c.out.puts(" Translation from RTF performed by ");
        c.out.puts("Trovix, version ");
        c.out.printf("%s ", trovix_version());
        end_comment(c);
    }
    c.walk.banner_printed = true;
}

void starting_body(Conversion &c)
{
    if (c.walk.have_printed_body)
        return;
    if (!c.opt.inline_mode) {
        tag(c, &P::header_end);
        tag(c, &P::body_begin);
    }
    c.walk.within_header = false;
    c.walk.have_printed_body = true;
}

void begin_comment(Conversion &c)
{
    if (!c.comments) {
        c.out.begin_discard();
        return;
    }
    tag(c, &P::comment_begin);
}

void end_comment(Conversion &c)
{
    if (!c.comments) {
        c.out.end_discard();
        return;
    }
    tag(c, &P::comment_end);
}

void write_comment(Conversion &c, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    vcomment(c, format, ap);
    va_end(ap);
}

void debug_comment(Conversion &c, const char *format, ...)
{
    if (!c.opt.debug)
        return;
    va_list ap;
    va_start(ap, format);
    vcomment(c, format, ap);
    va_end(ap);
}

void comment_text(Conversion &c, const char *text)
{
    print_translated_text(c, text);
}

// Only the count modulo 8 matters to \tab, so a very long line is kept from
// overflowing by taking off a multiple of 8.
void add_line_chars(Conversion &c, size_t n)
{
    size_t total = static_cast<size_t>(c.walk.total_chars_this_line) + n;
    while (total > (1u << 30))
        total -= 1u << 29;
    c.walk.total_chars_this_line = static_cast<int>(total);
}

void walk_chain(Conversion &c, Word first, int depth)
{
    if (first == NO_WORD)
        return;
    if (depth > max_depth) {
        c.diag.warning("Max group depth reached");
        return;
    }
    // Bytes left pending by the walk around (a lead byte waiting for its
    // trail) are its own: they wait until it goes on.
    DecodeState &d = c.decode;
    std::string pending(d.iconv_buffer, static_cast<size_t>(d.iconv_cur));
    d.iconv_cur = 0;
    int outer_depth = c.walk.depth;
    Walker(c, first, depth).run();
    c.walk.depth = outer_depth;
    c.walk.unicode_fallback = 0;
    memcpy(d.iconv_buffer, pending.data(), pending.size());
    d.iconv_cur = static_cast<int>(pending.size());
}

void convert_tree(Conversion &c, Word root)
{
    if (root == NO_WORD)
        internal_null_param("libtrovix/convert/walker", 86);
    if (!c.opt.inline_mode) {
        tag(c, &P::document_begin);
        tag(c, &P::header_begin);
        tag(c, &P::utf8_encoding);
    }
    print_banner(c);
    c.walk.within_header = true;
    c.walk.have_printed_body = false;
    c.tables.within_table = false;
    find_page_parts(c, root);
    Walker(c, root, 1, true).run();
    if (c.blocks.on)
        blocks_end(c);
    if (c.notes.on)
        notes_write(c);
    if (c.tables.within_table)
        end_table(c);
    write_page_footer(c);
    report_dropped_pictures(c);
    if (!c.opt.inline_mode) {
        // In blocks a document without text has an (empty) body too, so
        // that its head is closed.
        if (c.blocks.on)
            starting_body(c);
        tag(c, &P::body_end);
        tag(c, &P::document_end);
    }
}

}  // namespace trovix
