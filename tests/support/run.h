// Running the built trovix binary in a test.
#ifndef TROVIX_TEST_RUN_H
#define TROVIX_TEST_RUN_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// How the tests (and the program beside them) were built: the bounds of
// time and memory depend on it.
// (GCC says __SANITIZE_*__, clang answers __has_feature.)
#if defined(__has_feature)
#define TROVIX_TEST_HAS(feature) __has_feature(feature)
#else
#define TROVIX_TEST_HAS(feature) 0
#endif
namespace build {
#if defined(__SANITIZE_ADDRESS__) || TROVIX_TEST_HAS(address_sanitizer)
constexpr bool address_sanitized = true;
#else
constexpr bool address_sanitized = false;
#endif
#if defined(__SANITIZE_THREAD__) || TROVIX_TEST_HAS(thread_sanitizer)
constexpr bool thread_sanitized = true;
#else
constexpr bool thread_sanitized = false;
#endif
#if defined(__OPTIMIZE__)
constexpr bool optimized = true;
#else
constexpr bool optimized = false;
#endif
// The document's words released in tiny chunks (TROVIX_SMALL_CHUNKS): many
// more, smaller allocations, which a sanitizer's quarantine keeps resident.
#if defined(TROVIX_TREE_CHUNK_BITS) && TROVIX_TREE_CHUNK_BITS < 12
constexpr bool small_chunks = true;
#else
constexpr bool small_chunks = false;
#endif
}  // namespace build

struct RunResult {
    std::string out;  // standard output (with RunOptions::keep_out, its first bytes only)
    std::string err;  // standard error
    int status;       // exit status, or 128 + signal
    // What the run cost: wall-clock time, the child's peak resident memory,
    // and the whole size of its standard output.
    double seconds = 0;
    long max_rss_kb = 0;
    size_t out_size = 0;
    bool timed_out = false;  // killed after RunOptions::timeout_seconds
};

// Runs trovix with the arguments, `input` on standard input, in directory
// `cwd` (a fresh temporary directory when empty), with the environment
// variable TROVIX_SEARCH_PATH unset unless `search_path_env` is given.
RunResult run_trovix(const std::vector<std::string> &args, const std::string &input = "",
                     const std::string &cwd = "", const char *search_path_env = nullptr);

// The same with every choice spelled out.
struct RunOptions {
    std::vector<std::string> args;
    std::string input;       // standard input, unless input_file is given
    std::string input_file;  // a file to read standard input from
    bool input_pipe = false;  // standard input through a pipe, which cannot seek
    std::string cwd;
    const char *search_path_env = nullptr;
    size_t keep_out = SIZE_MAX;   // how much of standard output to keep in RunResult::out
    double timeout_seconds = 0;   // the child is killed after this long; 0 for no limit
};
RunResult run_trovix_with(const RunOptions &options);

// Runs trovix on an RTF text with the test personality "marker" (every tag
// a visible marker) and the extra arguments; the search path is the tests'
// data directory.
RunResult convert_marker(const std::string &rtf, const std::vector<std::string> &extra = {});

// Keeps a copy of a document a test converts when TROVIX_CAPTURE_INPUTS
// names a directory (how the golden-output set finds the tests' inputs).
void capture_test_input(const std::string &input);

// A new empty temporary directory (removed when the test program ends).
std::string temp_dir();

// While it lives, the programs a test runs find no directory for
// temporary files ($TMPDIR names none), so they hold what they would put
// aside in memory.
class NoTemporaryFiles {
public:
    NoTemporaryFiles();
    ~NoTemporaryFiles();
    NoTemporaryFiles(const NoTemporaryFiles &) = delete;
    NoTemporaryFiles &operator=(const NoTemporaryFiles &) = delete;

private:
    bool had_ = false;
    std::string kept_;
};
void write_file(const std::string &path, const std::string &content);
std::string read_file(const std::string &path);

#endif
