#!/usr/bin/env bash
# --html: the output of every sample and corpus file passes html-validate
# (npm package, config tests/html-validate.json), and the hostile sample's
# output holds no element or attribute that the document did not ask for.
#
# html-validate is installed with npm into the build tree (next to the
# trovix binary, in npm-tools/) or into $TROVIX_NPM_TOOLS, once.
. "$(dirname "$0")/lib/personality_common.sh"
command -v node >/dev/null 2>&1 || skip "node is not installed"
command -v python3 >/dev/null 2>&1 || skip "python3 is not installed"

tools=${TROVIX_NPM_TOOLS:-$(dirname "$trovix")/../npm-tools}
validator=$tools/node_modules/.bin/html-validate
if [ ! -x "$validator" ]; then
  command -v npm >/dev/null 2>&1 || skip "npm is not installed"
  mkdir -p "$tools"
  npm install --prefix "$tools" --no-audit --no-fund --silent html-validate@10 >/dev/null 2>&1 ||
    skip "npm could not install html-validate"
fi

# Corpus files whose structure the converter cannot express as valid HTML;
# they are checked with the structural rules (and the quoting style of
# attributes) off: tests/html-validate-structure.json.
declare -A structural=(
)

out=$work/html
convert html "$out"
status=0
strict=() relaxed=()
for f in "${inputs[@]}"; do
  name=$(input_name "$f")
  if [ "$(cat "$out/$name.status")" != 0 ]; then
    echo "FAIL: $name: trovix exited with $(cat "$out/$name.status")"
    status=1
  fi
  cp "$out/$name.out" "$out/$name.html"
  if [ -n "${structural[$name]:-}" ]; then relaxed+=("$out/$name.html"); else strict+=("$out/$name.html"); fi
done

count_errors() {  # config files... -> prints "errors files"
  local config=$1; shift
  "$validator" -c "$config" -f json "$@" >"$work/report.json" 2>/dev/null
  python3 - "$work/report.json" <<'PY'
import json, sys
report = json.load(open(sys.argv[1]))
bad = [r for r in report if r["errorCount"]]
for r in bad:
    for m in r["messages"][:5]:
        print("  %s:%d: %s (%s)" % (r["filePath"].split("/")[-1], m["line"], m["message"], m["ruleId"]))
print("ERRORS %d %d" % (sum(r["errorCount"] for r in report), len(bad)))
PY
}

result=$(count_errors tests/html-validate.json "${strict[@]}")
echo "$result" | grep -v '^ERRORS'
set -- $(echo "$result" | grep '^ERRORS')
echo "html-validate: ${#strict[@]} files with all rules: $2 errors in $3 files"
[ "$2" = 0 ] || status=1

if [ ${#relaxed[@]} -gt 0 ]; then
  result=$(count_errors tests/html-validate-structure.json "${relaxed[@]}")
  echo "$result" | grep -v '^ERRORS'
  set -- $(echo "$result" | grep '^ERRORS')
  echo "html-validate: ${#relaxed[@]} files of known structural faults, without the structural rules: $2 errors"
  [ "$2" = 0 ] || status=1
  for f in "${relaxed[@]}"; do
    n=$(basename "$f" .html)
    echo "  $n: ${structural[$n]}"
    if "$validator" -c tests/html-validate.json "$f" >/dev/null 2>&1; then
      echo "note: $n now passes with all rules; take it off the list"
    fi
  done
fi

# The elements and attributes of the hostile sample and of the rich sample.
python3 - "$out/sample-hostile.html" "$out/sample-rich.html" "$out/sample-rich.pictures" <<'PY' || status=1
import html.parser, os, sys

ALLOWED = {"html", "head", "meta", "style", "title", "body", "br", "span", "a", "img",
           "p", "div", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "li",
           "table", "tbody", "tr", "td", "th"}
ATTRS = {"lang", "charset", "name", "content", "class", "style", "href", "aria-label", "src", "alt",
         "start", "colspan", "rowspan"}

class Collect(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tags, self.attrs, self.hrefs, self.srcs, self.text = set(), set(), [], [], []
    def handle_starttag(self, tag, attrs):
        self.tags.add(tag)
        for k, v in attrs:
            self.attrs.add(k)
            if k == "href":
                self.hrefs.append(v or "")
            if k == "src":
                self.srcs.append(v or "")
    def handle_data(self, data):
        self.text.append(data)

def parse(path):
    c = Collect()
    c.feed(open(path, encoding="utf-8").read())
    return c

ok = True
h = parse(sys.argv[1])
if h.tags - ALLOWED or h.attrs - ATTRS:
    print("FAIL: hostile sample: elements %s, attributes %s" % (sorted(h.tags - ALLOWED), sorted(h.attrs - ATTRS)))
    ok = False
for href in h.hrefs:
    scheme = "".join(ch for ch in href.lower() if ch > " " and ch != '"')
    if scheme.startswith(("javascript:", "vbscript:", "data:")):
        print("FAIL: hostile sample: a link to %r" % href)
        ok = False
text = "".join(h.text)
for needle in ["<script>alert(5)</script>", "\\input{/etc/hostname}", "<!-- not a comment -->"]:
    if needle not in text:
        print("FAIL: hostile sample: the text %r is not shown as text" % needle)
        ok = False
if "\x1b" in open(sys.argv[1], encoding="utf-8").read():
    print("FAIL: hostile sample: an ESC character reached the output")
    ok = False

r = parse(sys.argv[2])
for tag in ["title", "table", "td", "a", "img"]:
    if tag not in r.tags:
        print("FAIL: rich sample: no <%s>" % tag)
        ok = False
for src in r.srcs:
    if not os.path.getsize(os.path.join(sys.argv[3], src)):
        print("FAIL: rich sample: picture %s is empty" % src)
        ok = False
sys.exit(0 if ok else 1)
PY
exit $status
