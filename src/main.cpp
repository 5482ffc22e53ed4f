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

// What the command line asks for.
struct Command {
    const char *search_path = trovix_default_search_path();
    trovix_personality *personality = nullptr;
    unsigned flags = 0;
    bool verbose = false, debug = false, dump = false;
    const char *path = nullptr;
};

// The options in order; a personality option loads its file at once, so
// that a later -P changes nothing but what --version shows.
Command parse(int argc, char **argv)
{
    Command cmd;
    if (const char *env = getenv("TROVIX_SEARCH_PATH"))
        cmd.search_path = env;
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (!strcmp(arg, "--dump") || !strcmp(arg, "-d")) {
            cmd.dump = true;
        } else if (!strcmp(arg, "--debug")) {
            cmd.debug = true;
        } else if (!strcmp(arg, "--verbose")) {
            cmd.verbose = true;
        } else if (!strcmp(arg, "--quiet")) {
            // accepted; changes nothing
        } else if (!strcmp(arg, "--simple")) {
            cmd.flags |= TROVIX_SIMPLE;
        } else if (!strcmp(arg, "--noremap")) {
            cmd.flags |= TROVIX_NOREMAP;
        } else if (!strcmp(arg, "-t")) {
            // A name that looks like an option is taken as one instead.
            if (i + 1 < argc && argv[i + 1][0] != '-')
                load(cmd.personality, cmd.search_path, argv[++i]);
        } else if (!strcmp(arg, "-P")) {
            if (i + 1 < argc)
                cmd.search_path = argv[++i];
        } else if (!strcmp(arg, "--inline")) {
            cmd.flags |= TROVIX_INLINE;
        } else if (!strcmp(arg, "--help")) {
            usage();
        } else if (!strcmp(arg, "--version")) {
            fprintf(stderr, "%s\n", trovix_version());
            fprintf(stderr, "search path is: %s\n", cmd.search_path);
            exit(0);
        } else if (!strcmp(arg, "--nopict") || !strcmp(arg, "-n")) {
            cmd.flags |= TROVIX_NOPICT;
        } else if (!strncmp(arg, "--", 2)) {
            load(cmd.personality, cmd.search_path, arg + 2);
        } else if (arg[0] == '-' || cmd.path) {
            usage();
        } else {
            cmd.path = arg;
        }
    }
    if (cmd.personality == nullptr)
        load(cmd.personality, cmd.search_path, "html");
    if (cmd.verbose)
        cmd.flags |= TROVIX_VERBOSE;
    if (cmd.debug)
        cmd.flags |= TROVIX_DEBUG;
    if (cmd.dump)
        cmd.flags |= TROVIX_DUMP;
    return cmd;
}

// The named file, or the name with ".rtf" appended; standard input without
// a name.
FILE *open_input(const char *path)
{
    if (path == nullptr)
        return stdin;
    FILE *f = fopen(path, "r");
    if (f == nullptr)
        f = fopen((std::string(path) + ".rtf").c_str(), "r");
    if (f == nullptr) {
        fprintf(stderr, "Error (line 0): Cannot open input file\n");
        exit(10);
    }
    return f;
}

}  // namespace

int main(int argc, char **argv)
{
    Command cmd = parse(argc, argv);
    bool chatty = cmd.verbose || cmd.debug;
    if (chatty) {
        fprintf(stderr, "This is Trovix ");
        fprintf(stderr, "version %s\n", trovix_version());
        show_dirs(cmd.personality);
        if (cmd.debug)
            fprintf(stderr, "Debug mode.\n");
    }
    if (cmd.dump)
        fprintf(stderr, "Dump mode.\n");
    FILE *f = open_input(cmd.path);
    if (chatty)
        fprintf(stderr, "Processing %s...\n", cmd.path ? cmd.path : "standard input");

    trovix_conversion *c = trovix_conversion_new(cmd.personality);
    if (c == nullptr)
        exit(1);
    trovix_conversion_set_flags(c, cmd.flags);
    trovix_conversion_set_output(c, to_stdout, nullptr);
    trovix_conversion_set_diagnostics(c, to_stderr, nullptr);
    int status = trovix_convert_stream(c, from_file, f);
    if (status != TROVIX_OK)
        exit(status);
    fclose(f);

    if (chatty) {
        fprintf(stderr, "Done.\n");
        fprintf(stderr, "%lu words were hashed.\n", trovix_conversion_texts_stored(c));
        if (cmd.debug)
            fprintf(stderr, "Total memory allocated %ld bytes.\n",
                    static_cast<long>(trovix_conversion_bytes_allocated(c)));
    }
    trovix_conversion_free(c);
    trovix_personality_free(cmd.personality);
    return 0;
}
