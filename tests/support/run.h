// Running the built trovix binary in a test.
#ifndef TROVIX_TEST_RUN_H
#define TROVIX_TEST_RUN_H

#include <string>
#include <vector>

struct RunResult {
    std::string out;  // standard output
    std::string err;  // standard error
    int status;       // exit status, or 128 + signal
};

// Runs trovix with the arguments, `input` on standard input, in directory
// `cwd` (a fresh temporary directory when empty), with the environment
// variable TROVIX_SEARCH_PATH unset unless `search_path_env` is given.
RunResult run_trovix(const std::vector<std::string> &args, const std::string &input = "",
                     const std::string &cwd = "", const char *search_path_env = nullptr);

// Runs trovix on an RTF text with the test personality "marker" (every tag
// a visible marker) and the extra arguments; the search path is the tests'
// data directory.
RunResult convert_marker(const std::string &rtf, const std::vector<std::string> &extra = {});

// A new empty temporary directory (removed when the test program ends).
std::string temp_dir();
void write_file(const std::string &path, const std::string &content);
std::string read_file(const std::string &path);

#endif
