// How a conversion stops early.  Fatal errors and internal errors unwind to
// the API boundary as exceptions, which turns them into a status and the
// message the command line prints; nothing in the library ends the process.
#ifndef TROVIX_BASE_STOP_H
#define TROVIX_BASE_STOP_H

#include <string>

namespace trovix {

// A fatal error of reading or converting: "Error (line N): message", status
// 10.  The line is the reader's, known where the error is caught.
struct FatalError {
    const char *message;
};

// Any other early end with its status and the whole text to report (the
// internal null-parameter check, a failed write of the output).
struct Stop {
    int status;
    std::string text;
};

[[noreturn]] inline void fatal(const char *message)
{
    throw FatalError{message};
}

// "internal error: null pointer param in MODULE at LINE", status 1.
[[noreturn]] void internal_null_param(const char *module, int line);

}  // namespace trovix

#endif
