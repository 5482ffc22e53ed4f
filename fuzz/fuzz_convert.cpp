// libFuzzer target: the whole conversion of one input, in-process.
//
// The personalities are loaded once.  Each input then runs as a fresh run of
// the program: trovix_reset() puts every module back, the input is read from
// memory, simplified and converted, and the output goes to /dev/null.  A
// fatal error (error_handler, internal_null_param) ends only the input: the
// exit hook throws, the stack unwinds through the library (so its locals are
// released), and the next input starts with trovix_reset().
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
// TROVIX_FUZZ_CHECK_RESET=1 in the environment converts every input twice
// and aborts when the second output differs from the first: state left
// behind by one run that changes the next.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "convert.h"
#include "error.h"
#include "output.h"
#include "parse.h"
#include "path.h"
#include "user.h"
#include "util.h"
#include "word.h"

namespace {

struct FatalExit {
    int status;
};

void throw_on_exit(int status)
{
    throw FatalExit{status};
}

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

OutputPersonality *personalities[3];
FILE *null_out = nullptr;
bool check_reset = false;

OutputPersonality *load(const char *path)
{
    OutputPersonality *p = user_init(nullptr, path);
    if (p == nullptr) {
        fprintf(stderr, "fuzz_convert: cannot load %s\n", path);
        abort();
    }
    return p;
}

OutputPersonality *load_named(const char *name)
{
    char *path = search_in_path(name, "conf");
    if (path == nullptr) {
        fprintf(stderr, "fuzz_convert: %s.conf not found on %s\n", name, search_path);
        abort();
    }
    OutputPersonality *p = load(path);
    free(path);
    return p;
}

bool is_prefix_byte(uint8_t b)
{
    return b < 0x20 && b != '\t' && b != '\n' && b != '\r';
}

// One run of the program on the document; the output goes to `out`.
void convert(const uint8_t *data, size_t size, int modes, OutputPersonality *p, FILE *out)
{
    trovix_reset();
    debug_mode = (modes & 0x01) != 0;
    simple_mode = (modes & 0x02) != 0;
    inline_mode = (modes & 0x04) != 0;
    no_remap_mode = (modes & 0x08) != 0;
    nopict_mode = (modes & 0x10) == 0;
    op = p;
    out_set_stream(out);
    FILE *in = fmemopen(const_cast<uint8_t *>(data), size, "r");
    if (in == nullptr)
        abort();
    try {
        Word root = word_read(in);
        root = optimize_word(root, 1);
        word_print(root);
        word_free(root);
    } catch (const FatalExit &) {
        // The run ended as the program would have exited.
    }
    fclose(in);
    out_flush();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    search_path = TROVIX_FUZZ_SHARE_DIR ":" TROVIX_FUZZ_TEST_DATA_DIR;
    if (check_dirs() == 0) {
        fprintf(stderr, "fuzz_convert: no data directories in %s\n", search_path);
        abort();
    }
    personalities[0] = load_named("html");
    personalities[1] = load_named("marker");

    char tmpl[] = "/tmp/trovix-fuzz-personality-XXXXXX";
    int fd = mkstemp(tmpl);
    if (fd < 0 || write(fd, minimal_personality, sizeof minimal_personality - 1) < 0)
        abort();
    close(fd);
    personalities[2] = load(tmpl);
    unlink(tmpl);

    null_out = fopen("/dev/null", "w");
    if (null_out == nullptr)
        abort();
    set_exit_hook(throw_on_exit);
    const char *check = getenv("TROVIX_FUZZ_CHECK_RESET");
    check_reset = check && check[0] == '1';
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int modes = 0;
    OutputPersonality *p = personalities[0];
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
    if (!check_reset) {
        convert(data, size, modes, p, null_out);
        return 0;
    }
    std::string first, second;
    for (std::string *result : {&first, &second}) {
        char *buf = nullptr;
        size_t len = 0;
        FILE *mem = open_memstream(&buf, &len);
        convert(data, size, modes & ~0x10, p, mem);
        out_set_stream(null_out);
        fclose(mem);
        result->assign(buf, len);
        free(buf);
    }
    if (first != second) {
        fprintf(stderr, "fuzz_convert: a second run of the same input wrote other output\n");
        abort();
    }
    return 0;
}
