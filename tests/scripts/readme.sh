#!/usr/bin/env bash
# Keeps the documentation honest:
#  1. the manual page trovix.1 formats without a single warning, names every option the
#     program accepts and every tag of a personality file, and its example personality loads
#     and converts the sample cleanly;
#  2. every ```sh block of README.md runs, in order, in one shell, in a scratch copy of the
#     checkout, the way a reader would type them (variables and the current directory carry
#     over from block to block);
#  3. the installation the README shows, into a temporary prefix, converts the sample from
#     another directory with nothing but its built-in search path.
#
# Usage: bash tests/scripts/readme.sh path/to/trovix
# The examples run with that binary: after the README's own build command has run (it builds
# in the scratch copy), build/src/trovix there is replaced by it.
#
# Within the README:
#  - a command that is exactly ".ci/run" is skipped (this test runs under it);
#  - the line "prefix=..." of the install block is pointed at a temporary directory;
#  - a block that calls pdflatex, less or parallel is skipped when that program is missing.
# A command fails the test when its exit status is not 0; the failing README line is shown.
set -uo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 path/to/trovix" >&2
  exit 2
fi
trovix_bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)
[ -x "$trovix_bin" ] || { echo "readme.sh: $trovix_bin is not an executable" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/trovix-readme.XXXXXX")
# READMESH_KEEP=1 keeps the scratch directory (commands, log, outputs) for a look afterwards.
if [ -n "${READMESH_KEEP:-}" ]; then
  trap 'echo "scratch directory kept: $scratch"' EXIT
else
  trap 'rm -rf "$scratch"' EXIT
fi
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
note() { echo "$*"; }

unset TROVIX_SEARCH_PATH

# --- 1. The manual page -------------------------------------------------------------------

man_page="$root/trovix.1"
if [ ! -f "$man_page" ]; then
  fail "trovix.1 is missing"
else
  if command -v groff >/dev/null 2>&1; then
    if ! groff_out=$(groff -man -ww -z "$man_page" 2>&1) || [ -n "$groff_out" ]; then
      fail "groff -man -ww -z trovix.1 is not silent:"$'\n'"$groff_out"
    fi
  else
    note "skipped: groff -man -ww -z trovix.1 (groff is not installed; Debian: groff-base)"
  fi

  # Every option the driver compares its arguments with, and the personality options of the
  # usage line, must be in the page (written there with \- for each dash).
  options=$(cat "$root"/src/*.cpp | grep -o 'strcmp(arg, "[^"]*")' | sed 's/.*"\(.*\)".*/\1/')
  options+=$'\n'"$("$trovix_bin" --help 2>&1 | grep -o -- '--[a-z]*' )"
  [ -n "$options" ] || fail "found no options in src/*.cpp"
  for opt in $(sort -u <<<"$options"); do
    roff=${opt//-/\\-}
    grep -qF -- "$roff" "$man_page" || fail "trovix.1 does not mention the option $opt"
  done

  # And the other way: every option the page's OPTIONS section describes (the first line
  # after each .TP) is one the program accepts, or a personality option of the usage line.
  described=$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$man_page" | sed -n '/^\.TP/{n;p;}' |
    grep -oE '\\-\\-[a-z]([a-z]|\\-)*|\\-[a-zA-Z]\b' | sed 's/\\-/-/g' | sort -u)
  [ "$(wc -w <<<"$described")" -ge 15 ] || fail "found too few options in the OPTIONS of trovix.1"
  for opt in $described; do
    grep -qxF -- "$opt" <<<"$options" ||
      fail "trovix.1 describes the option $opt, which the program does not accept"
  done

  # Every tag name a personality file may use (the X-list in libtrovix/personality/personality.h).
  tags=$(grep -o 'X([a-z0-9_.]*, "[^"]*")' "$root/libtrovix/personality/personality.h" | sed 's/.*"\(.*\)")/\1/')
  [ "$(wc -w <<<"$tags")" -ge 100 ] || fail "found too few tag names in libtrovix/personality/personality.h"
  for tag in $tags; do
    grep -qwF -- "$tag" "$man_page" || fail "trovix.1 does not mention the tag $tag"
  done

  # The example personality of the page (between .EX and .EE after "An example") loads
  # without unknown names and converts the sample.
  mkdir -p "$scratch/man-example"
  sed -n '/^An example/,/^\.EE/p' "$man_page" | sed '1,/^\.EX/d; /^\.EE/,$d' |
    sed -e 's/\\-/-/g' -e 's/\\e/\\/g' > "$scratch/man-example/mark.conf"
  if [ ! -s "$scratch/man-example/mark.conf" ]; then
    fail "trovix.1 has no example personality after \"An example\""
  else
    (cd "$scratch/man-example" &&
       "$trovix_bin" -P ".:$root/share/" -t mark "$root/samples/sample.rtf" > out.md 2> err.txt)
    st=$?
    if [ $st -ne 0 ] || [ -s "$scratch/man-example/err.txt" ] ||
       ! grep -q '^# A trovix sample' "$scratch/man-example/out.md"; then
      fail "the example personality of trovix.1 (status $st): $(cat "$scratch/man-example/err.txt")"
    fi
  fi
fi

# --- 2. The commands of the README --------------------------------------------------------

# A shipped personality that the README uses but share/ lacks would fail some command below;
# say so plainly first.
for name in html text latex vt rtf; do
  if grep -q -- "--$name\b" "$root/README.md" && [ ! -f "$root/share/$name.conf" ]; then
    fail "the README uses --$name, but share/$name.conf does not exist"
  fi
done

repo="$scratch/repo"
mkdir -p "$repo"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # Tracked and untracked files, without what git ignores (build trees, generated data).
  (cd "$root" && git ls-files -z -co --exclude-standard |
     tar --null --ignore-failed-read -T - -cf - 2>/dev/null) | tar -C "$repo" -xf -
else
  tar -C "$root" --exclude=./.git --exclude='./build*' --exclude=./out --exclude=./bench/data \
      -cf - . | tar -C "$repo" -xf -
fi
[ -f "$repo/README.md" ] || { echo "readme.sh: could not copy the checkout" >&2; exit 1; }

# The README's first command configures and builds everything, tests included. CTest has
# built the tests already, so the scratch tree is configured without them beforehand; the
# README's command then reuses that configuration and builds just the program.
if ! cmake -S "$repo" -B "$repo/build" -DTROVIX_TESTS=OFF -DCMAKE_BUILD_TYPE=Debug \
       > "$scratch/configure.log" 2>&1; then
  cat "$scratch/configure.log" >&2
  fail "configuring the scratch copy failed"
fi

script="$scratch/readme-commands.sh"
prefix="$scratch/prefix"
{
  echo 'set -eo pipefail'
  echo 'readme_line=0'
  echo 'trap '\''rc=$?; [ $rc -eq 0 ] || echo "FAIL: README.md line $readme_line: exit status $rc" >&2'\'' EXIT'
  echo "cd '$repo'"
} > "$script"

# Split the sh blocks into whole commands: lines are gathered until bash reads them as
# complete (no open quote, here-document, pipe, "&&" or backslash continuation).
complete() {
  local err
  case $1 in *\\) return 1 ;; esac
  err=$(bash -n 2>&1 <<<"$1") && [ -z "$err" ]
}
emit() { # line-number command-text
  local text=$2
  if ! grep -qv '^[[:space:]]*\(#.*\)\{0,1\}$' <<<"$text"; then
    return 0 # blank lines and comments only
  fi
  if [ "$(sed 's/^[[:space:]]*//; s/[[:space:]]*$//' <<<"$text")" = ".ci/run" ]; then
    text="echo 'skipped: .ci/run (this test runs under it)'"
  fi
  text=$(sed "s|^prefix=.*|prefix='$prefix'|" <<<"$text")
  printf 'readme_line=%s\necho "--- README.md:%s"\n%s\n' "$1" "$1" "$text" >> "$script"
  printf 'rc=$?; [ $rc -eq 0 ] || exit $rc\n' >> "$script"
}

blocks=0 skipped_blocks=0 in_block=0 lineno=0 block_start=0 block=()
while IFS= read -r line || [ -n "$line" ]; do
  lineno=$((lineno + 1))
  if [ $in_block -eq 0 ]; then
    if [ "$line" = '```sh' ]; then
      in_block=1 block_start=$((lineno + 1)) block=()
    fi
    continue
  fi
  if [ "$line" != '```' ]; then
    block+=("$line")
    continue
  fi
  in_block=0 blocks=$((blocks + 1))
  text=$(printf '%s\n' "${block[@]}")
  missing=""
  for tool in pdflatex less parallel; do
    if grep -qw "$tool" <<<"$text" && ! command -v "$tool" >/dev/null 2>&1; then
      missing=$tool
    fi
  done
  if [ -n "$missing" ]; then
    note "skipped: the README block at line $block_start ($missing is not installed)"
    skipped_blocks=$((skipped_blocks + 1))
    continue
  fi
  acc="" acc_line=0 i=0
  for l in "${block[@]}"; do
    if [ -z "$acc" ]; then acc=$l acc_line=$((block_start + i)); else acc+=$'\n'"$l"; fi
    i=$((i + 1))
    if complete "$acc"; then
      emit "$acc_line" "$acc"
      acc=""
    fi
  done
  [ -z "$acc" ] || fail "README.md line $acc_line: an incomplete command"
  if [ $blocks -eq 1 ]; then
    echo "cp '$trovix_bin' '$repo/build/src/trovix'  # the examples run with the binary under test" >> "$script"
  fi
done < "$root/README.md"
[ $blocks -gt 0 ] || fail "README.md has no sh blocks"
echo 'echo "--- all README commands done"' >> "$script"

log="$scratch/readme.log"
if bash "$script" < /dev/null > "$log" 2>&1; then
  note "ran $((blocks - skipped_blocks)) of the $blocks sh blocks of README.md"
else
  cat "$log" >&2
  fail "a README command failed (its output is above)"
fi

# --- 3. The installation ------------------------------------------------------------------

if ! grep -q 'cmake --install' "$root/README.md"; then
  fail "README.md shows no cmake --install"
elif [ ! -x "$prefix/bin/trovix" ]; then
  fail "the README's install commands left no $prefix/bin/trovix"
else
  for f in share/trovix/html.conf share/trovix/SYMBOL.charmap share/man/man1/trovix.1; do
    [ -f "$prefix/$f" ] || fail "the installation lacks $f"
  done
  elsewhere="$scratch/elsewhere"
  mkdir -p "$elsewhere"
  version=$(cd "$elsewhere" && "$prefix/bin/trovix" --version 2>&1)
  grep -qxF "search path is: $prefix/share/trovix/" <<<"$version" ||
    fail "the installed trovix has the wrong search path: $version"
  if (cd "$elsewhere" && "$prefix/bin/trovix" "$root/samples/sample.rtf" > sample.html 2> err.txt); then
    [ -s "$elsewhere/sample.html" ] || fail "the installed trovix wrote nothing"
    [ -s "$elsewhere/err.txt" ] && fail "the installed trovix complained: $(cat "$elsewhere/err.txt")"
    [ -s "$elsewhere/pict001.png" ] || fail "the installed trovix saved no picture"
  else
    fail "the installed trovix failed on the sample: $(cat "$elsewhere/err.txt")"
  fi
fi

if [ $failures -gt 0 ]; then
  echo "readme.sh: $failures failure(s)" >&2
  exit 1
fi
echo "readme.sh: all checks passed"
