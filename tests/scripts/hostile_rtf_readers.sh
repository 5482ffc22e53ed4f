#!/usr/bin/env bash
# Hostile documents (tests/data/hostile, listed in cases.tsv) through the
# rtf output, read back by pandoc and LibreOffice: one group closed at its
# end, and the readers find the words of the text output, no fewer (an early
# end, text become control words) and no more.  Failures are listed by the
# item of the fault; only mended items count (TROVIX_HOSTILE_STRICT=1: all).
set -u
trovix=$(realpath "${1:?usage: hostile_rtf_readers.sh path/to/trovix}")
command -v python3 >/dev/null || { echo "skipped: python3 is not installed"; exit 77; }
cd "$(dirname "$0")/lib" && exec timeout 300 python3 -m hostile.check_rtf "$trovix"
