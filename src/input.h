// The document to convert: a named file (or the name with ".rtf"
// appended), or standard input.  Its first bytes are looked at before the
// conversion: an input of nothing but line ends is no document, and one
// that does not begin with "{\rtf" is worth a warning.
#ifndef TROVIX_SRC_INPUT_H
#define TROVIX_SRC_INPUT_H

#include <chrono>
#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "report.h"

class Input {
public:
    Input() = default;
    ~Input();
    Input(const Input &) = delete;
    Input &operator=(const Input &) = delete;

    // Opens `path` (nullptr: standard input).  Returns 0, or the exit
    // status after reporting why not.
    int open(const char *path, Report &report);
    // Reads the first bytes: whether the input can be converted.  Returns
    // 0, or the exit status after reporting why not.
    int check(Report &report);

    // The read callback of the library; `user` is the Input.
    static long read(void *user, char *buffer, size_t size);

    // What messages call it: the name opened, or "standard input".
    const std::string &name() const { return name_; }
    // The input file's identity, to keep an output from replacing it.
    const struct stat &status() const { return st_; }
    // The error that ended the reading early, or 0.
    int read_error() const { return read_error_; }

private:
    int open_file(const char *path, Report &report);
    int look_at_start(Report &report);
    size_t fill(char *buffer, size_t size);

    FILE *f_ = nullptr;
    bool own_ = false;
    std::string name_ = "standard input";
    struct stat st_ {};
    std::string start_;  // bytes read ahead, delivered first
    size_t start_used_ = 0;
    int read_error_ = 0;
    std::chrono::steady_clock::time_point handed_on_ = std::chrono::steady_clock::now();
};

#endif
