/*
 * Messages go to stderr, and both fatal handlers end in trovix_exit, while a warning returns to
 * its caller.
 */
#include "error.h"

#include <cstdio>
#include <cstdlib>

#include "output.h"
#include "util.h"

static ExitHook exit_hook = nullptr;

void set_exit_hook(ExitHook hook)
{
    exit_hook = hook;
}

void trovix_exit(int status)
{
    out_flush();
    // The hook runs after the flush; if it returns, the process still exits with the same status.
    if (exit_hook)
        exit_hook(status);
    exit(status);
}

void error_handler(const char *message)
{
    fprintf(stderr, "Error (line %d): %s\n", lineno, message);
    trovix_exit(10);
}

void warning_handler(const char *message)
{
    fprintf(stderr, "Warning: %s\n", message);
}

void internal_null_param(const char *module, int line)
{
    fprintf(stderr, "internal error: null pointer param in %s at %d\n", module, line);
    trovix_exit(1);
}
