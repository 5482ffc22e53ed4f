#include "translate.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "base/copy.h"
#include "base/stop.h"
#include "tags.h"

namespace trovix {

namespace {

// One-character results, "the character itself".
struct SingleChars {
    char c[256][2];
    constexpr SingleChars() : c()
    {
        for (int i = 0; i < 256; i++)
            c[i][0] = static_cast<char>(i);
    }
};
constexpr SingleChars single_chars;

const char *single(int ch)
{
    return single_chars.c[ch];
}

// UTF-8 of a code point (up to U+10FFFF; others as U+FFFD).
size_t utf8_of(int32_t cp, char out[4])
{
    if (cp < 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000))
        cp = 0xFFFD;
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

}  // namespace

Translation::Translation(const Personality &p, Charmaps &charmaps, Allocations &alloc,
                         const Diag &diag, bool noremap)
    : p_(p),
      charmaps_(charmaps),
      alloc_(alloc),
      diag_(diag),
      noremap_(noremap),
      unaliased_utf8_(p.unaliased && strcmp(p.unaliased, "utf8") == 0),
      unisymbol_room_(p.unisymbol_print ? strlen(p.unisymbol_print) + 13 : 0)
{
}

size_t Translation::utf8_unaliased(int32_t cp, char out[4])
{
    if (cp < 128 || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000))
        return 0;
    return utf8_of(cp, out);
}

const char *Translation::as_itself(int ch) const
{
    if (ch >= 0 && ch < 128)
        if (const char *a = p_.alias(ch))
            return a;
    return single(ch);
}

Translation::~Translation()
{
    for (Slot &s : slots_)
        charmaps_.release(s.desc);
}

CharTable *Translation::table(const char *encoding)
{
    for (Slot &s : slots_)
        if (strcasecmp(s.encoding.c_str(), encoding) == 0)
            return s.table.get();
    Slot s{std::make_unique<CharTable>(), encoding, charmaps_.open("UTF-32BE", encoding)};
    memset(s.table.get(), 0, sizeof(CharTable));
    CharTable *t = s.table.get();
    slots_.push_back(std::move(s));
    // Printable ASCII is known at once, so text words need no lazy filling.
    for (int ch = 0x20; ch <= 0x7f; ch++)
        fill(t, ch);
    unsigned char special[8] = {0x1f};
    for (int ch = 0x20; ch <= 0x7f; ch++) {
        if (t->plain[ch])
            continue;
        if (t->nspecial == 8) {
            t->nspecial = 255;
            break;
        }
        special[t->nspecial++] = static_cast<unsigned char>(ch);
    }
    for (int i = 0; i < 8; i++)
        memset(t->special16[i], i < t->nspecial ? special[i] : special[0], 16);
    return t;
}

const char *Translation::fill(CharTable *t, int ch)
{
    const Slot *s = nullptr;
    for (const Slot &slot : slots_)
        if (slot.table.get() == t)
            s = &slot;
    const char *text = nullptr;
    if (!s->desc.valid()) {
        // No converter for this encoding: printable ASCII still stands for
        // itself, so the text of the document does not vanish.
        if (ch >= 0x20 && ch <= 0x7e) {
            text = p_.alias(ch);
            if (text == nullptr)
                text = single(ch);
        }
    } else {
        char in = static_cast<char>(ch);
        char outbuf[4];
        char *inp = &in;
        char *outp = outbuf;
        size_t inleft = 1, outleft = 4;
        // Each byte is converted on its own, from a fresh state; a converter
        // that composes characters gives the character out only when asked
        // to finish.
        bool plain_iconv = s->desc.table == nullptr;
        if (plain_iconv)
            iconv(s->desc.iconv_desc, nullptr, nullptr, nullptr, nullptr);
        size_t r = convert(s->desc, &inp, &inleft, &outp, &outleft);
        if (plain_iconv && r != static_cast<size_t>(-1) && outleft == 4)
            r = iconv(s->desc.iconv_desc, nullptr, nullptr, &outp, &outleft);
        if (r != static_cast<size_t>(-1) && outleft == 0) {
            auto *u = reinterpret_cast<unsigned char *>(outbuf);
            int32_t cp = static_cast<int32_t>((static_cast<uint32_t>(u[0]) << 24) | (u[1] << 16) |
                                              (u[2] << 8) | u[3]);
            text = p_.alias(cp);
            char utf8[4];
            if (size_t n = text ? 0 : unaliased_utf8(cp, utf8)) {
                owned_.push_back(std::make_unique<std::string>(utf8, n));
                text = owned_.back()->c_str();
            }
            // The code point decides: a byte below 128 that a charmap maps
            // above 127 (the Symbol font's letters) is that character, not
            // the Latin letter of its byte.
            if (text == nullptr && cp > 127 && p_.unisymbol_print) {
                auto owned = std::make_unique<std::string>();
                assemble_string(p_.unisymbol_print, cp, alloc_, *owned);
                text = owned->c_str();
                owned_.push_back(std::move(owned));
            }
            if (text == nullptr)
                text = as_itself(ch);
        }
    }
    size_t len = text ? strlen(text) : 0;
    if (len > 0xffff)
        len = 0xffff;
    t->text[ch] = text;
    t->len[ch] = static_cast<uint16_t>(len);
    t->state[ch] = text ? 2 : 1;
    t->plain[ch] = text == single(ch) && ch >= 0x20 && ch <= 0x7f;
    return text;
}

const char *Translation::translate_char(const char *encoding, int ch)
{
    if (static_cast<unsigned>(ch) > 255) {
        diag_.printf("op_translate_char called with bad char 0x%x\n", ch);
        return nullptr;
    }
    if (noremap_)
        return as_itself(ch);
    size_t len;
    return get(table(encoding), ch, &len);
}

const char *Translation::make_unisymbol_text(int32_t cp, size_t *len)
{
    if (has_pair_notation(cp)) {
        // A format whose notation holds 16-bit units (RTF's \uN) writes a
        // character above U+FFFF as its surrogate pair.
        int units[2] = {0xD800 + ((cp - 0x10000) >> 10), 0xDC00 + ((cp - 0x10000) & 0x3FF)};
        scratch_.resize(strlen(p_.unisymbol_pair_print) + 25);
        *len = assemble_into(p_.unisymbol_pair_print, units, 2, scratch_.data());
        return scratch_.data();
    }
    scratch_.resize(unisymbol_room_);
    size_t n = assemble_into(p_.unisymbol_print, cp, scratch_.data());
    *len = n;
    if (cp < 0 || cp >= 65536 || n > sizeof(UnisymbolSlot::text))
        return scratch_.data();
    UnisymbolSlot &slot = unisymbols_[static_cast<size_t>(cp)];
    memcpy(slot.text, scratch_.data(), n);
    slot.len = static_cast<uint8_t>(n + 1);
    return slot.text;
}

namespace {

// Pieces gathered on the stack and appended to the string in blocks: most
// characters' pieces are a few bytes, whose appends one by one cost more
// than the characters' lookups.
class PieceBuffer {
public:
    explicit PieceBuffer(std::string &out) : out_(out) {}
    ~PieceBuffer() { flush(); }
    PieceBuffer(const PieceBuffer &) = delete;
    PieceBuffer &operator=(const PieceBuffer &) = delete;
    void put(const char *s, size_t n)
    {
        if (n >= 16 || k_ + 16 > sizeof buf_) {
            flush();
            if (n >= 16) {
                out_.append(s, n);
                return;
            }
        }
        copy_small(buf_ + k_, s, n);
        k_ += n;
    }

private:
    void flush()
    {
        out_.append(buf_, k_);
        k_ = 0;
    }
    std::string &out_;
    char buf_[1024];
    size_t k_ = 0;
};

}  // namespace

void Translation::translate_units(const char *units, size_t bytes, std::string &out)
{
    size_t n = bytes / 4;
    auto *u = reinterpret_cast<const unsigned char *>(units);
    PieceBuffer pieces(out);
    for (size_t i = 0; i < n; i++, u += 4) {
        int32_t cp = static_cast<int32_t>((static_cast<uint32_t>(u[0]) << 24) | (u[1] << 16) |
                                          (u[2] << 8) | u[3]);
        const char *piece = p_.alias(cp);
        char utf8[4];
        size_t n;
        if (piece) {
            pieces.put(piece, strlen(piece));
        } else if ((n = unaliased_utf8(cp, utf8)) > 0) {
            pieces.put(utf8, n);
        } else if (cp > 127 && (p_.unisymbol_print || has_pair_notation(cp))) {
            size_t plen;
            const char *t = unisymbol_text(cp, &plen);
            pieces.put(t, plen);
        } else if (cp > 255) {
            // Its low byte would be another character (U+2022 would be a
            // quotation mark): without an alias or a notation for it, the
            // character goes out as UTF-8.
            pieces.put(utf8, utf8_of(cp, utf8));
        } else {
            char b = static_cast<char>(cp & 0xff);
            pieces.put(&b, 1);
        }
    }
}

}  // namespace trovix
