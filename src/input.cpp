#include "input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

Input::~Input()
{
    if (own_ && f_)
        fclose(f_);
}

// The named file, or the name with ".rtf" appended.  When neither opens,
// the reason given is the first name's, unless only the second exists.
int Input::open_file(const char *path, Report &report)
{
    name_ = path;
    f_ = fopen(path, "r");
    if (f_ == nullptr) {
        int first = errno;
        std::string with_suffix = name_ + ".rtf";
        f_ = fopen(with_suffix.c_str(), "r");
        if (f_ == nullptr) {
            int second = errno;
            bool suffix_exists = first == ENOENT && second != ENOENT;
            report.say("Error (line 0): Cannot open input file: " +
                       (suffix_exists ? with_suffix : name_) + ": " +
                       strerror(suffix_exists ? second : first) + "\n");
            return 10;
        }
        name_ = with_suffix;
    }
    own_ = true;
    return 0;
}

int Input::open(const char *path, Report &report)
{
    if (path == nullptr) {
        f_ = stdin;
    } else if (int status = open_file(path, report)) {
        return status;
    }
    return 0;
}

int Input::check(Report &report)
{
    if (fstat(fileno(f_), &st_) == 0 && S_ISDIR(st_.st_mode)) {
        report.about(name_, "is a directory");
        return 1;
    }
    return look_at_start(report);
}

// What the input has now, up to `size` bytes: a pipe's bytes are converted
// as they come, not once a buffer is full.  Before waiting for them, the
// output converted so far goes out (the library has handed it over).  A
// file is not waited on, but a conversion may read far before it writes
// again (a picture's data): what it has written goes out at a read once
// it has waited 2 ms, so the first bytes come early at the cost of a write
// now and then.
size_t Input::fill(char *buffer, size_t size)
{
    if (!S_ISREG(st_.st_mode)) {
        fflush(stdout);
    } else {
        auto now = std::chrono::steady_clock::now();
        if (now - handed_on_ >= std::chrono::milliseconds(2)) {
            fflush(stdout);
            handed_on_ = now;
        }
    }
    for (;;) {
        ssize_t n = ::read(fileno(f_), buffer, size);
        if (n >= 0)
            return static_cast<size_t>(n);
        if (errno == EINTR)
            continue;
        if (read_error_ == 0)
            read_error_ = errno ? errno : EIO;
        return 0;
    }
}

// Reads ahead to the first bytes after the white space the input begins
// with.  Nothing but line ends is no document (the reader would find no
// word); anything but "{\rtf" there is converted all the same.
int Input::look_at_start(Report &report)
{
    const char *const space = " \t\r\n";
    const char *const rtf = "{\\rtf";
    for (;;) {
        size_t first = start_.find_first_not_of(space);
        if (first != std::string::npos && start_.size() >= first + strlen(rtf))
            break;
        char buffer[4096];
        size_t n = fill(buffer, sizeof buffer);
        if (n == 0)
            break;
        start_.append(buffer, n);
    }
    if (start_.find_first_not_of("\r\n") == std::string::npos) {
        report.about(name_, read_error_ ? strerror(read_error_) : "empty input");
        return 1;
    }
    size_t first = start_.find_first_not_of(space);
    if (first == std::string::npos || start_.compare(first, strlen(rtf), rtf) != 0)
        report.about(name_, "does not look like RTF");
    return 0;
}

long Input::read(void *user, char *buffer, size_t size)
{
    auto *in = static_cast<Input *>(user);
    if (in->start_used_ < in->start_.size()) {
        size_t n = std::min(size, in->start_.size() - in->start_used_);
        memcpy(buffer, in->start_.data() + in->start_used_, n);
        in->start_used_ += n;
        return static_cast<long>(n);
    }
    size_t n = in->fill(buffer, size);
    return n == 0 && in->read_error_ ? -1 : static_cast<long>(n);
}
