// Diagnostics: every message the library has for standard error goes to the
// caller's callback as the exact text the command line writes.
#ifndef TROVIX_BASE_DIAG_H
#define TROVIX_BASE_DIAG_H

#include <cstddef>

#include "trovix/trovix.h"

namespace trovix {

struct Diag {
    trovix_diagnostic_fn fn = nullptr;
    void *user = nullptr;
    // How many messages went out, for the callers that make a text once and
    // reuse it only when its making said nothing.
    mutable unsigned long messages = 0;

    void text(const char *s, size_t n, trovix_diagnostic_kind kind = TROVIX_WARNING) const;
    void text(const char *s) const;
    void printf(const char *format, ...) const __attribute__((format(printf, 2, 3)));
    // "Warning: %s\n"; the run goes on.
    void warning(const char *message) const { printf("Warning: %s\n", message); }
};

}  // namespace trovix

#endif
