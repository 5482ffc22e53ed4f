// Where the messages about one document go.  With one document they go
// straight to standard error, the library's diagnostics exactly as it gives
// them.  With several converted at once, each document's messages are kept
// and written in one piece when it is done, so that they do not interleave,
// and every diagnostic line of the library is prefixed with the file's name.
#ifndef TROVIX_SRC_REPORT_H
#define TROVIX_SRC_REPORT_H

#include <cstddef>
#include <string>

#include "trovix/trovix.h"

class Report {
public:
    // `file`: the name the library's lines are prefixed with; "" to write
    // everything at once and unchanged.
    explicit Report(std::string file = "") : file_(std::move(file)) {}
    ~Report() { flush(); }
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    // A message of the program's own, written as it is (with its newline).
    void say(const std::string &text);
    // "trovix: NAME: what\n".
    void about(const std::string &name, const std::string &what);
    // The diagnostic callback of the library; `user` is the Report.
    static void diagnostic(void *user, trovix_diagnostic_kind kind, const char *text, size_t length);
    // Writes what was kept (several documents at once).
    void flush();

private:
    void library_text(const char *text, size_t length);

    std::string file_;
    std::string kept_;
    bool at_line_start_ = true;
};

#endif
