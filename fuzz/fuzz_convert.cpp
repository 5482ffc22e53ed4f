// libFuzzer target: the whole conversion of one input, in-process, through
// the public API.
//
// The personalities are loaded once and shared; each input is converted by
// a conversion object of its own, created, run and freed, as a program
// using the library does.  A fatal error ends only that conversion.
//
// Input format: an optional first byte below 0x20 (other than tab, newline
// and carriage return) sets the run modes, and an optional second such byte
// chooses the personality; the rest is the RTF document.
//   mode bits: 0x01 debug, 0x02 simple, 0x04 inline, 0x08 noremap,
//              0x10 pictures written to files (otherwise --nopict)
//   personality: byte % 3 -> html (share/), marker (tests/data/), and a
//              small one built in here that has no font size tags at all.
// Without a mode byte the run is html with --nopict.
//
// Pictures are written as pictNNN.ext into the current directory: run the
// fuzzer in a scratch directory (fuzz/run.sh does).
//
// TROVIX_FUZZ_CHECK_REPEAT=1 in the environment converts every input twice
// and aborts when the second output differs from the first.
// TROVIX_FUZZ_CHECK_PIECES=1 converts every input from memory and again
// through a read callback that gives it 1 to 61 bytes at a time, and aborts
// when the outputs differ (the fuzzing build reads 61 bytes at most, so
// tokens and runs of text span reads everywhere).
// TROVIX_FUZZ_CHECK_WORD_TAGS=1 converts every html input again under html
// with empty word tags, which take runs of text word by word, and aborts
// when the outputs differ (with the pieces check, the second conversion is
// both).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "trovix/trovix.h"

namespace {

// No fontsize tags of any kind: a font size change is a fatal error.
const char minimal_personality[] =
    "comment_begin\n\t<!--\n"
    "comment_end\n\t-->\n"
    "bold_begin\n\t<b>\n"
    "bold_end\n\t</b>\n"
    "font_begin\n\t<font face=\"%\">\n"
    "font_end\n\t</font>\n"
    "foreground_begin\n\t<font color=\"%\">\n"
    "foreground_end\n\t</font>\n"
    "hyperlink_begin\n\t<a href=\"\n"
    "hyperlink_end\n\t\">link</a>\n"
    "imagelink_begin\n\t<img src=\"\n"
    "imagelink_end\n\t\">\n"
    "table_begin\n\t<table>\n"
    "table_end\n\t</table>\n"
    "table_cell_begin\n\t<td>\n"
    "table_cell_end\n\t</td>\n"
    "line_break\n\t<br>\\n\n"
    "forced_space\n\t&nbsp;\n"
    "fonttable_fontnr\n\t% %\n"
    "unisymbol_print\n\tU+%;\n"
    "38\n\t&amp;\n"
    "60\n\t&lt;\n"
    "<U00A0>\n\t&nbsp;\n";

trovix_personality *personalities[3];
trovix_personality *html_word_tags;  // html under a layer of empty word tags
bool check_repeat = false;
bool check_pieces = false;
bool check_word_tags = false;

void to_stderr(void *, trovix_diagnostic_kind, const char *text, size_t length)
{
    fwrite(text, 1, length, stderr);
}

trovix_personality *load(const char *search_path, const char *name)
{
    trovix_personality *p = trovix_personality_new(search_path);
    if (p == nullptr || trovix_personality_load(p, name, to_stderr, nullptr) != TROVIX_OK) {
        fprintf(stderr, "fuzz_convert: cannot load %s from %s\n", name, search_path);
        abort();
    }
    return p;
}

bool is_prefix_byte(uint8_t b)
{
    return b < 0x20 && b != '\t' && b != '\n' && b != '\r';
}

int discard(void *, const char *, size_t)
{
    return 0;
}

int append(void *user, const char *data, size_t length)
{
    static_cast<std::string *>(user)->append(data, length);
    return 0;
}

void ignore(void *, trovix_diagnostic_kind, const char *, size_t) {}

// The document a read callback gives in pieces of 1 to 61 bytes, their
// sizes drawn from the bytes themselves.
struct Pieces {
    const uint8_t *data;
    size_t size, at = 0;
    unsigned state = 1;
};

long read_piece(void *user, char *buffer, size_t size)
{
    Pieces &in = *static_cast<Pieces *>(user);
    if (in.at < in.size)
        in.state = in.state * 33 + in.data[in.at];
    size_t n = 1 + in.state % 61;
    n = std::min({n, size, in.size - in.at});
    memcpy(buffer, in.data + in.at, n);
    in.at += n;
    return static_cast<long>(n);
}

// One conversion of the document; its output is kept in `out` when given.
// In pieces: through the read callback.
void convert(const uint8_t *data, size_t size, int modes, const trovix_personality *p,
             std::string *out, bool in_pieces = false)
{
    unsigned flags = 0;
    if (modes & 0x01) flags |= TROVIX_DEBUG;
    if (modes & 0x02) flags |= TROVIX_SIMPLE;
    if (modes & 0x04) flags |= TROVIX_INLINE;
    if (modes & 0x08) flags |= TROVIX_NOREMAP;
    if (!(modes & 0x10)) flags |= TROVIX_NOPICT;
    trovix_conversion *c = trovix_conversion_new(p);
    if (c == nullptr)
        abort();
    trovix_conversion_set_flags(c, flags);
    if (out)
        trovix_conversion_set_output(c, append, out);
    else
        trovix_conversion_set_output(c, discard, nullptr);
    trovix_conversion_set_diagnostics(c, ignore, nullptr);
    if (in_pieces) {
        Pieces in{data, size};
        trovix_convert_stream(c, read_piece, &in);
    } else {
        trovix_convert(c, data, size);
    }
    trovix_conversion_free(c);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const std::string search = TROVIX_FUZZ_SHARE_DIR ":" TROVIX_FUZZ_TEST_DATA_DIR;
    personalities[0] = load(search.c_str(), "html");
    personalities[1] = load(search.c_str(), "marker");

    char dir[] = "/tmp/trovix-fuzz-personality-XXXXXX";
    if (mkdtemp(dir) == nullptr)
        abort();
    std::string path = std::string(dir) + "/minimal.conf";
    FILE *f = fopen(path.c_str(), "w");
    if (f == nullptr || fwrite(minimal_personality, 1, sizeof minimal_personality - 1, f) == 0)
        abort();
    fclose(f);
    personalities[2] = load(dir, "minimal");
    std::string layer = std::string(dir) + "/empty_word_tags.conf";
    f = fopen(layer.c_str(), "w");
    if (f == nullptr || fputs("word_begin\n\t\nword_end\n\t\n", f) < 0)
        abort();
    fclose(f);
    html_word_tags = load((search + (":" + std::string(dir))).c_str(), "html");
    if (trovix_personality_load(html_word_tags, "empty_word_tags", to_stderr, nullptr) != TROVIX_OK)
        abort();
    unlink(layer.c_str());
    unlink(path.c_str());
    rmdir(dir);

    const char *check = getenv("TROVIX_FUZZ_CHECK_REPEAT");
    check_repeat = check && check[0] == '1';
    const char *pieces = getenv("TROVIX_FUZZ_CHECK_PIECES");
    check_pieces = pieces && pieces[0] == '1';
    const char *tags = getenv("TROVIX_FUZZ_CHECK_WORD_TAGS");
    check_word_tags = tags && tags[0] == '1';
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int modes = 0;
    const trovix_personality *p = personalities[0];
    if (size > 0 && is_prefix_byte(data[0])) {
        modes = data[0];
        data++;
        size--;
        if (size > 0 && is_prefix_byte(data[0])) {
            p = personalities[data[0] % 3];
            data++;
            size--;
        }
    }
    const bool tags = check_word_tags && p == personalities[0];
    if (!check_repeat && !check_pieces && !tags) {
        convert(data, size, modes, p, nullptr);
        return 0;
    }
    std::string first, second;
    convert(data, size, modes & ~0x10, p, &first);
    convert(data, size, modes & ~0x10, tags ? html_word_tags : p, &second, check_pieces);
    if (first != second) {
        fprintf(stderr, "fuzz_convert: %s wrote other output\n",
                tags && check_pieces ? "the input read in pieces under empty word tags"
                : tags               ? "the input under empty word tags"
                : check_pieces       ? "the input read in pieces"
                                     : "a second conversion of the same input");
        abort();
    }
    return 0;
}
