// EQ fields: an equation written as a field instruction, such as the ruby
// (phonetic guide) of Japanese text,
//
//   {\field{\*\fldinst EQ \\* jc2 \\* hps10 \\o\\ad(\\s\\up 10(RUBY),BASE)}{\fldrslt }}
//
// Writers leave the result empty: what a reader sees is drawn from the
// instruction.  The text is written as it reads on one line: the base of
// an overstrike (\o: its last argument, under the ruby), a fraction's
// parts around '/', a list's items with commas, the arguments of any other
// command one after the other; the field's format switches (\\* ...) and
// the commands' options are not text.
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "base/text.h"
#include "internal.h"

namespace trovix {

namespace {

bool is(const WordTree &t, Word w, const char *s)
{
    const char *ws = w != NO_WORD ? t.string(w) : nullptr;
    return ws && !strcmp(ws, s);
}

// The text of an instruction as code points: text words, escaped and raw
// bytes decoded with the encoding in force, \uN characters (their fallback
// skipped), nested groups but for destinations, results and fields.  It is
// kept twice, as read and as shown: a font chosen inside the instruction
// changes what its ASCII letters show (a Symbol font's a is alpha), not the
// equation's commands they spell.
struct Instruction {
    std::u32string read, shown;  // of the same length
};

class InstructionText {
public:
    explicit InstructionText(Conversion &c) : c_(c) {}
    void words(Word first, int uc, int depth);
    Instruction take()
    {
        flush_bytes();
        return std::move(out_);
    }

private:
    void put(char32_t read, char32_t shown)
    {
        out_.read += read;
        out_.shown += shown;
    }
    void flush_bytes();
    void convert_bytes(Converter desc);
    char32_t in_font(unsigned char b);
    void choose_font(int number);
    void unit(int u);
    Conversion &c_;
    Instruction out_;
    std::string bytes_;
    int skip_ = 0;
    int high_ = 0;
    // The encoding of a font chosen inside the instruction, or nullptr for
    // the one in force where the field stands.
    const char *encoding_ = nullptr;
};

void InstructionText::flush_bytes()
{
    if (bytes_.empty())
        return;
    if (encoding_ == nullptr) {
        maybeopeniconv(c_);
        convert_bytes(c_.fonts.desc);
    } else {
        Converter desc = c_.charmaps.open("UTF-32BE", encoding_);
        convert_bytes(desc);
        c_.charmaps.release(desc);
    }
    bytes_.clear();
}

void InstructionText::convert_bytes(Converter desc)
{
    if (!desc.valid())
        return;
    if (desc.is_iconv())
        iconv(desc.iconv_desc, nullptr, nullptr, nullptr, nullptr);
    char *in = bytes_.data();
    size_t inleft = bytes_.size();
    while (inleft > 0) {
        char work[256];
        char *outp = work;
        size_t outleft = sizeof work;
        errno = 0;
        size_t r = convert(desc, &in, &inleft, &outp, &outleft);
        int err = errno;
        auto *u = reinterpret_cast<const unsigned char *>(work);
        for (size_t k = 0; k + 4 <= sizeof work - outleft; k += 4) {
            auto cp = static_cast<char32_t>(u[k] << 24 | u[k + 1] << 16 | u[k + 2] << 8 | u[k + 3]);
            put(cp, cp);
        }
        if (r != static_cast<size_t>(-1) || err == E2BIG)
            continue;
        if (err != EILSEQ || inleft == 0)
            break;  // an unfinished character at the end
        in++;       // a byte the code page rejects
        inleft--;
    }
}

// What an ASCII byte shows in the font chosen inside the instruction.
char32_t InstructionText::in_font(unsigned char b)
{
    Converter desc = c_.charmaps.open("UTF-32BE", encoding_);
    char in = static_cast<char>(b);
    unsigned char u[4];
    char *inp = &in, *outp = reinterpret_cast<char *>(u);
    size_t inleft = 1, outleft = 4;
    if (desc.is_iconv())
        iconv(desc.iconv_desc, nullptr, nullptr, nullptr, nullptr);
    bool ok = desc.valid() && convert(desc, &inp, &inleft, &outp, &outleft) != static_cast<size_t>(-1) &&
              outleft == 0;
    c_.charmaps.release(desc);
    return ok ? static_cast<char32_t>(u[0] << 24 | u[1] << 16 | u[2] << 8 | u[3]) : b;
}

void InstructionText::choose_font(int number)
{
    flush_bytes();
    const FontEntry *font = lookup_font(c_, number);
    if (font == nullptr)
        return;
    encoding_ = font->encoding && font->encoding[0] ? font->encoding : c_.fonts.default_encoding;
}

void InstructionText::unit(int u)
{
    flush_bytes();
    if (u >= 0xD800 && u <= 0xDBFF) {
        high_ = u;
        return;
    }
    char32_t cp = u >= 0xDC00 && u <= 0xDFFF && high_
                      ? static_cast<char32_t>(0x10000 + ((high_ - 0xD800) << 10) + (u - 0xDC00))
                      : static_cast<char32_t>(u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
    put(cp, cp);
    high_ = 0;
}

void InstructionText::words(Word first, int uc, int depth)
{
    const WordTree &t = c_.tree;
    for (Word w = first; w != NO_WORD; w = t.next(w)) {
        const char *s = t.string(w);
        if (s == nullptr) {
            Word e = t.child(w);
            skip_ = 0;
            if (e != NO_WORD && !is(t, e, "\\*") && !is(t, e, "\\fldrslt") && !is(t, e, "\\field") &&
                depth < 100) {
                // A font chosen in the group holds to its end.
                const char *outer = encoding_;
                words(e, uc, depth + 1);
                flush_bytes();
                encoding_ = outer;
            }
            continue;
        }
        if (s[0] != '\\') {
            for (const char *p = s; *p; p++) {
                unsigned char b = static_cast<unsigned char>(*p);
                if (skip_ > 0) {
                    skip_--;
                } else if (b >= 0x80) {
                    bytes_ += static_cast<char>(b);
                } else if (b >= 0x20) {
                    flush_bytes();
                    put(b, encoding_ ? in_font(b) : b);
                }
            }
        } else if (skip_ > 0) {
            skip_--;  // an escape or a control word of the fallback
        } else if (s[1] == '\'' && s[2] && s[3]) {
            bytes_ += static_cast<char>(h2toi(s + 2));
        } else if ((s[1] == '\\' || s[1] == '{' || s[1] == '}') && s[2] == 0) {
            flush_bytes();
            put(static_cast<char32_t>(s[1]), static_cast<char32_t>(s[1]));
        } else if (s[1] == 'f' && (isdigit(static_cast<unsigned char>(s[2])) || s[2] == '-')) {
            choose_font(parse_int(s + 2));
        } else if (names_unicode(s) && s[2] == 'c') {
            uc = parse_int(s + 3);
        } else if (names_unicode(s)) {
            int param = parse_int(s + 2);
            unit(param < 0 ? param + 65536 : param);
            skip_ = uc;
        }
    }
}

// Reads an equation and writes what it shows into `out`.
class Equation {
public:
    // The equation as read (its commands) and as shown (its text).
    Equation(const std::u32string &s, const std::u32string &shown) : s_(s), shown_(shown) {}
    void sequence(std::u32string &out, bool in_arguments, int depth);

private:
    void command(std::u32string &out, int depth);
    void skip_spaces()
    {
        while (i_ < s_.size() && s_[i_] == ' ')
            i_++;
    }
    std::u32string name();
    const std::u32string &s_;
    const std::u32string &shown_;
    size_t i_ = 0;
};

bool is_letter(char32_t ch)
{
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

std::u32string Equation::name()
{
    std::u32string n;
    while (i_ < s_.size() && is_letter(s_[i_]))
        n += static_cast<char32_t>(s_[i_++] | 0x20);
    return n;
}

void Equation::sequence(std::u32string &out, bool in_arguments, int depth)
{
    while (i_ < s_.size()) {
        char32_t ch = s_[i_];
        if (in_arguments && (ch == ')' || ch == ',' || ch == ';'))
            return;
        if (ch == '\\') {
            command(out, depth);
        } else if (ch == '(' && depth < 100) {
            // Parentheses of the text itself.
            out += shown_[i_++];
            sequence(out, true, depth + 1);
            if (i_ < s_.size() && s_[i_] == ')')
                out += shown_[i_++];
        } else {
            out += shown_[i_++];
        }
    }
}

void Equation::command(std::u32string &out, int depth)
{
    i_++;  // the backslash
    std::u32string cmd = name();
    if (cmd.empty()) {
        if (i_ < s_.size() && s_[i_] == '*') {
            // A format switch of the field and its argument.
            i_++;
            skip_spaces();
            if (i_ < s_.size() && s_[i_] == '"') {
                size_t close = s_.find('"', i_ + 1);
                i_ = close == std::u32string::npos ? s_.size() : close + 1;
            } else {
                while (i_ < s_.size() && s_[i_] != ' ' && s_[i_] != '\\')
                    i_++;
            }
        } else if (i_ < s_.size()) {
            out += shown_[i_++];  // an escaped character: \( \, \\ ...
        }
        return;
    }
    // Options: \ad, \up 10, \lc\( ...; the arguments follow in parentheses.
    for (;;) {
        skip_spaces();
        while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9')
            i_++;
        skip_spaces();
        if (i_ + 1 >= s_.size() || s_[i_] != '\\' || !is_letter(s_[i_ + 1]))
            break;
        i_++;
        std::u32string option = name();
        if ((option == U"lc" || option == U"rc" || option == U"bc" || option == U"fc") &&
            i_ < s_.size())
            i_ += s_[i_] == '\\' && i_ + 1 < s_.size() ? 2 : 1;  // the bracket character
    }
    if (i_ >= s_.size() || s_[i_] != '(' || depth >= 100)
        return;
    i_++;
    std::vector<std::u32string> args;
    for (;;) {
        args.emplace_back();
        sequence(args.back(), true, depth + 1);
        if (i_ >= s_.size() || s_[i_] == ')')
            break;
        i_++;  // ',' or ';'
    }
    if (i_ < s_.size())
        i_++;  // ')'
    if (cmd == U"o") {
        out += args.back();
        return;
    }
    if (cmd == U"d")
        return;
    const char32_t *between = cmd == U"f" ? U"/" : cmd == U"l" ? U"," : U" ";
    for (size_t k = 0; k < args.size(); k++) {
        if (k > 0 && !args[k].empty() && !args[k - 1].empty())
            out += between;
        out += args[k];
    }
}

}  // namespace

bool write_equation(Conversion &c, Word field)
{
    const WordTree &t = c.tree;
    Word group = field_instruction(t, field);
    if (group == NO_WORD)
        return false;
    Word inst = t.next(t.next(t.child(group)));
    InstructionText text(c);
    text.words(inst, c.walk.unicode_skip_count, 0);
    Instruction inst_text = text.take();
    const std::u32string &s = inst_text.read;
    size_t at = s.find_first_not_of(U' ');
    if (at == std::u32string::npos || s.compare(at, 2, U"EQ") != 0 ||
        (at + 2 < s.size() && s[at + 2] != ' ' && s[at + 2] != '\\'))
        return false;
    if (field_result_shows(t, group))
        return false;  // the result is written instead
    std::u32string shown, equation = s.substr(at + 2), equation_shown = inst_text.shown.substr(at + 2);
    Equation eq(equation, equation_shown);
    eq.sequence(shown, false, 0);
    size_t first = shown.find_first_not_of(U' ');
    size_t last = shown.find_last_not_of(U' ');
    if (first == std::u32string::npos)
        return true;
    std::string units, out;
    for (size_t k = first; k <= last; k++)
        for (int shift = 24; shift >= 0; shift -= 8)
            units += static_cast<char>((shown[k] >> shift) & 0xff);
    c.tr.translate_units(units.data(), units.size(), out);
    starting_body(c);
    starting_text(c);
    write_atom(c, out.data(), out.size());
    return true;
}

}  // namespace trovix
