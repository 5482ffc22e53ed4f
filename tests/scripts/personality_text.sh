#!/usr/bin/env bash
# --text: the text holds the words that pandoc's plain-text reading of the
# same file holds (pandoc is the reference for what a document says), the
# output is valid UTF-8 without control characters, and the converter's own
# lines stand apart (they begin with "#|").  The share that must be reached
# counts words of three or more ASCII letters and digits: pandoc 2.17 decodes
# 8-bit text in the document's code page only, ignoring the fonts' character
# sets, so its other words (and the short ASCII pieces of its misread text)
# are often wrong where trovix's are right.
. "$(dirname "$0")/lib/personality_common.sh"
command -v pandoc >/dev/null 2>&1 || skip "pandoc is not installed"
command -v python3 >/dev/null 2>&1 || skip "python3 is not installed"

out=$work/text
convert text "$out"
for f in "${inputs[@]}"; do
  name=$(input_name "$f")
  timeout 20 pandoc -f rtf -t plain --wrap=none "$f" >"$out/$name.pandoc" 2>/dev/null ||
    rm -f "$out/$name.pandoc"
done

python3 - "$out" "${inputs[@]}" <<'PY'
import collections, os, re, sys

out, inputs = sys.argv[1], sys.argv[2:]
root = os.getcwd()

def name_of(path):
    if "/tests/data/personalities/" in path:
        return "sample-" + os.path.basename(path)[:-4]
    return os.path.basename(os.path.dirname(path)) + "-" + os.path.basename(path)[:-4]

WORD = re.compile(r"\w+", re.UNICODE)
ASCII_WORD = re.compile(r"[A-Za-z0-9]{3,}")

def words(text, ascii_only=False):
    found = (ASCII_WORD if ascii_only else WORD).findall(text)
    return collections.Counter(w.lower() for w in found)

ok = True
totals = {False: [0, 0], True: [0, 0]}
rows = []
for path in inputs:
    name = name_of(path)
    raw = open(os.path.join(out, name + ".out"), "rb").read()
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as e:
        print("FAIL: %s: not UTF-8 (%s)" % (name, e))
        ok = False
        text = raw.decode("utf-8", "replace")
    bad = sorted({"%02x" % ord(c) for c in text if (ord(c) < 32 and c not in "\n\t\f") or 0x7f <= ord(c) < 0xa0})
    if bad:
        print("FAIL: %s: control characters %s" % (name, " ".join(bad)))
        ok = False
    # The text proper: without the converter's own lines.
    body = "\n".join(l for l in text.split("\n") if not l.startswith("#|"))
    ref_path = os.path.join(out, name + ".pandoc")
    if not os.path.exists(ref_path):
        continue
    ref = open(ref_path, encoding="utf-8", errors="replace").read()
    # pandoc writes "[image]" for a picture; trovix names the picture file.
    ref = ref.replace("[image]", "")
    for ascii_only in (False, True):
        want = words(ref, ascii_only)
        have = words(body, ascii_only)
        n_want = sum(want.values())
        if n_want == 0:
            continue
        n_found = sum(min(c, have[w]) for w, c in want.items())
        totals[ascii_only][0] += n_found
        totals[ascii_only][1] += n_want
        if ascii_only:
            rows.append((n_found / n_want, name, n_found, n_want,
                         sorted(w for w in want if have[w] < want[w])[:8]))

rows.sort()
for share, name, n_found, n_want, missing in rows:
    if share < 0.95:
        print("  %-50s %5.1f%% of %5d words; missing e.g. %s" % (name, 100 * share, n_want, " ".join(missing)))
for ascii_only, label in ((False, "all words"), (True, "ASCII words of 3 or more characters")):
    f, w = totals[ascii_only]
    print("text: %d files compared with pandoc, %s: %d of %d found (%.1f%%)"
          % (len(rows), label, f, w, 100.0 * f / w if w else 100.0))
f, w = totals[True]
overall = f / w if w else 1.0
rich = [r for r in rows if r[1] == "sample-rich"]
if rich:
    print("text: rich sample: %.1f%% of pandoc's words found" % (100 * rich[0][0]))
    if rich[0][0] < 0.90:
        print("FAIL: the rich sample's text lacks words that pandoc finds")
        ok = False
if overall < 0.90:
    print("FAIL: less than 90% of pandoc's ASCII words are in the text output")
    ok = False
sys.exit(0 if ok else 1)
PY
