#!/usr/bin/env bash
# --rtf: pandoc and LibreOffice read the RTF output back, and the text they
# find is the text that --text finds in the original (words compared, the
# converter's own "#|" lines and the page header and footer left out).  Links differ by design: --rtf makes
# a HYPERLINK field with the link's text, --text shows the target after it.
. "$(dirname "$0")/lib/personality_common.sh"
command -v python3 >/dev/null 2>&1 || skip "python3 is not installed"
have_pandoc=0 have_office=0
command -v pandoc >/dev/null 2>&1 && have_pandoc=1
command -v soffice >/dev/null 2>&1 && have_office=1
[ $have_pandoc = 1 ] || [ $have_office = 1 ] || skip "neither pandoc nor soffice is installed"

convert rtf "$work/rtf"
# --rtf writes the first page's header and footer as RTF's own, which the
# readers' text leaves out: the text they are compared with is --text's
# without them (marked by a layer over the text personality).
mkdir -p "$work/marks"
printf 'page_header_begin\n\t<<page\npage_header_end\n\tpage>>\npage_footer_begin\n\t<<page\npage_footer_end\n\tpage>>\n' \
  >"$work/marks/pagemarks.conf"
convert text "$work/text" pagemarks="$work/marks"
mkdir -p "$work/back"
names=()
for f in "${inputs[@]}"; do
  name=$(input_name "$f")
  names+=("$name")
  cp "$work/rtf/$name.out" "$work/back/$name.rtf"
  if [ $have_pandoc = 1 ]; then
    timeout 20 pandoc -f rtf -t plain --wrap=none "$work/back/$name.rtf" >"$work/back/$name.pandoc" 2>/dev/null ||
      echo "PANDOC FAILED" >"$work/back/$name.pandoc"
  fi
done
if [ $have_office = 1 ]; then
  (cd "$work/back" && timeout 600 soffice -env:UserInstallation=file://"$work/office-profile" \
      --headless --convert-to "txt:Text (encoded):UTF8" --outdir "$work/back" ./*.rtf >/dev/null 2>&1)
fi

python3 - "$work" $have_pandoc $have_office "${names[@]}" <<'PY'
import collections, os, re, sys

work, have_pandoc, have_office, names = sys.argv[1], sys.argv[2] == "1", sys.argv[3] == "1", sys.argv[4:]
WORD = re.compile(r"\w+", re.UNICODE)

def words(text):
    return collections.Counter(w.lower() for w in WORD.findall(text))

def read(path):
    try:
        return open(path, encoding="utf-8-sig", errors="replace").read()
    except OSError:
        return None

ok = True
for reader, ext, wanted in (("pandoc", "pandoc", have_pandoc), ("LibreOffice", "txt", have_office)):
    if not wanted:
        print("note: %s is not installed" % reader)
        continue
    found_total = want_total = 0
    low = []
    for name in names:
        # The hostile sample's link targets hold quotes and brackets of their
        # own, so what --text shows of them cannot be told apart by pattern.
        if name == "sample-hostile":
            continue
        text = read(os.path.join(work, "text", name + ".out")) or ""
        body = "\n".join(l for l in text.split("\n") if not l.startswith("#|"))
        # What --rtf writes differently: link targets and picture placeholders.
        body = re.sub(r'<"[^"]*">| <[^<>\n]*>|\[picture: [^\]]*\]', " ", body)
        body = re.sub(r"<<page.*?page>>", " ", body, flags=re.S)
        want = words(body)
        n_want = sum(want.values())
        back = read(os.path.join(work, "back", name + "." + ext))
        if back is None or back.startswith("PANDOC FAILED"):
            if n_want:
                print("FAIL: %s cannot read %s.rtf back" % (reader, name))
                ok = False
            continue
        have = words(re.sub(r"\[picture\]", " ", back))
        n_found = sum(min(c, have[w]) for w, c in want.items())
        found_total += n_found
        want_total += n_want
        if n_want and n_found < n_want:
            low.append((n_found / n_want, name, n_want, sorted(w for w in want if have[w] < want[w])[:6]))
    for share, name, n_want, missing in sorted(low)[:12]:
        print("  %s: %-48s %5.1f%% of %5d words; missing e.g. %s" % (reader, name, 100 * share, n_want, " ".join(missing)))
    share = found_total / want_total if want_total else 1.0
    print("rtf: %s reads back %d of %d words of the text (%.2f%%)" % (reader, found_total, want_total, 100 * share))
    if share < 0.98:
        print("FAIL: %s reads back less than 98%% of the words" % reader)
        ok = False
sys.exit(0 if ok else 1)
PY
