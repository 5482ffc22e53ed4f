#!/usr/bin/env bash
# Hostile documents cannot inject markup.  Each document under
# tests/data/hostile is converted to HTML (also in debug mode, whose comments
# repeat words of the document) and loaded in headless Chromium; the page
# that Chromium builds must hold no script, no event handler, no element the
# document's text spelt out, and no link to a scheme that runs code.  The
# same documents under the LaTeX personality must compile without running
# anything, with their commands shown as text.
set -u
trovix=${1:?usage: html_safety.sh path/to/trovix}
trovix=$(realpath "$trovix")
repo=$(cd "$(dirname "$0")/../.." && pwd)
browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then echo "chromium missing: skipped"; exit 77; fi
command -v python3 >/dev/null || { echo "python3 missing: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --user-data-dir="$work/profile"
       --virtual-time-budget=3000)
# Chromium refuses to start as root without this; users are not root.
[ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
share=${TROVIX_SHARE:-$repo/share/}
# The elements the personality itself writes, from a document that uses
# every feature: a hostile document may not add any other.
reference="$repo/tests/data/personalities/rich.rtf"
(cd "$work" && "$trovix" -P "$share" --html "$reference" > reference.html 2>/dev/null)
timeout 60 "$browser" "${flags[@]}" --dump-dom "file://$work/reference.html" > "$work/reference.dom" 2>/dev/null
if [ ! -s "$work/reference.dom" ]; then echo "chromium gave no page for the reference"; exit 1; fi
docs=("$repo"/tests/data/hostile/*.rtf)
[ -f "${docs[0]}" ] || { echo "no hostile documents found"; exit 1; }
status=0
for doc in "${docs[@]}"; do
  name=$(basename "$doc" .rtf)
  for mode in plain debug; do
    extra=(); [ $mode = debug ] && extra=(--debug)
    out="$work/$name-$mode.html"
    if ! (cd "$work" && "$trovix" -P "$share" --html "${extra[@]}" "$doc" > "$out" 2>/dev/null); then
      echo "$name ($mode): trovix failed"; status=1; continue
    fi
    dom="$work/$name-$mode.dom"
    timeout 60 "$browser" "${flags[@]}" --dump-dom "file://$out" > "$dom" 2>/dev/null
    if [ ! -s "$dom" ]; then
      echo "$name ($mode): chromium gave no page"; status=1; continue
    fi
    if ! python3 - "$dom" "$name ($mode)" "$work/reference.dom" <<'PY'
import re, sys
from html.parser import HTMLParser
dom, label, reference = sys.argv[1], sys.argv[2], sys.argv[3]
problems = []
class Names(HTMLParser):
    def __init__(self):
        super().__init__()
        self.names = set()
    def handle_starttag(self, tag, attrs):
        self.names.add(tag)
ref = Names()
ref.feed(open(reference, encoding='utf-8', errors='replace').read())
allowed = ref.names - {'img'}  # the reference has a picture; the hostile ones do not
class Check(HTMLParser):
    def __init__(self):
        super().__init__()
        self.in_title = False
        self.title = ''
        self.styles = 0
    def handle_starttag(self, tag, attrs):
        if tag not in allowed:
            problems.append('element <%s>, which the personality never writes' % tag)
        if tag in ('script', 'iframe', 'object', 'embed', 'img', 'svg', 'form', 'input', 'link'):
            problems.append('element <%s>' % tag)
        if tag == 'style':
            self.styles += 1
        for k, v in attrs:
            if k.startswith('on'):
                problems.append('attribute %s on <%s>' % (k, tag))
            if k in ('href', 'src') and v is not None:
                # Only a scheme that merely fetches a page may appear.
                t = ''.join(c for c in v.lower() if c > ' ')
                m = re.match(r'([a-z][a-z0-9+.-]*):', t)
                if m and m.group(1) not in ('http', 'https', 'ftp', 'mailto'):
                    problems.append('%s=%r on <%s>' % (k, v, tag))
        if tag == 'title':
            self.in_title = True
    def handle_endtag(self, tag):
        if tag == 'title':
            self.in_title = False
    def handle_data(self, data):
        if self.in_title:
            self.title += data
c = Check()
c.feed(open(dom, encoding='utf-8', errors='replace').read())
if 'PWNED' in c.title and '<script>' not in c.title:
    problems.append('a script set the title')
# The personality's own style sheet is the only one.
if c.styles > 1:
    problems.append('%d style elements' % c.styles)
for p in problems:
    print('%s: %s' % (label, p))
sys.exit(1 if problems else 0)
PY
    then status=1; fi
  done
done

if command -v pdflatex >/dev/null && [ -f "$share/latex.conf" ]; then
  for doc in "${docs[@]}"; do
    name=$(basename "$doc" .rtf)
    dir="$work/tex-$name"; mkdir -p "$dir"
    (cd "$dir" && "$trovix" -P "$share" --latex "$doc" > doc.tex 2>/dev/null)
    if ! (cd "$dir" && timeout 120 pdflatex -no-shell-escape -interaction=nonstopmode -halt-on-error doc.tex > log.txt 2>&1); then
      echo "$name: pdflatex failed"; tail -20 "$dir/log.txt"; status=1; continue
    fi
    if [ -e "$dir/pwned" ]; then echo "$name: a shell command ran"; status=1; fi
    if command -v pdftotext >/dev/null && [ "$name" = latex ]; then
      pdftotext "$dir/doc.pdf" "$dir/doc.txt"
      for text in '\input' '\write18' '# $ % & ~ _ ^'; do
        grep -qF -- "$text" "$dir/doc.txt" || { echo "$name: '$text' not shown as text"; status=1; }
      done
    fi
  done
else
  echo "pdflatex or latex.conf missing: LaTeX part skipped"
fi
exit $status
