#!/usr/bin/env bash
# The shipped charmap files are what tools/gen_charmaps makes from the
# machine's mapping tables, and they decode the bytes they should.
set -u
repo=$(cd "$(dirname "$0")/../.." && pwd)
for tool in perl python3 uconv iconv; do
  command -v "$tool" >/dev/null || { echo "$tool missing: skipped"; exit 77; }
done
exec bash "$repo/tools/check_charmaps.sh"
