// Page headers and footers: {\header ...}, {\footer ...} and their variants
// for left (l), right (r) and first (f) pages.  A personality with the
// page_header or page_footer tags gets the first page's header before the
// body and its footer after it, one of each: with \titlepg the first-page
// variant (a first page without one has none), else the plain one, else the
// right-page one.  They are the groups of the \rtf group itself before the
// body's first \pard, \par or \sect there, where writers put them (copies in LibreOffice's page
// style table are not), looked for in the first words read ahead of the
// conversion: a document is not read whole for them.  Every
// other header and footer, and all of them under a personality without the
// tags, are left out.
#include <cstring>

#include "base/text.h"
#include "internal.h"

namespace trovix {

namespace {

using P = Personality;

bool writes_headers(const Personality &p)
{
    return p.page_header_begin || p.page_header_end;
}

bool writes_footers(const Personality &p)
{
    return p.page_footer_begin || p.page_footer_end;
}

// How far the search reads ahead: words of the \rtf group, and bytes of
// text read.
constexpr Word look_ahead = Word(1) << 16;
constexpr size_t look_ahead_bytes = size_t(1) << 20;

// The groups of one kind: plain, first page, right page.
struct Variants {
    Word plain = NO_WORD, first = NO_WORD, right = NO_WORD;
    void note(Word w, const char *variant)
    {
        Word *slot = variant[0] == 0       ? &plain
                     : !strcmp(variant, "f") ? &first
                     : !strcmp(variant, "r") ? &right
                                             : nullptr;
        if (slot && *slot == NO_WORD)
            *slot = w;
    }
    Word chosen(bool title_page) const
    {
        if (title_page)
            return first;
        return plain != NO_WORD ? plain : right;
    }
};

}  // namespace

void find_page_parts(Conversion &c, Word root)
{
    const Personality &p = c.p;
    if (!writes_headers(p) && !writes_footers(p))
        return;
    const WordTree &t = c.tree;
    Word rtf = root;
    while (rtf != NO_WORD && !t.is_group(rtf))
        rtf = t.next(rtf);
    if (rtf == NO_WORD)
        return;
    Variants headers, footers;
    bool title_page = false;
    Word words = 0;
    size_t until = t.text_bytes() + look_ahead_bytes;
    for (Word w = t.child(rtf); w != NO_WORD && words++ < look_ahead && t.text_bytes() < until;
         w = t.next(w)) {
        if (t.is_group(w) && !t.read_to_end(w, until))
            break;
        const char *s = t.string(w);
        if (s) {
            if (!strcmp(s, "\\sect") || !strcmp(s, "\\par") || !strcmp(s, "\\pard"))
                break;
            if (!strncmp(s, "\\titlepg", 8) && (s[8] == 0 || s[8] == '-' || (s[8] >= '0' && s[8] <= '9')))
                title_page = s[8] == 0 || parse_int(s + 8) != 0;
            continue;
        }
        Word e = t.child(w);
        const char *es = e != NO_WORD ? t.string(e) : nullptr;
        if (es && !strncmp(es, "\\header", 7) && strlen(es) <= 8)
            headers.note(e, es + 7);
        else if (es && !strncmp(es, "\\footer", 7) && strlen(es) <= 8)
            footers.note(e, es + 7);
    }
    if (writes_headers(p))
        c.pages.header = headers.chosen(title_page);
    if (writes_footers(p)) {
        c.pages.footer = footers.chosen(title_page);
        c.pages.footer_depth = 3;  // the \rtf group's groups hold words of depth 3
        // The footer is written after the body: its words are kept.
        if (c.pages.footer != NO_WORD)
            c.tree.pin(c.pages.footer, t.end_of(c.pages.footer - 1));
    }
}

namespace {

// A header or footer is a part of its own: a table of the body around it
// does not take its text, and a table in it ends with it.  In blocks it is
// a container of its own: what the body has open closes before it (the
// header comes first in the body, or ends the block it interrupts), and its
// own blocks close before its end tag.
void walk_page_part(Conversion &c, Word first, int depth, TagField begin, TagField end)
{
    TableState around = c.tables;
    c.tables = TableState{};
    starting_body(c);
    Flow body;
    if (c.blocks.on) {
        blocks_end(c);
        body = c.blocks.body;
        c.blocks.body = Flow{};
    }
    tag(c, begin);
    walk_chain(c, first, depth);
    if (c.blocks.on)
        blocks_end(c);
    if (c.tables.within_table)
        end_table(c);
    tag(c, end);
    if (c.blocks.on)
        c.blocks.body = body;
    c.tables = around;
}

}  // namespace

// \header and the like: the first page's header is written where it
// stands, as the beginning of the body; every other one is left out here.
Next cmd_page_part(Conversion &c, const Invocation &w)
{
    if (w.word == c.pages.header && w.word != NO_WORD)
        walk_page_part(c, c.tree.next(w.word), c.walk.depth, &P::page_header_begin,
                       &P::page_header_end);
    return Next::SkipGroup;
}

void write_page_footer(Conversion &c)
{
    if (c.pages.footer != NO_WORD)
        walk_page_part(c, c.tree.next(c.pages.footer), c.pages.footer_depth,
                       &P::page_footer_begin, &P::page_footer_end);
}

}  // namespace trovix
