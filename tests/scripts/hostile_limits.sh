#!/usr/bin/env bash
# Hostile documents that make the output grow: --debug dumps each font
# table's own fonts once, a document's pictures are capped at 10,000 with
# the rest reported, a group end that changes the encoding is cheap.
# Failures are listed by the item of the fault; only mended items count
# (TROVIX_HOSTILE_STRICT=1: all of them).
set -u
trovix=$(realpath "${1:?usage: hostile_limits.sh path/to/trovix}")
command -v python3 >/dev/null || { echo "skipped: python3 is not installed"; exit 77; }
cd "$(dirname "$0")/lib" && exec timeout 300 python3 -m hostile.check_limits "$trovix"
