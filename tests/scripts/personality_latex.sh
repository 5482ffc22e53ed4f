#!/usr/bin/env bash
# --latex: pdflatex compiles the output of every sample and corpus file with
# no error (Debian: texlive-latex-base, texlive-latex-recommended, lmodern),
# and the hostile sample's LaTeX commands come out as text: \write18 runs
# nothing even with shell escape on.
. "$(dirname "$0")/lib/personality_common.sh"
command -v pdflatex >/dev/null 2>&1 || skip "pdflatex is not installed"
kpsewhich lmodern.sty >/dev/null 2>&1 || skip "the lmodern LaTeX package is not installed"

out=$work/latex
convert latex "$out"
status=0
jobs=$(nproc 2>/dev/null || echo 2)

# A document without visible text compiles to no page and no PDF: success is
# pdflatex's exit status 0 and no error in its log.
compile() {  # DIR NAME -> DIR/NAME.compile holds "ok" or the first error lines
  local dir=$1 name=$2
  cd "$dir/$name.pictures" || return
  cp "../$name.out" "$name.tex"
  if timeout 120 pdflatex -shell-escape -interaction=nonstopmode -halt-on-error "$name.tex" \
       >/dev/null 2>&1 && ! grep -q '^!' "$name.log"; then
    echo ok >"../$name.compile"
  else
    grep -m1 -A3 '^!' "$name.log" >"../$name.compile" 2>/dev/null || echo "pdflatex failed" >"../$name.compile"
  fi
}
export -f compile
for f in "${inputs[@]}"; do input_name "$f"; done |
  xargs -P "$jobs" -I{} bash -c 'compile "$0" "$1"' "$out" {}

failed=0 total=0
for f in "${inputs[@]}"; do
  name=$(input_name "$f")
  total=$((total + 1))
  if [ "$(cat "$out/$name.compile")" != ok ]; then
    echo "FAIL: $name does not compile:"
    sed 's/^/    /' "$out/$name.compile"
    failed=$((failed + 1))
  fi
done
echo "pdflatex: $((total - failed)) of $total outputs compile"
[ "$failed" = 0 ] || status=1

# Every character latex.conf has an alias for sets with the packages its
# preamble loads: a document of all of them, written as \uN, compiles.
all=$work/all-aliases
mkdir -p "$all"
python3 - "$root/share/latex.conf" >"$all/all.rtf" <<'PY'
import sys
lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
cps = sorted({int(l) for l in lines if l.isdigit() and 32 <= int(l) < 65536})
print("{\\rtf1\\ansi " + "".join(
    "%d:\\u%d?\\par\n" % (cp, cp if cp < 32768 else cp - 65536) for cp in cps) + "}")
PY
if "$trovix" -P "$root/share/" --latex "$all/all.rtf" >"$all/all.tex" 2>"$all/err" &&
   (cd "$all" && timeout 300 pdflatex -no-shell-escape -interaction=nonstopmode -halt-on-error all.tex \
      >/dev/null 2>&1) && ! grep -q '^!' "$all/all.log"; then
  echo "pdflatex: every alias of latex.conf compiles"
else
  echo "FAIL: an alias of latex.conf does not compile:"
  grep -m1 -A4 '^!' "$all/all.log" 2>/dev/null | sed 's/^/    /'
  status=1
fi

# Lines longer than TeX's line buffer (200000 bytes): a word, a link target
# and a run of accented letters of 300000 characters each still compile.
long=$work/long-lines
mkdir -p "$long"
python3 -c 'print("{\\rtf1 " + "x" * 300000 + " {\\field{\\*\\fldinst{HYPERLINK \"http://e.org/" +
                  "a" * 300000 + "\"}}{\\fldrslt y}}" + "\\u233?" * 300000 + "}")' >"$long/long.rtf"
if "$trovix" -P "$root/share/" --latex "$long/long.rtf" >"$long/long.tex" 2>"$long/err" &&
   (cd "$long" && timeout 300 pdflatex -no-shell-escape -interaction=nonstopmode -halt-on-error long.tex \
      >/dev/null 2>&1); then
  echo "pdflatex: lines of 300000 characters are broken where TeX can read them"
else
  echo "FAIL: a document with very long lines does not compile:"
  grep -m1 -A4 '^!' "$long/long.log" 2>/dev/null | sed 's/^/    /'
  status=1
fi

# The hostile sample: its commands are text in the PDF, and none ran.
if command -v pdftotext >/dev/null 2>&1 && [ -s "$out/sample-hostile.pictures/sample-hostile.pdf" ]; then
  text=$(pdftotext "$out/sample-hostile.pictures/sample-hostile.pdf" - | tr -s ' \n' '  ')
  for needle in '\input{/etc/hostname}' '\write18{touch' '^^5cinput' '# % & ~ _'; do
    case "$text" in
      *"$needle"*) ;;
      *) echo "FAIL: hostile sample: \"$needle\" is not in the PDF's text"; status=1 ;;
    esac
  done
fi
if [ -e "$out/sample-hostile.pictures/trovix-pwned" ] || [ -e /tmp/trovix-pwned ]; then
  echo "FAIL: hostile sample: \\write18 ran"
  status=1
fi
exit $status
