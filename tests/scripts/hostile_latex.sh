#!/usr/bin/env bash
# Hostile documents (tests/data/hostile, listed in cases.tsv) through the
# LaTeX output: pdflatex -no-shell-escape -halt-on-error compiles it, runs
# nothing, leaves no group open, and pdftotext finds in the PDF the words of
# the text output, no fewer (a raw % or an open group eats text) and no more
# (a file read in).
# Failures are listed by the item of the fault; only mended items count
# (TROVIX_HOSTILE_STRICT=1: all of them).
set -u
trovix=$(realpath "${1:?usage: hostile_latex.sh path/to/trovix}")
command -v python3 >/dev/null || { echo "skipped: python3 is not installed"; exit 77; }
cd "$(dirname "$0")/lib" && exec timeout 300 python3 -m hostile.check_latex "$trovix"
