// Converting in-process: through the public API, as a program using the
// library does, and, for the tests of the reader, straight into a tree.
#ifndef TROVIX_TEST_INPROCESS_H
#define TROVIX_TEST_INPROCESS_H

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/alloc.h"
#include "rtf/reader.h"
#include "rtf/tree.h"
#include "trovix/trovix.h"

// The search path of the tests: their data directory, then share/.
extern const char *const test_search_path;

// A personality stack loaded once per name list and kept for the test
// program (personalities are shared and read-only).
const trovix_personality *test_personality(const std::vector<std::string> &names = {"marker"},
                                           const std::string &search_path = test_search_path);

struct ApiResult {
    std::string out;
    std::string err;  // every diagnostic, in order
    int status = 0;
    std::string message;
    unsigned long texts = 0;
    unsigned long bytes = 0;
    long line = 0;  // the input line the reader had reached
};

// Converts through the API with the flags; pictures go to `picture_dir`
// (a fresh temporary directory when empty).
ApiResult convert_api(const trovix_personality *p, const std::string &rtf, unsigned flags = 0,
                      const std::string &picture_dir = "");
inline ApiResult convert_api(const std::string &rtf, unsigned flags = 0)
{
    return convert_api(test_personality(), rtf, flags);
}

// What the command line would do with these arguments, in-process: the
// personality options load personalities, the mode options set flags.
// Returns nothing for arguments it does not know how to run in-process.
struct ApiRun {
    const trovix_personality *personality = nullptr;
    unsigned flags = 0;
};
std::optional<ApiRun> api_run_for(const std::vector<std::string> &args,
                                  const std::string &search_path);

// A document read into a tree with the reader alone.
struct Doc {
    trovix::Allocations alloc;
    trovix::WordTree tree{alloc};
    trovix::Word root = trovix::NO_WORD;
    int lineno = 0;
    std::string warnings;  // what the reader reported
};
std::unique_ptr<Doc> read_doc(const std::string &rtf);
// Read as a conversion reads: repeated font and font-size words left out.
std::unique_ptr<Doc> read_simplified(const std::string &rtf);
// The same through a read callback.
std::unique_ptr<Doc> read_doc_stream(trovix_read_fn read, void *user);

// A tree shown as a compact string: a text word as [text], a group as
// {contents}, a run of text as the words it stands for.  So
// {\rtf1 Hi there} reads as {[\rtf1][Hi][ ][there]}.
std::string show_tree(const trovix::WordTree &t, trovix::Word w);

#endif
