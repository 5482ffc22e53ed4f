#!/usr/bin/env bash
# Hostile documents (tests/data/hostile, listed in cases.tsv) through the
# text and vt outputs: UTF-8 with no raw control characters but the
# personality's own (vt: its own escape sequences), bidirectional overrides
# and isolates shown visibly in vt, code points above U+FFFF as UTF-8.
# Failures are listed by the item of the fault; only mended items count
# (TROVIX_HOSTILE_STRICT=1: all of them).
set -u
trovix=$(realpath "${1:?usage: hostile_terminal.sh path/to/trovix}")
command -v python3 >/dev/null || { echo "skipped: python3 is not installed"; exit 77; }
cd "$(dirname "$0")/lib" && exec timeout 300 python3 -m hostile.check_terminal "$trovix"
