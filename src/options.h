// The command line, read into what it asks for.  Reading has no effects:
// the personality options and the options that end the run (--help,
// --version, a wrong argument) become steps that main carries out in
// command-line order.
#ifndef TROVIX_SRC_OPTIONS_H
#define TROVIX_SRC_OPTIONS_H

#include <string>
#include <vector>

// One thing to do, in command-line order.
struct Step {
    enum Kind {
        Load,        // load personality `text` on top of the ones before
        Usage,       // print the usage line, exit 253
        Version,     // print the version and search path `text`, exit 0
        SecondFile,  // a second file name: Usage, unless the output is a directory
        Bad,         // a wrong option value: message `text`, exit 253
    };
    Kind kind;
    std::string text;
};

struct Command {
    std::vector<Step> steps;
    // The search path when the first personality option came: the only one
    // that counts, since the directories are fixed at the first load.
    std::string search_path;
    // A -P that came after a personality option (it changes only what
    // --version prints): warned about when the run goes on.
    std::vector<std::string> late_search_paths;
    std::string first_personality;  // its name, for the output file's extension
    unsigned flags = 0;  // TROVIX_SIMPLE, TROVIX_NOREMAP, ...
    bool verbose = false, debug = false, dump = false;

    std::vector<std::string> inputs;  // none: standard input
    std::string output;               // -o / --output; "" for standard output
    bool output_is_directory = false; // --outdir, or -o DIR/
    bool has_pictures_dir = false;
    std::string pictures_dir;         // --pictures
    bool has_picture_prefix = false;
    std::string picture_prefix;       // --picture-prefix
    unsigned jobs = 0;                // -j; 0: one per processor
};

// Reads the arguments after the program name; `search_path` is the default
// or the environment's.
Command parse_command_line(int argc, char **argv, const std::string &search_path);

// Whether `-o PATH` names a directory: it ends with '/' or is one.
bool names_directory(const std::string &path);

#endif
