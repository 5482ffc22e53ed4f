#!/usr/bin/env bash
# --md: pandoc's CommonMark reader finds in the output the words that --text
# finds in the original, and the hostile sample's text stays text (its
# CommonMark rendering holds no <script> element).  Its GFM reader finds the
# structure --html writes: as many tables, list items and headings outside
# tables (a GFM cell is one line: what a cell holds is joined into it); the
# list pandoc makes of the footnotes is no list of the document.
. "$(dirname "$0")/lib/personality_common.sh"
command -v pandoc >/dev/null 2>&1 || skip "pandoc is not installed"
command -v python3 >/dev/null 2>&1 || skip "python3 is not installed"

convert md "$work/md"
convert text "$work/text"
convert html "$work/html"
names=()
for f in "${inputs[@]}"; do
  name=$(input_name "$f")
  names+=("$name")
  timeout 20 pandoc -f commonmark -t plain --wrap=none "$work/md/$name.out" >"$work/md/$name.plain" 2>/dev/null ||
    echo "PANDOC FAILED" >"$work/md/$name.plain"
  timeout 20 pandoc -f gfm -t html "$work/md/$name.out" >"$work/md/$name.gfm.html" 2>/dev/null ||
    echo "PANDOC FAILED" >"$work/md/$name.gfm.html"
done
status=0
if pandoc -f commonmark -t html "$work/md/sample-hostile.out" | grep -qi '<script'; then
  echo "FAIL: the hostile sample's Markdown renders a <script> element"
  status=1
fi

python3 - "$work" "${names[@]}" <<'PY' || status=1
import collections, os, re, sys

work, names = sys.argv[1], sys.argv[2:]
WORD = re.compile(r"\w+", re.UNICODE)

def words(text):
    return collections.Counter(w.lower() for w in WORD.findall(text))

found_total = want_total = 0
low = []
for name in names:
    text = open(os.path.join(work, "text", name + ".out"), encoding="utf-8", errors="replace").read()
    body = "\n".join(l for l in text.split("\n") if not l.startswith("#|"))
    body = re.sub(r'<"[^"]*">| <[^<>\n]*>|\[picture: [^\]]*\]', " ", body)
    want = words(body)
    back = open(os.path.join(work, "md", name + ".plain"), encoding="utf-8", errors="replace").read()
    have = words(back)
    n_want = sum(want.values())
    n_found = sum(min(c, have[w]) for w, c in want.items())
    found_total += n_found
    want_total += n_want
    if n_found < n_want:
        low.append((n_found / n_want, name, n_want, sorted(w for w in want if have[w] < want[w])[:6]))
for share, name, n_want, missing in sorted(low)[:10]:
    print("  %-50s %5.1f%% of %5d words; missing e.g. %s" % (name, 100 * share, n_want, " ".join(missing)))
share = found_total / want_total if want_total else 1.0
print("md: pandoc's CommonMark reader finds %d of %d words of the text (%.2f%%)" % (found_total, want_total, 100 * share))
sys.exit(0 if share >= 0.98 else 1)
PY
python3 - "$work" "${names[@]}" <<'PY' || status=1
import html.parser, os, sys

work, names = sys.argv[1], sys.argv[2:]

class Count(html.parser.HTMLParser):
    """Tables, list items and headings, outside tables and footnotes."""
    def __init__(self):
        super().__init__()
        self.depth = 0
        self.notes = 0
        self.n = {"table": 0, "li": 0, "h": 0}
    def handle_starttag(self, tag, attrs):
        if tag == "section" and (self.notes or "footnotes" in (dict(attrs).get("class") or "")):
            self.notes += 1
        elif self.notes:
            pass
        elif tag == "table":
            if self.depth == 0:
                self.n["table"] += 1
            self.depth += 1
        elif self.depth == 0 and tag == "li":
            self.n["li"] += 1
        elif self.depth == 0 and len(tag) == 2 and tag[0] == "h" and tag[1] in "123456":
            self.n["h"] += 1
    def handle_endtag(self, tag):
        if tag == "section" and self.notes:
            self.notes -= 1
        elif tag == "table" and self.depth > 0:
            self.depth -= 1

def count(path):
    c = Count()
    c.feed(open(path, encoding="utf-8", errors="replace").read())
    return c.n

totals = {"table": 0, "li": 0, "h": 0}
bad = 0
for name in names:
    want = count(os.path.join(work, "html", name + ".out"))
    have = count(os.path.join(work, "md", name + ".gfm.html"))
    for k in totals:
        totals[k] += want[k]
    if want != have:
        bad += 1
        print("  %-50s html %s, Markdown read back %s" % (name, want, have))
print("md: pandoc's GFM reader finds %d tables, %d list items and %d headings, as --html writes, in %d of %d files"
      % (totals["table"], totals["li"], totals["h"], len(names) - bad, len(names)))
sys.exit(1 if bad else 0)
PY
exit $status
