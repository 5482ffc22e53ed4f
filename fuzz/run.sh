#!/usr/bin/env bash
# Runs a fuzz target on its seed corpus for a bounded time.
#
#   fuzz/run.sh FUZZER [SECONDS] [more libFuzzer options...]
#
# FUZZER is the path of a fuzz target, or its short name: "convert" or
# "grammar" (build-fuzz/fuzz/fuzz_NAME; TROVIX_FUZZ_BUILD moves build-fuzz).
#
# The seed corpus is put together afresh in the work directory: the small
# documents of fuzz/seeds/ and the reproducers of fuzz/grammar-found/, and
# for fuzz_convert the RTF files of the shared document corpus
# (TROVIX_CORPUS_DIR, default ../shared/corpus beside the checkout), which
# are copied at run time and never committed.  fuzz_grammar's inputs are
# the grammar's choices; it replays each seed document as itself under
# every combination of the options, and builds the rest.
#
# Inputs the fuzzer finds are kept in the work directory's corpus/ between
# runs.  The fuzzer runs in a scratch directory of its own, because
# converted pictures are written to the current directory.  Crashes, leaks,
# timeouts, out-of-memory inputs and failed checks are saved in artifacts/
# and make the script fail.
#
# Work directory: TROVIX_FUZZ_WORK, default fuzz/corpus-run/ for
# fuzz_convert and fuzz/corpus-run/grammar/ for fuzz_grammar (git-ignored).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -lt 1 ]; then
  echo "usage: $0 FUZZER|convert|grammar [SECONDS] [libFuzzer options...]" >&2
  exit 2
fi
case "$1" in
  convert|grammar) fuzzer="${TROVIX_FUZZ_BUILD:-$root/build-fuzz}/fuzz/fuzz_$1" ;;
  *) fuzzer="$1" ;;
esac
if [ ! -x "$fuzzer" ]; then
  echo "$0: no fuzz target at $fuzzer (build it first, see fuzz/README.md)" >&2
  exit 2
fi
fuzzer="$(cd "$(dirname "$fuzzer")" && pwd)/$(basename "$fuzzer")"
seconds="${2:-60}"
shift $(( $# >= 2 ? 2 : 1 ))

name="$(basename "$fuzzer")"
if [ "$name" = fuzz_grammar ]; then
  default_work="$root/fuzz/corpus-run/grammar"
  # Its stderr stays open: a failed check is reported there.  Its inputs
  # are choices, a byte each, so they have their full length at once: the
  # faults of interest take several constructs together.
  options=(-max_len=2048 -len_control=0 -close_fd_mask=1)
else
  default_work="$root/fuzz/corpus-run"
  options=(-dict="$root/fuzz/rtf.dict" -max_len=65536 -close_fd_mask=3)
fi
work="${TROVIX_FUZZ_WORK:-$default_work}"
corpus_src="${TROVIX_CORPUS_DIR:-$root/../shared/corpus}"
mkdir -p "$work"
work="$(cd "$work" && pwd)"
rm -rf "$work/seed" "$work/cwd"
mkdir -p "$work/seed" "$work/corpus" "$work/artifacts" "$work/cwd"

# grammar-found/ holds the reproducers of faults not mended yet, when there are any.
shopt -s nullglob
found=("$root"/fuzz/grammar-found/*.rtf)
shopt -u nullglob
cp "$root"/fuzz/seeds/* "${found[@]}" "$work/seed/"
hand="$(ls "$root"/fuzz/seeds "${found[@]}" | grep -c '\.rtf$')"
if [ "$name" = fuzz_grammar ]; then
  echo "seed corpus: $hand hand-written documents"
elif [ -d "$corpus_src" ]; then
  n=0
  while IFS= read -r -d '' f; do
    rel="${f#"$corpus_src"/}"
    cp "$f" "$work/seed/corpus-${rel//\//-}"
    n=$((n + 1))
  done < <(find "$corpus_src" -type f -name '*.rtf' -print0)
  echo "seed corpus: $hand hand-written documents, $n from $corpus_src"
else
  echo "seed corpus: hand-written documents only ($corpus_src not found)"
fi

cd "$work/cwd"
status=0
"$fuzzer" "${options[@]}" -max_total_time="$seconds" -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "$@" "$work/corpus" "$work/seed" || status=$?
if [ "$status" -ne 0 ]; then
  echo "fuzzing failed (status $status); inputs in $work/artifacts/:" >&2
  ls -l "$work/artifacts/" >&2 || true
fi
exit "$status"
