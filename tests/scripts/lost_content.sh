#!/usr/bin/env bash
# Nothing a reader of the document sees is lost: for the corpus documents in
# tests/scripts/lib/lost_content.tsv (raw 8-bit text, EQ fields, fields in
# instructions, text boxes, pictures in shapes and as \bin data, headers and
# footers, text after the document), trovix's text is compared word by word
# with LibreOffice's text and HTML exports by tools/corpus_compare.py, and
# the pictures trovix saves with what `file` makes of them; a file that
# loses or adds more words than its line allows, or gives fewer pictures,
# fails.  LibreOffice's exports are cached beside the trovix binary
# (lo-cache/), so only the first run waits for LibreOffice (about 30 s).
set -u
trovix=${1:?usage: lost_content.sh path/to/trovix}
trovix=$(realpath "$trovix")
repo=$(cd "$(dirname "$0")/../.." && pwd)
# The corpus beside the checkout, or beside the folder of worktrees it is in.
corpus=${TROVIX_CORPUS:-}
for up in "$repo/.." "$repo/../.."; do
  [ -n "$corpus" ] || [ ! -d "$up/shared/corpus" ] || corpus=$up/shared/corpus
done
[ -d "$corpus" ] || { echo "no corpus beside $repo: skipped"; exit 77; }
for tool in python3 soffice file; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed: skipped"; exit 77; }
done
cache=${TROVIX_LO_CACHE:-$(dirname "$trovix")/../lo-cache}
report=$(mktemp)
trap 'rm -f "$report"' EXIT
python3 "$repo/tools/corpus_compare.py" "$trovix" --corpus "$corpus" --share "$repo/share" \
  --cache "$cache" -j 4 --expect "$repo/tests/scripts/lib/lost_content.tsv" >"$report"
status=$?
# The report's word table, for the log.
sed -n '/^## Words/,/^## Structure/p' "$report" | head -40
exit $status
