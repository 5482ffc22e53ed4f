// Input text decoding.  Plain text words carry 7-bit characters and are
// written one character at a time through the encoding in force; bytes
// written as \'hh escapes are gathered and converted in runs through the
// document converter, so that multibyte characters (code pages 932, 936,
// 949, 950) may span several escapes.
#include <cerrno>
#include <cstring>
#include <string>

#include "error.h"
#include "internal.h"
#include "malloc.h"
#include "util.h"

namespace {
constexpr int buffer_size = 10240;
char iconv_buffer[buffer_size];
// The encoding whose converter could not be opened, so that it is not
// searched for again before every word.
std::string failed_encoding;
}  // namespace

int iconv_cur = 0;
int writing_header_text = 0;

void open_document_converter(const char *encoding)
{
    if (strcmp(encoding, current_encoding) == 0) {
        if (my_iconv_is_valid(desc)) {
            // Same encoding: a fresh start of the same converter.
            if (desc.iconv_desc != reinterpret_cast<iconv_t>(-1))
                iconv(desc.iconv_desc, nullptr, nullptr, nullptr, nullptr);
            return;
        }
        if (failed_encoding == encoding)
            return;
    }
    desc = my_iconv_close(desc);
    desc = my_iconv_open("UTF-32BE", encoding);
    if (my_iconv_is_valid(desc))
        failed_encoding.clear();
    else
        failed_encoding = encoding;
    set_current_encoding(encoding);
}

static const char *frame_encoding()
{
    const char *enc = attr_get_param(ATTR_ENCODING);
    return enc && enc[0] ? enc : default_encoding;
}

void reopen_document_converter()
{
    open_document_converter(frame_encoding());
}

void maybeopeniconv()
{
    if (my_iconv_is_valid(desc))
        return;
    open_document_converter(frame_encoding());
}

void accumulate_iconv_input(int byte)
{
    if (iconv_cur > buffer_size - 2)
        flush_iconv_input();
    // Bytes that cannot be converted stay pending; what does not fit then
    // is dropped.
    if (iconv_cur > buffer_size - 2)
        return;
    iconv_buffer[iconv_cur++] = static_cast<char>(byte);
}

// Writes converted UTF-32BE text; false when the translation failed.
static bool write_units(const char *units, size_t bytes)
{
    if (bytes == 0)
        return true;
    char *text = op_translate_buffer(op, units, static_cast<int>(bytes));
    if (text == nullptr)
        return false;
    if (text[0] && !writing_header_text) {
        starting_body();
        starting_text();
    }
    out_puts(text);
    free(text);
    return true;
}

// Converters that compose characters (CP1255 and CP1258 in glibc) hold the
// last character of a run back until they see what follows it; at the end
// of a run it is taken out, so that no character stays behind.
static bool drain_converter()
{
    if (desc.char_table != nullptr || desc.iconv_desc == reinterpret_cast<iconv_t>(-1))
        return true;
    char work[64];
    char *outp = work;
    size_t outleft = sizeof work;
    iconv(desc.iconv_desc, nullptr, nullptr, &outp, &outleft);
    return write_units(work, sizeof work - outleft);
}

void flush_iconv_input()
{
    if (iconv_cur <= 0) {
        iconv_cur = 0;
        return;
    }
    maybeopeniconv();
    if (!my_iconv_is_valid(desc)) {
        fprintf(stderr, "trovix: flush: iconv not ready!\n");
        return;
    }
    char *in = iconv_buffer;
    size_t inleft = static_cast<size_t>(iconv_cur);
    for (;;) {
        char work[buffer_size];
        char *outp = work;
        size_t outleft = sizeof work;
        errno = 0;
        size_t r = my_iconv(desc, &in, &inleft, &outp, &outleft);
        int err = errno;
        size_t produced = sizeof work - outleft;
        if (r != static_cast<size_t>(-1) || err == E2BIG) {
            if (!write_units(work, produced)) {
                iconv_cur = 0;
                return;
            }
            if (inleft == 0) {
                drain_converter();
                iconv_cur = 0;
                return;
            }
            if (r != static_cast<size_t>(-1) && produced == 0) {
                iconv_cur = 0;
                return;
            }
            continue;
        }
        if (err == EINVAL) {
            // The run ends inside a multibyte character: keep its start for
            // the bytes that complete it.
            write_units(work, produced);
            memmove(iconv_buffer, in, inleft);
            iconv_cur = static_cast<int>(inleft);
            return;
        }
        // A byte the converter rejects: keep what converted before it, skip
        // it, and go on with the rest of the run.
        if (!write_units(work, produced)) {
            iconv_cur = 0;
            return;
        }
        in++;
        inleft--;
        if (inleft == 0) {
            drain_converter();
            iconv_cur = 0;
            return;
        }
    }
}

void flush_iconv_input_at_group_end()
{
    // A converter that could not be opened for this group's encoding: its
    // bytes are reported and dropped, not decoded in another code page.
    if (iconv_cur > 0 && !my_iconv_is_valid(desc) && current_encoding[0]) {
        fprintf(stderr, "trovix: flush: iconv not ready!\n");
        iconv_cur = 0;
        return;
    }
    flush_iconv_input();
}

// The translation table of the encoding in force, looked up again only when
// the encoding changes.
static OpCharTable *current_table = nullptr;
static unsigned table_generation = 0;

static OpCharTable *current_char_table()
{
    if (current_table == nullptr || table_generation != encoding_generation) {
        current_table = op_char_table(op, current_encoding);
        table_generation = encoding_generation;
    }
    return current_table;
}

void print_with_special_exprs(const char *text)
{
    CHECK_PARAM_NOT_NULL("libtrovix/convert/decode", text);
    if (iconv_cur > 0)
        flush_iconv_input();
    if (desc.iconv_desc == reinterpret_cast<iconv_t>(-1) && desc.char_table == nullptr)
        maybeopeniconv();
    if (no_remap_mode == 1) {
        for (const char *p = text; *p; p++) {
            int ch = static_cast<signed char>(*p);
            if (ch >= 0x20 && ch <= 0x7f)
                out_putc(ch);
        }
        return;
    }
    OpCharTable *table = current_char_table();
    const char *p = text;
    while (*p) {
        // A run of characters written as themselves goes out in one piece.
        // (plain[] is never set outside 0x20 to 0x7F, where the table is
        // filled from the start.)
        const char *run = p;
        while (table->plain[static_cast<unsigned char>(*p)])
            p++;
        if (p > run)
            out_write(run, static_cast<size_t>(p - run));
        if (*p == 0)
            break;
        int ch = static_cast<signed char>(*p);
        if (ch >= 0x20 && ch <= 0x7f) {
            size_t len;
            const char *t = op_char_table_get(table, op, ch, &len);
            if (t)
                out_write(t, len);
        }
        p++;
    }
}

void translate_text(const char *text, std::string &out)
{
    for (const char *p = text; *p; p++) {
        int ch = static_cast<signed char>(*p);
        if (ch >= 0x20 && ch <= 0x7f) {
            const char *t = op_translate_char(op, "CP1252", ch);
            if (t)
                out += t;
        }
    }
}

void print_translated_text(const char *text)
{
    std::string out;
    translate_text(text, out);
    out_write(out.data(), out.size());
}

void comment_text(const char *text)
{
    print_translated_text(text);
}

void decode_reset()
{
    iconv_cur = 0;
    writing_header_text = 0;
    failed_encoding.clear();
    current_table = nullptr;
}
