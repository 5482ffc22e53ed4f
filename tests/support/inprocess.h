// Converting in-process: the library's run state is reset, personalities
// are loaded, and what the library writes is captured in a string.
#ifndef TROVIX_TEST_INPROCESS_H
#define TROVIX_TEST_INPROCESS_H

#include <string>
#include <vector>

#include "word.h"

// Resets every module and loads the personality files (names without
// ".conf", looked up in the tests' data directory, then in share/).
void reset_run(const std::vector<std::string> &personalities = {"marker"});

// Sends the library's output to a buffer until end_capture returns it.
void begin_capture();
std::string end_capture();

// Reads an RTF text into a word tree.
Word read_rtf(const std::string &rtf);

// Reads, simplifies and converts an RTF text; returns the output.
std::string convert_inprocess(const std::string &rtf);

#endif
