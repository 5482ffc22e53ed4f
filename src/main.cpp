// trovix: converts RTF documents (a file, several files, or standard input)
// into the output format of a personality, written to standard output, a
// file or a directory.  Everything but the command line, the files and the
// exit statuses is the library's.
//
//   options.cpp      the command line
//   personality.cpp  loading the personality, --help and --version
//   document.cpp     one document: input, conversion, output, statistics
//   input.cpp        the input and a look at its first bytes
//   output_file.cpp  an output file written whole or not at all
//   placement.cpp    where the output and the pictures go
//   batch.cpp        several documents into a directory, in threads
//   report.cpp       messages, kept apart per document
#include <cstdio>
#include <cstdlib>

#include "batch.h"
#include "document.h"
#include "options.h"
#include "personality.h"
#include "trovix/trovix.h"

namespace {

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

void banner(const Command &cmd, const trovix_personality *p)
{
    for (const std::string &path : cmd.late_search_paths)
        fprintf(stderr,
                "trovix: -P %s comes after a personality option, so no personality is looked "
                "for there: put -P before them\n",
                path.c_str());
    if (cmd.verbose || cmd.debug) {
        fprintf(stderr, "This is Trovix ");
        fprintf(stderr, "version %s\n", trovix_version());
        show_dirs(p);
        if (cmd.debug)
            fprintf(stderr, "Debug mode.\n");
    }
    if (cmd.dump)
        fprintf(stderr, "Dump mode.\n");
}

}  // namespace

int main(int argc, char **argv)
{
    const char *env = getenv("TROVIX_SEARCH_PATH");
    Command cmd = parse_command_line(argc, argv, env ? env : trovix_default_search_path());
    trovix_personality *p = load_personality(cmd);
    banner(cmd, p);
    int status;
    if (cmd.output_is_directory && cmd.inputs.empty()) {
        fprintf(stderr, "trovix: -o %s converts the files named on the command line; name them\n",
                cmd.output.c_str());
        status = 253;
    } else if (cmd.output_is_directory) {
        status = convert_into_directory(p, cmd);
    } else {
        Report report;
        const char *input = cmd.inputs.empty() ? nullptr : cmd.inputs[0].c_str();
        status = convert_document(p, cmd, input, place_single(cmd), report);
    }
    trovix_personality_free(p);
    return status;
}
