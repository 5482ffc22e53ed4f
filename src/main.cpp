// trovix: converts one RTF document (a file, or standard input) into the
// output format of a personality, written to standard output.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "convert.h"
#include "error.h"
#include "hash.h"
#include "malloc.h"
#include "output.h"
#include "parse.h"
#include "path.h"
#include "user.h"
#include "util.h"
#include "word.h"

static const char usage_text[] =
    "trovix [--version] [--verbose] [--help] [--nopict|-n] [--noremap] [-P config_search_path] "
    "[--html] [--text] [--vt] [--latex] [--rtf] [-t <file_with_tags>)] <filename>";

[[noreturn]] static void usage()
{
    fprintf(stderr, "Usage: %s\n", usage_text);
    trovix_exit(-3);
}

// Loads personality file `name`.conf from the search path onto `p`.
static OutputPersonality *get_config(const char *name, OutputPersonality *p)
{
    if (!path_checked && check_dirs() == 0) {
        fprintf(stderr, "No config directories. Searched: %s\n", search_path);
        trovix_exit(1);
    }
    char *path = search_in_path(name, "conf");
    if (path == nullptr) {
        fprintf(stderr, "failed to find %s.conf in search path dirs\n", name);
        trovix_exit(1);
    }
    OutputPersonality *result = user_init(p, path);
    my_free(path);
    return result;
}

int main(int argc, char **argv)
{
    const char *env = getenv("TROVIX_SEARCH_PATH");
    if (env)
        search_path = env;

    const char *path = nullptr;
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (!strcmp(arg, "--dump") || !strcmp(arg, "-d")) {
            dump_mode = 1;
        } else if (!strcmp(arg, "--debug")) {
            debug_mode = 1;
        } else if (!strcmp(arg, "--verbose")) {
            verbose_mode = 1;
        } else if (!strcmp(arg, "--quiet")) {
            quiet = 1;
        } else if (!strcmp(arg, "--simple")) {
            simple_mode = 1;
        } else if (!strcmp(arg, "--noremap")) {
            no_remap_mode = 1;
        } else if (!strcmp(arg, "-t")) {
            // A name that looks like an option is taken as one instead.
            if (i + 1 < argc && argv[i + 1][0] != '-') {
                op = get_config(argv[++i], op);
            }
        } else if (!strcmp(arg, "-P")) {
            if (i + 1 < argc)
                search_path = argv[++i];
        } else if (!strcmp(arg, "--inline")) {
            inline_mode = 1;
        } else if (!strcmp(arg, "--help")) {
            usage();
        } else if (!strcmp(arg, "--version")) {
            fprintf(stderr, "%s\n", trovix_version);
            fprintf(stderr, "search path is: %s\n", search_path);
            trovix_exit(0);
        } else if (!strcmp(arg, "--nopict") || !strcmp(arg, "-n")) {
            nopict_mode = 1;
        } else if (!strncmp(arg, "--", 2)) {
            op = get_config(arg + 2, op);
        } else if (arg[0] == '-') {
            usage();
        } else {
            if (path)
                usage();
            path = arg;
        }
    }
    if (op == nullptr)
        op = get_config("html", nullptr);

    if (verbose_mode || debug_mode) {
        fprintf(stderr, "This is Trovix ");
        fprintf(stderr, "version %s\n", trovix_version);
        show_dirs();
        if (debug_mode)
            fprintf(stderr, "Debug mode.\n");
    }
    if (dump_mode)
        fprintf(stderr, "Dump mode.\n");

    FILE *f = stdin;
    if (path) {
        f = fopen(path, "r");
        if (f == nullptr) {
            std::string with_suffix = std::string(path) + ".rtf";
            f = fopen(with_suffix.c_str(), "r");
            if (f == nullptr)
                error_handler("Cannot open input file");
        }
    }
    if (verbose_mode || debug_mode)
        fprintf(stderr, "Processing %s...\n", path ? path : "standard input");

    static char input_buffer[1 << 16];
    setvbuf(f, input_buffer, _IOFBF, sizeof input_buffer);

    lineno = 0;
    Word root = word_read(f);
    if (dump_mode) {
        word_dump(root);
        out_putc('\n');
    } else {
        root = optimize_word(root, 1);
        word_print(root);
    }
    fclose(f);
    out_flush();

    if (verbose_mode || debug_mode) {
        fprintf(stderr, "Done.\n");
        fprintf(stderr, "%lu words were hashed.\n", hash_stats());
        if (debug_mode)
            fprintf(stderr, "Total memory allocated %ld bytes.\n",
                    static_cast<long>(total_malloced()));
    }
    word_free(root);
    return 0;
}
