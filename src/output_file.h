// An output file written whole or not at all: the document goes into a new
// file of its own in the same directory, which takes the file's name only
// when the conversion has succeeded.  A failed run leaves no half-written
// file, and an earlier file of that name stays as it was.  A device, pipe
// or socket of that name (not a link to one) is written to as it is.
#ifndef TROVIX_SRC_OUTPUT_FILE_H
#define TROVIX_SRC_OUTPUT_FILE_H

#include <cstdio>
#include <string>

#include "report.h"

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile() { discard(); }
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // Makes the new file for `path`; false after reporting why not.
    bool open(const std::string &path, Report &report);
    // The write callback of the library; `user` is the OutputFile.
    static int write(void *user, const char *data, size_t length);
    // Gives the file its name; false after reporting why not (the new file
    // is then removed).
    bool commit(Report &report);
    // Removes the new file.
    void discard();
    // Why a write failed (the conversion then ends), or 0.
    int write_error() const { return write_error_; }

private:
    std::string path_;
    std::string temp_;
    FILE *f_ = nullptr;
    int write_error_ = 0;
};

// A new file under a random name beginning with `base`: never an existing
// file or a link, and with the permissions of any new file.  Returns the
// descriptor, or -1 with errno set.
int create_new_file(const std::string &base, std::string &path);

// The directory part of a path ("." for a bare name) and the last part.
std::string directory_of(const std::string &path);
std::string last_part(const std::string &path);

#endif
