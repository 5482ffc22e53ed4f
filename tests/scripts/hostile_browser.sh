#!/usr/bin/env bash
# Hostile documents (tests/data/hostile, listed in cases.tsv) in a browser:
# the HTML output, and the Markdown output read by pandoc's CommonMark
# reader, loaded in headless Chromium with every link clicked.  No script
# runs, no click reaches a scheme that runs code, no element or attribute
# appears that the personality does not write, the HTML closes what it
# opens.  Failures are listed by the item of the fault; only mended items
# count (TROVIX_HOSTILE_STRICT=1: all of them).
set -u
trovix=$(realpath "${1:?usage: hostile_browser.sh path/to/trovix}")
command -v python3 >/dev/null || { echo "skipped: python3 is not installed"; exit 77; }
cd "$(dirname "$0")/lib" && exec timeout 300 python3 -m hostile.check_browser "$trovix"
