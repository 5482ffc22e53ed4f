#!/usr/bin/env bash
# No document text is written into the header: between header_begin and
# header_end only tags, comments and the information group's texts may stand.
# Every corpus document is converted with the marker personality, where text
# words show as "(word)", decoded characters as themselves and \u characters
# as "[U+n]".
set -u
trovix=${1:?usage: header_text.sh path/to/trovix}
trovix=$(realpath "$trovix")
repo=$(cd "$(dirname "$0")/../.." && pwd)
corpus=${TROVIX_CORPUS:-$repo/../shared/corpus}
[ -d "$corpus" ] || { echo "no corpus at $corpus: skipped"; exit 77; }
command -v python3 >/dev/null || { echo "python3 missing: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
while IFS= read -r -d '' f; do
  if ! (cd "$work" && timeout 60 "$trovix" -P "$repo/tests/data" --marker --nopict "$f" > out 2>/dev/null); then
    echo "$f: trovix failed"; status=1; continue
  fi
  if ! python3 - "$work/out" "$f" <<'PY'
import re, sys
data = open(sys.argv[1], 'rb').read().decode('latin-1')
start = data.find('[header_begin]')
end = data.find('[header_end]')
if start < 0:
    sys.exit(0)
head = data[start:end if end >= 0 else len(data)]
# What the information group writes, and comments, may hold text.
for a, b in [('[document_title_begin]', '[document_title_end]'),
             ('[document_author_begin]', '[document_author_end]'),
             ('[document_keywords_begin]', '[document_keywords_end]'),
             ('[!', '!]')]:
    head = re.sub(re.escape(a) + '.*?' + re.escape(b), '', head, flags=re.S)
rest = re.sub(r'\[[a-z_.0-9]+( [^\]]*)?\]', '', head)
if rest.strip():
    print('%s: text in the header: %r' % (sys.argv[2], rest[:200]))
    sys.exit(1)
PY
  then
    status=1
  fi
done < <(find "$corpus" -name '*.rtf' -print0 | sort -z)
exit $status
