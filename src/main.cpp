// trovix: converts one RTF document (a file, or standard input) into the
// output format of a personality, written to standard output.  Everything
// but the command line, the files and the exit statuses is the library's.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "trovix/trovix.h"

namespace {

const char usage_text[] =
    "trovix [--version] [--verbose] [--help] [--nopict|-n] [--noremap] [-P config_search_path] "
    "[--html] [--text] [--vt] [--latex] [--rtf] [-t <file_with_tags>)] <filename>";

[[noreturn]] void usage()
{
    fprintf(stderr, "Usage: %s\n", usage_text);
    exit(-3);
}

void to_stderr(void *, trovix_diagnostic_kind, const char *text, size_t length)
{
    fwrite(text, 1, length, stderr);
}

int to_stdout(void *, const char *data, size_t length)
{
    fwrite(data, 1, length, stdout);
    return 0;
}

long from_file(void *user, char *buffer, size_t size)
{
    return static_cast<long>(fread(buffer, 1, size, static_cast<FILE *>(user)));
}

// Loads personality file `name`.conf on top of the ones loaded so far.  The
// search path's directories are fixed at the first load.
void load(trovix_personality *&p, const char *search_path, const char *name)
{
    if (p == nullptr)
        p = trovix_personality_new(search_path);
    if (p == nullptr || trovix_personality_load(p, name, to_stderr, nullptr) != TROVIX_OK)
        exit(1);
}

void show_dirs(const trovix_personality *p)
{
    size_t n = trovix_personality_directory_count(p);
    if (n == 0) {
        fprintf(stderr, "no directories to show\n");
        exit(1);
    }
    fprintf(stderr, "show_dirs: %zu directories\n", n);
    for (size_t i = 0; i < n; i++)
        fprintf(stderr, "directory = %s\n", trovix_personality_directory(p, i));
}

}  // namespace

int main(int argc, char **argv)
{
    const char *search_path = trovix_default_search_path();
    if (const char *env = getenv("TROVIX_SEARCH_PATH"))
        search_path = env;

    unsigned flags = 0;
    bool verbose = false, debug = false, dump = false;
    trovix_personality *p = nullptr;
    const char *path = nullptr;
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (!strcmp(arg, "--dump") || !strcmp(arg, "-d")) {
            dump = true;
        } else if (!strcmp(arg, "--debug")) {
            debug = true;
        } else if (!strcmp(arg, "--verbose")) {
            verbose = true;
        } else if (!strcmp(arg, "--quiet")) {
            // accepted; changes nothing
        } else if (!strcmp(arg, "--simple")) {
            flags |= TROVIX_SIMPLE;
        } else if (!strcmp(arg, "--noremap")) {
            flags |= TROVIX_NOREMAP;
        } else if (!strcmp(arg, "-t")) {
            // A name that looks like an option is taken as one instead.
            if (i + 1 < argc && argv[i + 1][0] != '-')
                load(p, search_path, argv[++i]);
        } else if (!strcmp(arg, "-P")) {
            if (i + 1 < argc)
                search_path = argv[++i];
        } else if (!strcmp(arg, "--inline")) {
            flags |= TROVIX_INLINE;
        } else if (!strcmp(arg, "--help")) {
            usage();
        } else if (!strcmp(arg, "--version")) {
            fprintf(stderr, "%s\n", trovix_version());
            fprintf(stderr, "search path is: %s\n", search_path);
            exit(0);
        } else if (!strcmp(arg, "--nopict") || !strcmp(arg, "-n")) {
            flags |= TROVIX_NOPICT;
        } else if (!strncmp(arg, "--", 2)) {
            load(p, search_path, arg + 2);
        } else if (arg[0] == '-') {
            usage();
        } else {
            if (path)
                usage();
            path = arg;
        }
    }
    if (p == nullptr)
        load(p, search_path, "html");

    if (verbose || debug) {
        fprintf(stderr, "This is Trovix ");
        fprintf(stderr, "version %s\n", trovix_version());
        show_dirs(p);
        if (debug)
            fprintf(stderr, "Debug mode.\n");
    }
    if (dump)
        fprintf(stderr, "Dump mode.\n");

    FILE *f = stdin;
    if (path) {
        f = fopen(path, "r");
        if (f == nullptr) {
            std::string with_suffix = std::string(path) + ".rtf";
            f = fopen(with_suffix.c_str(), "r");
            if (f == nullptr) {
                fprintf(stderr, "Error (line 0): Cannot open input file\n");
                exit(10);
            }
        }
    }
    if (verbose || debug)
        fprintf(stderr, "Processing %s...\n", path ? path : "standard input");

    trovix_conversion *c = trovix_conversion_new(p);
    if (c == nullptr)
        exit(1);
    trovix_conversion_set_flags(c, flags | (verbose ? TROVIX_VERBOSE : 0) |
                                       (debug ? TROVIX_DEBUG : 0) | (dump ? TROVIX_DUMP : 0));
    trovix_conversion_set_output(c, to_stdout, nullptr);
    trovix_conversion_set_diagnostics(c, to_stderr, nullptr);
    int status = trovix_convert_stream(c, from_file, f);
    if (status != TROVIX_OK)
        exit(status);
    fclose(f);

    if (verbose || debug) {
        fprintf(stderr, "Done.\n");
        fprintf(stderr, "%lu words were hashed.\n", trovix_conversion_texts_stored(c));
        if (debug)
            fprintf(stderr, "Total memory allocated %ld bytes.\n",
                    static_cast<long>(trovix_conversion_bytes_allocated(c)));
    }
    trovix_conversion_free(c);
    trovix_personality_free(p);
    return 0;
}
