// Fatal errors, warnings and the internal null-parameter check.
#ifndef TROVIX_ERROR_H
#define TROVIX_ERROR_H

// "Error (line %d): %s\n" and exit status 10.
[[noreturn]] void error_handler(const char *message);

// "Warning: %s\n"; the run goes on.
void warning_handler(const char *message);

// "internal error: null pointer param in %s at %d\n" and exit status 1.
[[noreturn]] void internal_null_param(const char *module, int line);

// Ends the process with the given status after writing out the converted
// document so far.  Every exit of the program goes through here.
[[noreturn]] void trovix_exit(int status);

// The fuzz harness replaces process exit with a jump back into itself.
using ExitHook = void (*)(int status);
void set_exit_hook(ExitHook hook);

#define CHECK_PARAM_NOT_NULL(module, p)                  \
    do {                                                 \
        if ((p) == 0)                                    \
            internal_null_param((module), __LINE__);     \
    } while (0)

#endif
