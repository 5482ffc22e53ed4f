// For the unit tests that drive a Conversion directly: shipped (or marker)
// personalities loaded once per test program, and callbacks that gather
// output and diagnostics into strings.
#ifndef TROVIX_TEST_LOADED_H
#define TROVIX_TEST_LOADED_H

#include <string>

#include "personality/personality.h"
#include "trovix/trovix.h"

// share/NAME.conf, or the tests' marker personality for "marker".
const trovix::Personality &loaded_personality(const std::string &name);

// A trovix_write_fn and a diagnostics callback appending to a std::string.
int append_to_string(void *user, const char *data, size_t length);
void collect_to_string(void *user, trovix_diagnostic_kind, const char *text, size_t length);

#endif
