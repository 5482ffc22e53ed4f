#!/usr/bin/env bash
# Converts every file of the shared corpus of third-party RTF documents with
# the default personality, each in a directory of its own and under a time
# limit. Fails when a conversion crashes, times out or exits with a status
# other than 0. Also reports what `file` makes of the pictures that come out
# and, where pandoc is installed and reads the file, how many of pandoc's
# words appear in trovix's text.
#
# Usage: bash tests/scripts/corpus.sh path/to/trovix   (from the repository root)
# TROVIX_CORPUS names the corpus directory (default: ../shared/corpus beside
# the repository); TROVIX_CORPUS_TIMEOUT the seconds allowed per file (60).
set -u

trovix=${1:?usage: corpus.sh path/to/trovix}
trovix=$(cd "$(dirname "$trovix")" && pwd)/$(basename "$trovix")
root=$(git rev-parse --show-toplevel 2>/dev/null || pwd)
corpus=${TROVIX_CORPUS:-$root/../shared/corpus}
limit=${TROVIX_CORPUS_TIMEOUT:-60}
share=$root/share/

if [ ! -d "$corpus" ]; then
    echo "corpus: no corpus at $corpus, skipped"
    exit 77
fi
corpus=$(cd "$corpus" && pwd)

work=$(mktemp -d /tmp/trovix-corpus-XXXXXX)
trap 'rm -rf "$work"' EXIT

have_pandoc=0
command -v pandoc >/dev/null 2>&1 && have_pandoc=1
have_python=0
command -v python3 >/dev/null 2>&1 && have_python=1
text_personality=()
[ -f "$share/text.conf" ] && text_personality=(--text)

failures=0
files=0
pictures=0
: >"$work/pictures.txt"
: >"$work/words.tsv"

while IFS= read -r -d '' f; do
    files=$((files + 1))
    rel=${f#"$corpus"/}
    dir=$work/run/$files
    mkdir -p "$dir"
    (cd "$dir" && timeout "$limit" "$trovix" -P "$share" "$f" >"$work/out.html" 2>"$work/err.txt")
    status=$?
    if [ "$status" -eq 124 ]; then
        echo "FAIL $rel: timed out after ${limit}s"
        failures=$((failures + 1))
    elif [ "$status" -ne 0 ]; then
        echo "FAIL $rel: exit status $status"
        head -c 2000 "$work/err.txt" | sed 's/^/    /'
        failures=$((failures + 1))
    elif grep -q -a -E 'ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:' "$work/err.txt"; then
        echo "FAIL $rel: sanitizer report"
        head -c 2000 "$work/err.txt" | sed 's/^/    /'
        failures=$((failures + 1))
    fi

    for p in "$dir"/pict*; do
        [ -f "$p" ] || continue
        pictures=$((pictures + 1))
        kind=$(file -b "$p" | cut -d, -f1)
        # What the picture's kind in the RTF (the file's extension) leads one to expect.
        case "$p" in
            *.png) expect=PNG ;;
            *.jpg) expect=JPEG ;;
            *.emf) expect='Enhanced Metafile' ;;
            *.wmf) expect='metafile' ;;
            *.bmp) expect='bitmap' ;;
            *) expect='' ;;
        esac
        note=""
        if [ -n "$expect" ] && ! printf '%s' "$kind" | grep -q -i "$expect"; then
            note="  (the RTF says ${p##*.})"
        fi
        printf '%s\t%s\t%s\t%s\n' "$rel" "$(basename "$p")" "$kind" "$note" >>"$work/pictures.txt"
    done

    # Visible text against pandoc's reading, for the RTF files it reads.
    case "$f" in *.rtf) ;; *) continue ;; esac
    [ "$have_pandoc" -eq 1 ] && [ "$have_python" -eq 1 ] || continue
    timeout 20 pandoc -f rtf -t plain "$f" >"$work/pandoc.txt" 2>/dev/null || continue
    if [ ${#text_personality[@]} -gt 0 ]; then
        (cd "$dir" && timeout "$limit" "$trovix" -P "$share" "${text_personality[@]}" --nopict "$f" \
            >"$work/visible.txt" 2>/dev/null)
        mode=text
    else
        cp "$work/out.html" "$work/visible.txt"
        mode=html
    fi
    python3 - "$mode" "$work/pandoc.txt" "$work/visible.txt" "$rel" >>"$work/words.tsv" <<'EOF'
import collections, html, re, sys
mode, pandoc_file, trovix_file, name = sys.argv[1:5]
def words(text):
    return collections.Counter(w.lower() for w in re.findall(r"\w+", text))
with open(pandoc_file, encoding="utf-8", errors="replace") as f:
    want = words(f.read())
with open(trovix_file, encoding="utf-8", errors="replace") as f:
    got = f.read()
if mode == "html":
    got = re.sub(r"<!--.*?-->", " ", got, flags=re.S)
    got = re.sub(r"<head>.*?</head>", " ", got, flags=re.S)
    got = re.sub(r"<[^>]*>", " ", got)
    got = html.unescape(got)
got = words(got)
total = sum(want.values())
found = sum(min(n, got[w]) for w, n in want.items())
print(f"{name}\t{found}\t{total}")
EOF
done < <(find "$corpus" -type f -print0 | sort -z)

echo "corpus: $files files converted, $failures failed"

echo "corpus: $pictures pictures written"
if [ "$pictures" -gt 0 ]; then
    cut -f3 "$work/pictures.txt" | sort | uniq -c | sort -rn | sed 's/^/    /'
    echo "corpus: pictures by file:"
    awk -F'\t' '{ printf "    %s  %s: %s%s\n", $1, $2, $3, $4 }' "$work/pictures.txt"
fi

if [ -s "$work/words.tsv" ]; then
    echo "corpus: pandoc's words found in trovix's text (${text_personality[*]:-html, tags stripped}):"
    awk -F'\t' '{
        share = ($3 > 0) ? 100 * $2 / $3 : 100
        printf "    %6.1f%%  %6d of %6d  %s\n", share, $2, $3, $1
        found += $2; total += $3
    } END {
        overall = (total > 0) ? 100 * found / total : 100
        printf "corpus: overall %.1f%% of %d words (%d files)\n", overall, total, NR
    }' "$work/words.tsv"
elif [ "$have_pandoc" -eq 0 ]; then
    echo "corpus: pandoc is not installed, word comparison skipped"
fi

[ "$failures" -eq 0 ]
