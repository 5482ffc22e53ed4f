// Whole-output cases: a small RTF input converted with the marker
// personality (every tag a visible marker), compared with the whole
// standard output and standard error it should give.
#ifndef TROVIX_TEST_MARKER_CASE_H
#define TROVIX_TEST_MARKER_CASE_H

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "run.h"
#include "trovix/trovix.h"

// The frame the marker personality writes around every document.  Inline,
// so that they are made before the tables of cases that use them.
inline const std::string marker_banner =  // the banner comment
    std::string("[! Translation from RTF performed by Trovix, version ") + trovix_version() + " !]";
inline const std::string marker_head =  // document, header and encoding tags, banner
    "[document_begin][header_begin][utf8_encoding]" + marker_banner;
inline const std::string marker_body = "[header_end][body_begin]";  // header end, body begin
inline const std::string marker_tail = "[body_end][document_end]";  // body end, document end

// A document whose body starts at once and holds `inner`.
std::string marker_doc(const std::string &inner);
std::string repeat(const std::string &s, int n);

struct MarkerCase {
    std::string name;
    std::string rtf;
    std::string out;
    std::string err = "";
    std::vector<std::string> args = {};
    // A personality file loaded on top of the marker personality.
    std::string extra_conf = "";
    // A personality file loaded alone, in place of the marker personality.
    std::string only_conf = "";
    // The charmap files of share/ on the search path too.
    bool share = false;
    int status = 0;
};

std::ostream &operator<<(std::ostream &os, const MarkerCase &c);
std::string marker_case_name(const testing::TestParamInfo<MarkerCase> &info);

RunResult run_marker_case(const MarkerCase &c);

// Runs the case and checks status, output and standard error.  In debug
// mode standard error also holds the run's statistics, so there the
// expected text need only appear in it.
void check_marker_case(const MarkerCase &c);

#endif
