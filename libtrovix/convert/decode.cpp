// Input text decoding.  The 7-bit characters of text words are written one
// character at a time through the encoding in force; bytes written as \'hh
// escapes, and bytes from 0x80 up written raw, are gathered and converted in
// runs through the document converter, so that multibyte characters (code
// pages 932, 936, 949, 950) may span several escapes.  The runs of one-byte
// code pages go through a table of what each byte decodes to instead, which
// gives the same characters without a call of the converter per run.
#include <cerrno>
#include <cstring>
#include <strings.h>
#include <string>

#include "internal.h"

namespace trovix {

void open_document_converter(Conversion &c, const char *encoding)
{
    FontState &f = c.fonts;
    DecodeState &d = c.decode;
    if (encoding == f.current_is || f.current_encoding == encoding) {
        if (encoding == f.default_encoding)
            f.current_is = encoding;  // a constant name (groups end mostly here)
        if (f.desc.valid()) {
            // Same encoding: a fresh start of the same converter (which it
            // is already when it converted nothing since the last one).
            if (f.desc.is_iconv() && d.converter_used)
                iconv(f.desc.iconv_desc, nullptr, nullptr, nullptr, nullptr);
            d.converter_used = false;
            return;
        }
        if (d.failed_encoding == encoding)
            return;
    }
    f.desc = c.charmaps.release(f.desc);
    f.desc = c.charmaps.open("UTF-32BE", encoding);
    d.converter_used = false;
    if (f.desc.valid())
        d.failed_encoding.clear();
    else
        d.failed_encoding = encoding;
    set_current_encoding(c, encoding);
}

namespace {

const char *frame_encoding(Conversion &c)
{
    const char *enc = attr_get_param(c, ATTR_ENCODING);
    return enc && enc[0] ? enc : c.fonts.default_encoding;
}

// Writes converted UTF-32BE text; a NUL in it ends what is written.
void write_units(Conversion &c, const char *units, size_t bytes)
{
    if (bytes == 0)
        return;
    std::string &text = c.decode.text;  // kept, so that no run allocates
    // With a line limit the run goes out a few characters at a time, so
    // that a break can fall between two of them.
    size_t step = c.walk.long_line ? 4 * 16 : bytes;
    for (size_t at = 0; at < bytes; at += step) {
        text.clear();
        c.tr.translate_units(units + at, bytes - at < step ? bytes - at : step, text);
        size_t len = strlen(text.c_str());
        if (len > 0 && !c.decode.writing_header_text) {
            starting_body(c);
            starting_text(c);
        }
        write_atom(c, text.data(), len);
        if (len < text.size())
            return;  // a NUL ends what is written
    }
}

// Converters that compose characters (CP1255 and CP1258 in glibc) hold the
// last character of a run back until they see what follows it; at the end
// of a run it is taken out, so that no character stays behind.
void drain_converter(Conversion &c)
{
    Converter desc = c.fonts.desc;
    if (!desc.is_iconv() || desc.table != nullptr)
        return;
    char work[64];
    char *outp = work;
    size_t outleft = sizeof work;
    iconv(desc.iconv_desc, nullptr, nullptr, &outp, &outleft);
    write_units(c, work, sizeof work - outleft);
}

// The multibyte code pages: a character is one byte or two.
bool multibyte(const std::string &encoding)
{
    for (const char *e : {"CP932", "CP936", "CP949", "CP950", "CP1361"})
        if (strcasecmp(encoding.c_str(), e) == 0)
            return true;
    return false;
}

// Code pages whose bytes do not decode one by one: the multibyte ones and
// those whose converter composes a letter with the accents after it.  The
// others show it too, when their bytes are first decoded.
bool decodes_in_sequences(const std::string &encoding)
{
    return multibyte(encoding) || strcasecmp(encoding.c_str(), "CP1255") == 0 ||
           strcasecmp(encoding.c_str(), "CP1258") == 0;
}

// The byte table of the encoding in force, made on its first use.
ByteTable *byte_table(Conversion &c)
{
    DecodeState &d = c.decode;
    if (d.current_bytes && d.bytes_generation == c.fonts.encoding_generation)
        return d.current_bytes;
    ByteTable *t = nullptr;
    for (auto &made : d.byte_tables)
        if (made->encoding == c.fonts.current_encoding)
            t = made.get();
    if (t == nullptr) {
        auto made = std::make_unique<ByteTable>();
        made->encoding = c.fonts.current_encoding;
        made->usable = !decodes_in_sequences(made->encoding);
        if (multibyte(made->encoding)) {
            made->pairs = std::make_unique<PairTable>();
            for (uint32_t &v : made->pairs->single)
                v = PairTable::unknown;
        }
        for (uint32_t &cp : made->cp)
            cp = ByteTable::unknown;
        t = made.get();
        d.byte_tables.push_back(std::move(made));
    }
    d.current_bytes = t;
    d.bytes_generation = c.fonts.encoding_generation;
    return t;
}

// One byte decoded on its own, from a fresh start of the converter, which
// is left fresh.  A byte that the converter cannot end a character with,
// holds back, or makes more than one character of leaves the table unusable.
uint32_t decode_alone(Converter desc, unsigned char byte, bool &usable)
{
    char in = static_cast<char>(byte), out[16];
    char *inp = &in, *outp = out;
    size_t inleft = 1, outleft = sizeof out;
    errno = 0;
    size_t r = convert(desc, &inp, &inleft, &outp, &outleft);
    int err = errno;
    uint32_t cp = ByteTable::rejected;
    if (r == static_cast<size_t>(-1)) {
        usable = usable && err == EILSEQ && inleft == 1;
    } else {
        size_t produced = sizeof out - outleft;
        if (desc.table == nullptr)
            iconv(desc.iconv_desc, nullptr, nullptr, &outp, &outleft);  // what it held back
        auto *u = reinterpret_cast<unsigned char *>(out);
        if (produced == 4 && outleft == sizeof out - 4)
            cp = (static_cast<uint32_t>(u[0]) << 24) | (u[1] << 16) | (u[2] << 8) | u[3];
        else
            usable = false;
    }
    if (desc.table == nullptr)
        iconv(desc.iconv_desc, nullptr, nullptr, nullptr, nullptr);
    return cp;
}

// Characters decoded through a table, written in the pieces the converter
// would give: up to a byte it refuses (flush there), or as many as its
// output buffer holds.
class Pieces {
public:
    explicit Pieces(Conversion &c) : c_(c) {}
    // A code point, or `rejected` (the same in both tables) for a refused
    // byte.
    void take(uint32_t cp)
    {
        static_assert(ByteTable::rejected == PairTable::rejected);
        if (cp == ByteTable::rejected)
            flush();
        else
            put(cp);
    }
    void put(uint32_t cp)
    {
        units_[k_] = static_cast<char>(cp >> 24);
        units_[k_ + 1] = static_cast<char>(cp >> 16);
        units_[k_ + 2] = static_cast<char>(cp >> 8);
        units_[k_ + 3] = static_cast<char>(cp);
        k_ += 4;
        if (k_ == sizeof units_)
            flush();
    }
    void flush()
    {
        write_units(c_, units_, k_);
        k_ = 0;
    }

private:
    Conversion &c_;
    char units_[DecodeState::buffer_size];
    size_t k_ = 0;
};

// What an iconv converter makes of one sequence of bytes alone, from a
// fresh start, which it is left at: a code point when it takes all of them
// for one character, `rejected` when it refuses the first byte, `lead`
// when it waits for more, `odd` for anything else.
uint32_t probe(Converter desc, const unsigned char *bytes, size_t n)
{
    char in[2] = {static_cast<char>(bytes[0]), static_cast<char>(n > 1 ? bytes[1] : 0)};
    char out[16];
    char *inp = in, *outp = out;
    size_t inleft = n, outleft = sizeof out;
    errno = 0;
    size_t r = iconv(desc.iconv_desc, &inp, &inleft, &outp, &outleft);
    int err = errno;
    uint32_t v = PairTable::odd;
    if (r == static_cast<size_t>(-1)) {
        if (inleft == n && outleft == sizeof out)
            v = err == EILSEQ ? PairTable::rejected : err == EINVAL ? PairTable::lead : v;
    } else {
        iconv(desc.iconv_desc, nullptr, nullptr, &outp, &outleft);  // what it held back
        auto *u = reinterpret_cast<unsigned char *>(out);
        if (inleft == 0 && outleft == sizeof out - 4)
            v = (static_cast<uint32_t>(u[0]) << 24) | (u[1] << 16) | (u[2] << 8) | u[3];
        if (v >= PairTable::odd)
            v = PairTable::odd;  // no code point is that large
    }
    iconv(desc.iconv_desc, nullptr, nullptr, nullptr, nullptr);
    return v;
}

// The run of escaped bytes of a multibyte code page through its pair
// table, when the converter treats every sequence of it in one of the
// usual ways; false, with nothing written, otherwise.  As through the
// converter: the characters in the pieces its output buffer holds, a
// refused byte skipped (a refused pair is its first byte refused), and a
// lead byte at the end kept for the bytes that complete it.
bool decode_by_pairs(Conversion &c, PairTable &t)
{
    DecodeState &d = c.decode;
    Converter desc = c.fonts.desc;
    if (!desc.is_iconv() || desc.table != nullptr)
        return false;
    auto *bytes = reinterpret_cast<const unsigned char *>(d.iconv_buffer);
    size_t n = static_cast<size_t>(d.iconv_cur);
    // Decoded whole before anything is written, since a sequence the
    // tables do not cover leaves the whole run to the converter.
    uint32_t cps[DecodeState::buffer_size];
    size_t m = 0;
    bool lead_at_end = false;
    for (size_t i = 0; i < n;) {
        uint32_t &one = t.single[bytes[i]];
        if (one == PairTable::unknown)
            one = probe(desc, bytes + i, 1);
        if (one == PairTable::odd)
            return false;
        if (one != PairTable::lead) {
            cps[m++] = one;
            i++;
            continue;
        }
        if (i + 1 == n) {
            lead_at_end = true;
            break;
        }
        if (t.pair.empty())
            t.pair.assign(1 << 16, PairTable::unknown);
        uint32_t &two = t.pair[bytes[i] << 8 | bytes[i + 1]];
        if (two == PairTable::unknown)
            two = probe(desc, bytes + i, 2);
        if (two == PairTable::odd || two == PairTable::lead)
            return false;
        cps[m++] = two;
        i += two == PairTable::rejected ? 1 : 2;
    }
    Pieces out(c);
    for (size_t k = 0; k < m; k++)
        out.take(cps[k]);
    out.flush();
    if (lead_at_end) {
        d.iconv_buffer[0] = static_cast<char>(bytes[n - 1]);
        d.iconv_cur = 1;
    } else {
        d.iconv_cur = 0;
    }
    return true;
}

// The run of escaped bytes through the table of its encoding, when every
// byte of it decodes on its own, and then gone; false, with nothing
// written, otherwise.
// The characters are written in the pieces the converter gives: up to a
// byte it rejects (which is skipped), or as many as its output buffer holds.
bool decode_by_table(Conversion &c)
{
    DecodeState &d = c.decode;
    ByteTable *t = byte_table(c);
    if (t->pairs)
        return decode_by_pairs(c, *t->pairs);
    auto *bytes = reinterpret_cast<const unsigned char *>(d.iconv_buffer);
    size_t n = static_cast<size_t>(d.iconv_cur);
    for (size_t i = 0; i < n && t->usable; i++)
        if (t->cp[bytes[i]] == ByteTable::unknown)
            t->cp[bytes[i]] = decode_alone(c.fonts.desc, bytes[i], t->usable);
    if (!t->usable)
        return false;
    Pieces out(c);
    for (size_t i = 0; i < n; i++)
        out.take(t->cp[bytes[i]]);
    out.flush();
    d.iconv_cur = 0;
    return true;
}

}  // namespace

void reopen_document_converter(Conversion &c)
{
    open_document_converter(c, frame_encoding(c));
}

void maybeopeniconv(Conversion &c)
{
    if (c.fonts.desc.valid())
        return;
    open_document_converter(c, frame_encoding(c));
}

void accumulate_iconv_input(Conversion &c, int byte)
{
    DecodeState &d = c.decode;
    if (d.iconv_cur > DecodeState::buffer_size - 2)
        flush_iconv_input(c);
    // Bytes that cannot be converted stay pending; what does not fit then
    // is dropped.
    if (d.iconv_cur > DecodeState::buffer_size - 2)
        return;
    d.iconv_buffer[d.iconv_cur++] = static_cast<char>(byte);
}

void flush_iconv_input(Conversion &c)
{
    DecodeState &d = c.decode;
    if (d.iconv_cur <= 0) {
        d.iconv_cur = 0;
        return;
    }
    maybeopeniconv(c);
    if (!c.fonts.desc.valid()) {
        c.diag.text("trovix: flush: iconv not ready!\n");
        return;
    }
    if (d.use_byte_tables && decode_by_table(c))
        return;
    d.converter_used = true;
    char *in = d.iconv_buffer;
    size_t inleft = static_cast<size_t>(d.iconv_cur);
    for (;;) {
        char work[DecodeState::buffer_size];
        char *outp = work;
        size_t outleft = sizeof work;
        errno = 0;
        size_t r = convert(c.fonts.desc, &in, &inleft, &outp, &outleft);
        int err = errno;
        size_t produced = sizeof work - outleft;
        if (r != static_cast<size_t>(-1) || err == E2BIG) {
            write_units(c, work, produced);
            if (inleft == 0) {
                drain_converter(c);
                d.iconv_cur = 0;
                return;
            }
            if (r != static_cast<size_t>(-1) && produced == 0) {
                d.iconv_cur = 0;
                return;
            }
            continue;
        }
        if (err == EINVAL) {
            // The run ends inside a multibyte character: keep its start for
            // the bytes that complete it.
            write_units(c, work, produced);
            memmove(d.iconv_buffer, in, inleft);
            d.iconv_cur = static_cast<int>(inleft);
            return;
        }
        // A byte the converter rejects: keep what converted before it, skip
        // it, and go on with the rest of the run.
        write_units(c, work, produced);
        in++;
        inleft--;
        if (inleft == 0) {
            drain_converter(c);
            d.iconv_cur = 0;
            return;
        }
    }
}

void flush_iconv_input_at_group_end(Conversion &c)
{
    // A converter that could not be opened for this group's encoding: its
    // bytes are reported and dropped, not decoded in another code page.
    if (c.decode.iconv_cur > 0 && !c.fonts.desc.valid() && !c.fonts.current_encoding.empty()) {
        c.diag.text("trovix: flush: iconv not ready!\n");
        c.decode.iconv_cur = 0;
        return;
    }
    flush_iconv_input(c);
}

namespace {

// Characters that stand for themselves, broken where the line grows past
// its limit.
void write_run(Conversion &c, const char *s, size_t n)
{
    if (c.blocks.line_start_at == c.out.written()) {
        write_line_start(c, s, n);
        return;
    }
    while (c.walk.long_line && n > 0 && c.out.column() + n > c.walk.long_line) {
        size_t room = c.out.column() < c.walk.long_line ? c.walk.long_line - c.out.column() : 0;
        c.out.write(s, room);
        s += room;
        n -= room;
        tag(c, &Personality::long_line_break);
    }
    c.out.write(s, n);
}

// The translation table of the encoding in force, looked up again only when
// the encoding changes.
CharTable *current_char_table(Conversion &c)
{
    DecodeState &d = c.decode;
    if (d.current_table == nullptr || d.table_generation != c.fonts.encoding_generation) {
        d.current_table = c.tr.table(c.fonts.current_encoding.c_str());
        d.table_generation = c.fonts.encoding_generation;
    }
    return d.current_table;
}

}  // namespace

// Text that starts a line may read as markup there (a Markdown list item
// "- x" or "1. x", a heading underline "==="): where the written text of a
// line begins with a character of the personality's line_start_characters,
// or with a number of up to nine digits and such a character, that
// character is written after line_start_escape.
void write_line_start(Conversion &c, const char *s, size_t n)
{
    BlockState &b = c.blocks;
    size_t i = 0;
    while (i < n && b.line_start_digits < 9 && s[i] >= '0' && s[i] <= '9') {
        i++;
        b.line_start_digits++;
    }
    if (i == n) {
        c.out.write(s, n);
        b.line_start_at = c.out.written();  // a number so far: still the line's start
        return;
    }
    if (s[i] != 0 && strchr(c.p.line_start_characters, s[i])) {
        c.out.write(s, i);
        tag(c, &Personality::line_start_escape);
        s += i;
        n -= i;
    }
    c.out.write(s, n);
}

namespace {

// The raw bytes of one text word on their way to the converter.
class RawBytes {
public:
    explicit RawBytes(Conversion &c) : c_(c) {}
    void add(unsigned char b)
    {
        accumulate_iconv_input(c_, b);
        pending_ = true;
    }
    // Before a 7-bit byte: the raw bytes before it are converted.  When
    // they end inside a multibyte character (a Shift-JIS lead byte), this
    // byte is its trail byte and joins them: true.  A space is no trail
    // byte of any code page but ends a word: the bytes after it go as in a
    // word of their own (a lead byte before it waits, as it waits across a
    // word between escapes), so that a run converts as its words one by one
    // do.
    bool take_trail(unsigned char b)
    {
        if (!pending_ || c_.decode.iconv_cur == 0)
            return false;
        flush_iconv_input(c_);
        if (b == ' ') {
            pending_ = false;
            return false;
        }
        if (c_.decode.iconv_cur == 0 || !c_.fonts.desc.valid()) {
            pending_ = false;
            return false;
        }
        accumulate_iconv_input(c_, b);
        return true;
    }
    // The word's own characters are written inside it; a multibyte
    // character it leaves unfinished waits for the next bytes.
    void finish()
    {
        if (pending_ && c_.decode.iconv_cur > 0)
            flush_iconv_input(c_);
    }

private:
    Conversion &c_;
    bool pending_ = false;
};

}  // namespace

// Bytes from 0x80 up, written raw in the document rather than as \'hh, are
// text in the encoding in force like escaped bytes: they are gathered and
// converted the same way.  Other bytes below 0x20 are dropped.
void print_with_special_exprs(Conversion &c, const char *text, size_t len)
{
    const char *end = text + len;
    if (c.decode.iconv_cur > 0)
        flush_iconv_input(c);
    if (!c.fonts.desc.valid())
        maybeopeniconv(c);
    RawBytes raw(c);
    if (c.opt.noremap) {
        // Characters as they come, but never markup: what the format escapes
        // is escaped in this mode too.
        for (const char *p = text; *p; p++) {
            unsigned char b = static_cast<unsigned char>(*p);
            if (b >= 0x80) {
                raw.add(b);
            } else if (!raw.take_trail(b) && b >= 0x20) {
                const char *t = c.tr.as_itself(b);
                write_atom(c, t, strlen(t));
            }
        }
        raw.finish();
        return;
    }
    CharTable *table = current_char_table(c);
    for (const char *p = text; *p;) {
        unsigned char b = static_cast<unsigned char>(*p);
        if (b >= 0x80) {
            raw.add(b);
            p++;
            continue;
        }
        if (raw.take_trail(b)) {
            p++;
            continue;
        }
        // A run of characters written as themselves goes out in one piece.
        // (plain[] is never set outside 0x20 to 0x7F, where the table is
        // filled from the start.)
        const char *run = p;
        p = plain_end(*table, p, end);
        if (p > run) {
            write_run(c, run, static_cast<size_t>(p - run));
            continue;
        }
        if (b >= 0x20) {
            size_t len;
            const char *t = c.tr.get(table, b, &len);
            if (t)
                write_atom(c, t, len);
        }
        p++;
    }
    raw.finish();
}

void translate_text(Conversion &c, const char *text, std::string &out)
{
    // What translate_char("CP1252", ch) gives, with the table found once.
    CharTable *table = c.opt.noremap ? nullptr : c.tr.table("CP1252");
    for (const char *p = text; *p; p++) {
        int ch = static_cast<signed char>(*p);
        if (ch >= 0x20 && ch <= 0x7f) {
            size_t len;
            const char *t = table ? c.tr.get(table, ch, &len) : c.tr.as_itself(ch);
            if (t)
                out += t;
        }
    }
}

void print_translated_text(Conversion &c, const char *text)
{
    if (c.walk.long_line) {
        for (const char *p = text; *p; p++) {
            int ch = static_cast<signed char>(*p);
            if (ch >= 0x20 && ch <= 0x7f)
                if (const char *t = c.tr.translate_char("CP1252", ch))
                    write_atom(c, t, strlen(t));
        }
        return;
    }
    std::string out;
    translate_text(c, text, out);
    c.out.write(out.data(), out.size());
}

}  // namespace trovix
