/*
 * Turns personality tags and document characters into markup and sends the output through one
 * buffer to the current stream. Tags are walked for escapes and placeholders, either straight into
 * the buffer or into a string. A character is converted to a code point, looked up among the
 * personality's aliases, and otherwise given the unisymbol_print tag or written as itself; the
 * answers for single bytes are cached per encoding. Those cached answers depend on aliases and
 * tags, so a change to either must be followed by op_reset_translation, which add_alias calls
 * itself.
 */
#include "output.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unordered_map>
#include <vector>

#include "error.h"
#include "malloc.h"
#include "my_iconv.h"

// ---- The output stream --------------------------------------------------

namespace out_detail {
char buffer[buffer_size];
size_t used = 0;
}  // namespace out_detail

static FILE *stream = nullptr;

void out_set_stream(FILE *f)
{
    // Flushed before the switch, so that text already buffered reaches the stream it was written
    // for.
    out_flush();
    stream = f;
}

FILE *out_stream()
{
    return stream ? stream : stdout;
}

void out_detail::drain()
{
    if (used) {
        fwrite(buffer, 1, used, out_stream());
        used = 0;
    }
}

void out_flush()
{
    out_detail::drain();
    fflush(out_stream());
}

// Takes over from out_write when the piece does not fit in the space left. Draining first keeps
// the output in order. A piece of 65536 bytes or more then goes straight to the stream; a shorter
// one starts the empty buffer, which is why `used` is set to n and not increased by it.
void out_write_slow(const char *s, size_t n)
{
    out_detail::drain();
    if (n >= out_detail::buffer_size) {
        fwrite(s, 1, n, out_stream());
        return;
    }
    memcpy(out_detail::buffer, s, n);
    out_detail::used = n;
}

void out_printf(const char *format, ...)
{
    char small[512];
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(small, sizeof small, format, ap);
    va_end(ap);
    if (n < 0)
        return;
    // vsnprintf returns the length without the terminator: 511 characters still fit in `small`,
    // while 512 need the second pass with 513 bytes.
    if (static_cast<size_t>(n) < sizeof small) {
        out_write(small, static_cast<size_t>(n));
        return;
    }
    std::vector<char> big(static_cast<size_t>(n) + 1);
    // The first vsnprintf has used up the argument list, so it is started again.
    va_start(ap, format);
    vsnprintf(big.data(), big.size(), format, ap);
    va_end(ap);
    out_write(big.data(), static_cast<size_t>(n));
}

// ---- Personality record and tags ----------------------------------------

OutputPersonality *op = nullptr;

const TagName tag_names[] = {
#define TROVIX_TAG_ENTRY(field, name) {name, &OutputPersonality::field},
    TROVIX_TAGS(TROVIX_TAG_ENTRY)
#undef TROVIX_TAG_ENTRY
};
const size_t tag_name_count = sizeof tag_names / sizeof tag_names[0];

OutputPersonality *op_create()
{
    auto *p = static_cast<OutputPersonality *>(my_malloc(sizeof(OutputPersonality)));
    if (p == nullptr)
        error_handler("cannot allocate output personality");
    memset(static_cast<void *>(p), 0, sizeof *p);
    return p;
}

void op_free(OutputPersonality *p)
{
    CHECK_PARAM_NOT_NULL("libtrovix/output", p);
    my_free(p);
}

// Walks a tag as it is written: `literal` gets every character that stands
// for itself, `placeholder` is called at every '%' that is not escaped.  A
// backslash right before '%' is dropped, and that '%' is a literal one.
template <class Literal, class Placeholder>
static void walk_tag(const char *tag, Literal literal, Placeholder placeholder)
{
    // For the tag "a\%b%c", `literal` receives a, %, b and c, and `placeholder` is called once,
    // between b and c. A backslash before any other character is passed on as itself.
    for (size_t i = 0; tag[i]; i++) {
        char c = tag[i];
        if (c == '\\' && tag[i + 1] == '%')
            continue;
        if (c == '%' && !(i > 0 && tag[i - 1] == '\\'))
            placeholder();
        else
            literal(c);
    }
}

// Placeholders take the arguments in order, and spare arguments are ignored. A placeholder with no
// argument left writes nothing, the rest of the tag still goes out, and the result is -1. A null
// tag writes nothing and counts as success.
static int write_tag_args(int n, const char *tag, const char *const *args)
{
    if (tag == nullptr)
        return 0;
    // Plain tags (most of them) go out in one piece.
    if (strpbrk(tag, "%\\") == nullptr) {
        out_puts(tag);
        return 0;
    }
    int used_args = 0;
    bool too_many = false;
    walk_tag(
        tag, [](char c) { out_putc(c); },
        [&] {
            if (used_args < n)
                out_puts(args[used_args++]);
            else
                too_many = true;
        });
    return too_many ? -1 : 0;
}

// The variable arguments must be string pointers, since va_arg reads them as such; a negative n
// counts as none.
int safe_printf(int n, const char *tag, ...)
{
    std::vector<const char *> args(static_cast<size_t>(n > 0 ? n : 0));
    va_list ap;
    va_start(ap, tag);
    for (int i = 0; i < n; i++)
        args[static_cast<size_t>(i)] = va_arg(ap, const char *);
    va_end(ap);
    return write_tag_args(n, tag, args.data());
}

const char *tag_config_name(TagField f)
{
    for (size_t i = 0; i < tag_name_count; i++)
        if (tag_names[i].field == f)
            return tag_names[i].name;
    // The two hyphen tags are compared separately because TROVIX_TAGS, and so tag_names, does not
    // list them.
    if (f == &OutputPersonality::chars_nonbreaking_hyphen)
        return "chars.nonbreaking_hyphen";
    if (f == &OutputPersonality::chars_optional_hyphen)
        return "chars.optional_hyphen";
    return "?";
}

static void report_mismatch(TagField f)
{
    fprintf(stderr, "Tag name \"%s\" do not take so many arguments", tag_config_name(f));
}

static void write_tag_of(OutputPersonality *p, TagField f, int n, const char *const *args)
{
    if (write_tag_args(n, p->*f, args) != 0)
        report_mismatch(f);
}

void write_tag_present(TagField f)
{
    write_tag_of(op, f, 0, nullptr);
}

void write_tag1(TagField f, const char *arg)
{
    write_tag_of(op, f, 1, &arg);
}

// Copies a tag with its escapes undone and the integer in place of its
// first placeholder (later placeholders are dropped); returns the length.
// `out` has room for the tag's length plus 12.
static size_t assemble_into(const char *tag, int value, char *out)
{
    size_t o = 0;
    bool filled = false;
    walk_tag(
        tag, [&](char c) { out[o++] = c; },
        [&] {
            if (!filled)
                o += static_cast<size_t>(format_long(value, out + o));
            filled = true;
        });
    out[o] = 0;
    return o;
}

char *assemble_string(const char *tag, int value)
{
    if (tag == nullptr)
        return nullptr;
    size_t len = strlen(tag);
    char *result = static_cast<char *>(my_malloc(len + 13));
    if (result == nullptr)
        error_handler("Out of memory");
    assemble_into(tag, value, result);
    return result;
}

// ---- Aliases ------------------------------------------------------------

// Aliases keep the Collection's order and replace-in-place rule; an index
// beside the list finds a code point at once, for files with thousands of
// aliases and for the per-character lookups of a conversion.
namespace {
// Maps a code point to its list node: `bmp` covers 0 to 65535 and `other` the rest, negative
// values included. `tail` lets add_alias append without walking the list, and `indexed_head` is
// the list head the index was built from, by which index_for sees that it is out of date. The
// nodes belong to the list, so clearing drops only the pointers to them.
struct AliasIndex {
    Table64K<Collection *> bmp;
    std::unordered_map<int32_t, Collection *> other;
    Collection *tail = nullptr;
    Collection *indexed_head = nullptr;
    void clear()
    {
        bmp.clear();
        other.clear();
        tail = indexed_head = nullptr;
    }
};
std::unordered_map<const OutputPersonality *, AliasIndex> &alias_indexes =
    *new std::unordered_map<const OutputPersonality *, AliasIndex>;

// Outside `bmp` this creates a null entry when there is none, so the caller must fill it at once.
// get_alias uses find instead, because it reads through whatever entry it meets.
Collection **alias_slot(AliasIndex &ix, int32_t cp)
{
    if (cp >= 0 && cp < 65536)
        return &ix.bmp[static_cast<size_t>(cp)];
    return &ix.other[cp];
}

AliasIndex &index_for(OutputPersonality *p)
{
    AliasIndex &ix = alias_indexes[p];
    // Only a different head is noticed. Once an index exists, nodes have to be added through
    // add_alias, since one appended elsewhere would stay unknown to the index.
    if (ix.indexed_head != p->aliases) {
        // The list was built or changed behind the index: index it afresh.
        ix.clear();
        for (Collection *c = p->aliases; c; c = c->next) {
            // With duplicate keys the first node wins, as it would in a search from the head.
            Collection **slot = alias_slot(ix, c->key);
            if (*slot == nullptr)
                *slot = c;
            ix.tail = c;
        }
        ix.indexed_head = p->aliases;
    }
    return ix;
}
}  // namespace

// An existing alias keeps its node and its place in the list and only gets the new text. The reset
// at the end is needed because cached tables may still point to the old one.
void add_alias(OutputPersonality *p, int32_t code_point, const char *text)
{
    AliasIndex &ix = index_for(p);
    Collection **slot = alias_slot(ix, code_point);
    if (*slot) {
        (*slot)->text = text;
    } else {
        Collection *node = add_to_collection(nullptr, code_point, text);
        if (ix.tail)
            ix.tail->next = node;
        else
            p->aliases = node;
        ix.tail = node;
        // The first node changes the list head, so it is recorded here; otherwise the next
        // index_for would build the index again.
        ix.indexed_head = p->aliases;
        *slot = node;
    }
    op_reset_translation();
}

const char *get_alias(OutputPersonality *p, int32_t code_point)
{
    if (p->aliases == nullptr)
        return nullptr;
    AliasIndex &ix = index_for(p);
    if (code_point >= 0 && code_point < 65536) {
        if (ix.bmp.empty())
            return nullptr;
        Collection *c = ix.bmp[static_cast<size_t>(code_point)];
        return c ? c->text : nullptr;
    }
    auto it = ix.other.find(code_point);
    return it == ix.other.end() ? nullptr : it->second->text;
}

// ---- Character translation ----------------------------------------------

namespace {
// One-character results, "the character itself".
char single_chars[256][2];
bool single_ready = false;

// Ties a table to the converter that fills it and to the personality whose aliases and tags it
// reflects. The table and the converter are released together by op_reset_translation.
struct TableSlot {
    OpCharTable *table;
    my_iconv_t desc;
    const OutputPersonality *owner;
};
std::vector<TableSlot> &tables = *new std::vector<TableSlot>;

const char *single(int ch)
{
    if (!single_ready) {
        for (int i = 0; i < 256; i++) {
            single_chars[i][0] = static_cast<char>(i);
            single_chars[i][1] = 0;
        }
        single_ready = true;
    }
    return single_chars[ch];
}

// The result points into the vector, so it is good only until a table is added or the vector is
// cleared.
TableSlot *slot_of(OpCharTable *t)
{
    for (auto &s : tables)
        if (s.table == t)
            return &s;
    return nullptr;
}
}  // namespace

void op_reset_translation()
{
    // The texts made from unisymbol_print go with their table: results of
    // op_translate_char are written out at once, never kept by a caller.
    for (auto &s : tables) {
        // State 3 marks a text made by assemble_string, which goes back through my_free. State 2
        // texts belong to an alias or to single_chars and must be left alone.
        for (int ch = 0; ch < 256; ch++)
            if (s.table->state[ch] == 3)
                my_free(const_cast<char *>(s.table->text[ch]));
        // my_iconv_reset has to come after this, since an open converter may still point to a
        // charmap table.
        my_iconv_close(s.desc);
        free(s.table->encoding);
        free(s.table);
    }
    tables.clear();
}

OpCharTable *op_char_table(OutputPersonality *p, const char *encoding)
{
    for (auto &s : tables)
        if (s.owner == p && strcasecmp(s.table->encoding, encoding) == 0)
            return s.table;
    auto *t = static_cast<OpCharTable *>(calloc(1, sizeof(OpCharTable)));
    if (t == nullptr)
        error_handler("Out of memory");
    t->encoding = strdup(encoding);
    my_iconv_t d = my_iconv_open("UTF-32BE", encoding);
    // Registered before the loop below, because op_char_table_fill finds the converter through
    // slot_of.
    tables.push_back(TableSlot{t, d, p});
    // Printable ASCII is known at once, so text words need no lazy filling.
    for (int ch = 0x20; ch <= 0x7f; ch++)
        op_char_table_fill(t, p, ch);
    return t;
}

// An alias for the code point comes first, then, for bytes above 127, the unisymbol_print tag with
// the code point filled in, then the byte itself. A byte that cannot be converted gets no text and
// state 1, so it is not tried again on the next request.
const char *op_char_table_fill(OpCharTable *t, OutputPersonality *p, int ch)
{
    const char *text = nullptr;
    bool owned = false;
    TableSlot *s = slot_of(t);
    if (!my_iconv_is_valid(s->desc)) {
        // No converter for this encoding: printable ASCII still stands for
        // itself, so the text of the document does not vanish.
        if (ch >= 0x20 && ch <= 0x7e) {
            text = get_alias(p, ch);
            if (text == nullptr)
                text = single(ch);
        }
    } else {
        char in = static_cast<char>(ch);
        // Room for exactly one UTF-32BE code point: a byte that maps to more fails with E2BIG and
        // is left without text.
        char outbuf[4];
        char *inp = &in;
        char *outp = outbuf;
        size_t inleft = 1, outleft = 4;
        // Each byte is converted on its own, from a fresh state; a converter
        // that composes characters gives the character out only when asked
        // to finish.
        bool plain_iconv = s->desc.char_table == nullptr;
        if (plain_iconv)
            iconv(s->desc.iconv_desc, nullptr, nullptr, nullptr, nullptr);
        size_t r = my_iconv(s->desc, &inp, &inleft, &outp, &outleft);
        if (plain_iconv && r != static_cast<size_t>(-1) && outleft == 4)
            r = iconv(s->desc.iconv_desc, nullptr, nullptr, &outp, &outleft);
        if (r != static_cast<size_t>(-1) && outleft == 0) {
            auto *u = reinterpret_cast<unsigned char *>(outbuf);
            // The bytes 00 00 20 AC give 0x20AC, the euro sign. The top byte is made unsigned
            // before the shift, because 0x80 or more shifted by 24 does not fit in a signed int.
            int32_t cp = static_cast<int32_t>((static_cast<uint32_t>(u[0]) << 24) | (u[1] << 16) |
                                              (u[2] << 8) | u[3]);
            text = get_alias(p, cp);
            if (text == nullptr && ch > 127 && p->unisymbol_print) {
                text = assemble_string(p->unisymbol_print, cp);
                owned = true;
            }
            if (text == nullptr)
                text = single(ch);
        }
    }
    size_t len = text ? strlen(text) : 0;
    if (len > 0xffff)
        len = 0xffff;
    t->text[ch] = text;
    t->len[ch] = static_cast<uint16_t>(len);
    t->state[ch] = text ? (owned ? 3 : 2) : 1;
    // This compares pointers, not contents, so an alias that spells the same character does not
    // count as plain.
    t->plain[ch] = text == single(ch) && ch >= 0x20 && ch <= 0x7f;
    return text;
}

const char *op_translate_char(OutputPersonality *p, const char *encoding, int ch)
{
    CHECK_PARAM_NOT_NULL("libtrovix/output", p);
    // The cast turns a negative value into a large one, so a single test covers both ends: -1
    // becomes 4294967295. A byte must therefore arrive as 0 to 255, not as a sign-extended char.
    if (static_cast<unsigned>(ch) > 255) {
        fprintf(stderr, "op_translate_char called with bad char 0x%x\n", ch);
        return nullptr;
    }
    if (no_remap_mode == 1)
        return single(ch);
    OpCharTable *t = op_char_table(p, encoding);
    size_t len;
    return op_char_table_get(t, p, ch, &len);
}

// The unisymbol_print text of a code point.  Texts of the Basic
// Multilingual Plane are made once and kept for the run.
namespace {
struct UnisymbolCache {
    const OutputPersonality *owner = nullptr;
    const char *tag = nullptr;
    Table64K<char *> texts;
    Table64K<uint16_t> lengths;
    std::vector<char> scratch;
};
UnisymbolCache &unisymbols = *new UnisymbolCache;

// The text belongs to the cache and the caller must not free it. For a code point outside 0 to
// 65535, or a tag whose length might not fit in 16 bits, it lies in `scratch` and lasts only until
// the next such call. The tag itself must not be null.
const char *unisymbol_text(OutputPersonality *p, int32_t cp, size_t *len)
{
    UnisymbolCache &c = unisymbols;
    size_t room = strlen(p->unisymbol_print) + 13;
    if (c.owner != p || c.tag != p->unisymbol_print) {
        if (!c.texts.empty())
            for (size_t i = 0; i < 65536; i++)
                free(c.texts[i]);
        c.texts.clear();
        c.lengths.clear();
        c.owner = p;
        c.tag = p->unisymbol_print;
    }
    if (cp < 0 || cp >= 65536 || room > 0xffff) {
        c.scratch.resize(room);
        *len = assemble_into(p->unisymbol_print, cp, c.scratch.data());
        return c.scratch.data();
    }
    size_t i = static_cast<size_t>(cp);
    if (c.texts[i] == nullptr) {
        char buf[256];
        // Built with the full room first and then copied to a block of its exact size, since up to
        // 65536 of these texts are kept.
        char *tmp = room <= sizeof buf ? buf : static_cast<char *>(malloc(room));
        size_t n = assemble_into(p->unisymbol_print, cp, tmp);
        c.texts[i] = static_cast<char *>(malloc(n + 1));
        memcpy(c.texts[i], tmp, n + 1);
        c.lengths[i] = static_cast<uint16_t>(n);
        if (tmp != buf)
            free(tmp);
    }
    *len = c.lengths[i];
    return c.texts[i];
}
}  // namespace

char *op_translate_buffer(OutputPersonality *p, const char *units, int bytes)
{
    size_t cap = 1000;
    char *result = static_cast<char *>(malloc(cap));
    if (result == nullptr) {
        fprintf(stderr, "trovix: out of memory (op_translate_buffer 1, %d)\n", 0);
        return nullptr;
    }
    size_t len = 0;
    // One to three bytes left over at the end are ignored, and fewer than four in all give an
    // empty string.
    int n = bytes / 4;
    auto *u = reinterpret_cast<const unsigned char *>(units);
    char low[2] = {0, 0};
    for (int i = 0; i < n; i++, u += 4) {
        int32_t cp = static_cast<int32_t>((static_cast<uint32_t>(u[0]) << 24) | (u[1] << 16) |
                                          (u[2] << 8) | u[3]);
        const char *piece = get_alias(p, cp);
        size_t plen;
        if (piece == nullptr && cp > 127 && p->unisymbol_print) {
            piece = unisymbol_text(p, cp, &plen);
        } else if (piece == nullptr) {
            low[0] = static_cast<char>(cp & 0xff);
            piece = low;
            plen = 1;
        } else {
            plen = strlen(piece);
        }
        // The extra 1 keeps a byte for the terminator. The capacity doubles while it is below
        // 100000 and then grows by 100000 at a time: 1000, 2000 and so on to 64000, 128000, then
        // 228000.
        while (len + plen + 1 >= cap) {
            size_t grow = cap < 100000 ? cap : 100000;
            char *bigger = static_cast<char *>(realloc(result, cap + grow));
            if (bigger == nullptr) {
                fprintf(stderr, "trovix: out of memory (op_translate_buffer 2, %d)\n",
                        static_cast<int>(cap));
                free(result);
                return nullptr;
            }
            result = bigger;
            cap += grow;
        }
        memcpy(result + len, piece, plen);
        len += plen;
    }
    result[len] = 0;
    return result;
}

// ---- Font sizes ---------------------------------------------------------

namespace {
// The two tag arrays below follow this order, and the indexes used in std_fontsize are positions
// in it, so the three must change together.
const int std_sizes[8] = {8, 10, 12, 14, 18, 24, 36, 48};
const TagField size_begin[8] = {
    &OutputPersonality::fontsize8_begin,  &OutputPersonality::fontsize10_begin,
    &OutputPersonality::fontsize12_begin, &OutputPersonality::fontsize14_begin,
    &OutputPersonality::fontsize18_begin, &OutputPersonality::fontsize24_begin,
    &OutputPersonality::fontsize36_begin, &OutputPersonality::fontsize48_begin};
const TagField size_end[8] = {
    &OutputPersonality::fontsize8_end,  &OutputPersonality::fontsize10_end,
    &OutputPersonality::fontsize12_end, &OutputPersonality::fontsize14_end,
    &OutputPersonality::fontsize18_end, &OutputPersonality::fontsize24_end,
    &OutputPersonality::fontsize36_end, &OutputPersonality::fontsize48_end};

int size_index(int size)
{
    for (int i = 0; i < 8; i++)
        if (std_sizes[i] == size)
            return i;
    return -1;
}

// A size halfway between two standard sizes goes to the larger: 16 lies between 14 and 18 and
// gives index 4, which is 18.
int nearest_index(int size)
{
    if (size <= 8) return 0;
    if (size <= 10) return 1;
    if (size <= 12) return 2;
    if (size <= 15) return 3;
    if (size <= 20) return 4;
    if (size <= 29) return 5;
    if (size <= 41) return 6;
    return 7;
}

// Writes exactly one tag for the size from the given family of tags.
void std_fontsize(OutputPersonality *p, int size, const TagField tags[8], TagField generic)
{
    int idx = size_index(size);
    if (idx >= 0 && p->*tags[idx]) {
        write_tag_of(p, tags[idx], 0, nullptr);
        return;
    }
    if (p->*generic) {
        char num[16];
        snprintf(num, sizeof num, "%d", size);
        const char *arg = num;
        write_tag_of(p, generic, 1, &arg);
        return;
    }
    int start;
    // A standard size without its own tag starts at the next larger one, so 10 starts at 12. For
    // 36 and 48 the search upwards is skipped and the fallback list decides.
    if (idx >= 0)
        start = idx >= 6 ? -1 : idx + 1;
    else
        start = nearest_index(size);
    if (start >= 0) {
        for (int i = start; i <= 6; i++) {
            if (p->*tags[i]) {
                write_tag_of(p, tags[i], 0, nullptr);
                return;
            }
        }
        // Size 42 starts at index 7, skips the loop and is settled here; 41 gets here only when
        // the tag for 36 is missing. Sizes up to 40 go on to the fallback list instead.
        if (size > 40 && p->*tags[7]) {
            write_tag_of(p, tags[7], 0, nullptr);
            return;
        }
    }
    static const int fallback[5] = {2, 3, 1, 4, 0};  // 12, 14, 10, 18, 8
    for (int i : fallback) {
        if (p->*tags[i]) {
            write_tag_of(p, tags[i], 0, nullptr);
            return;
        }
    }
    error_handler("output personality lacks sufficient font size change capability");
}
}  // namespace

void op_begin_std_fontsize(OutputPersonality *p, int size)
{
    CHECK_PARAM_NOT_NULL("libtrovix/output", p);
    std_fontsize(p, size, size_begin, &OutputPersonality::fontsize_begin);
}

void op_end_std_fontsize(OutputPersonality *p, int size)
{
    CHECK_PARAM_NOT_NULL("libtrovix/output", p);
    std_fontsize(p, size, size_end, &OutputPersonality::fontsize_end);
}
