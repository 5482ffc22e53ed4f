#!/usr/bin/env bash
# Runs the fuzz target on the seed corpus for a bounded time.
#
#   fuzz/run.sh FUZZER [SECONDS] [more libFuzzer options...]
#
# The seed corpus is put together afresh in the work directory: the small
# documents of fuzz/seeds/ and the RTF files of the shared document corpus
# (TROVIX_CORPUS_DIR, default ../shared/corpus beside the checkout), which
# are copied at run time and never committed.  Inputs the fuzzer finds are
# kept in the work directory's corpus/ between runs.  The fuzzer runs in a
# scratch directory of its own, because converted pictures are written to
# the current directory.  Crashes, leaks, timeouts and out-of-memory inputs
# are saved in artifacts/ and make the script fail.
#
# Work directory: TROVIX_FUZZ_WORK, default fuzz/corpus-run/ (git-ignored).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -lt 1 ]; then
  echo "usage: $0 FUZZER [SECONDS] [libFuzzer options...]" >&2
  exit 2
fi
fuzzer="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
seconds="${2:-60}"
shift $(( $# >= 2 ? 2 : 1 ))

work="${TROVIX_FUZZ_WORK:-$root/fuzz/corpus-run}"
corpus_src="${TROVIX_CORPUS_DIR:-$root/../shared/corpus}"
mkdir -p "$work"
work="$(cd "$work" && pwd)"
rm -rf "$work/seed" "$work/cwd"
mkdir -p "$work/seed" "$work/corpus" "$work/artifacts" "$work/cwd"

cp "$root"/fuzz/seeds/* "$work/seed/"
if [ -d "$corpus_src" ]; then
  n=0
  while IFS= read -r -d '' f; do
    rel="${f#"$corpus_src"/}"
    cp "$f" "$work/seed/corpus-${rel//\//-}"
    n=$((n + 1))
  done < <(find "$corpus_src" -type f -name '*.rtf' -print0)
  echo "seed corpus: $(ls "$root"/fuzz/seeds | wc -l) hand-written documents, $n from $corpus_src"
else
  echo "seed corpus: hand-written documents only ($corpus_src not found)"
fi

cd "$work/cwd"
status=0
"$fuzzer" -dict="$root/fuzz/rtf.dict" -max_total_time="$seconds" -timeout=10 \
  -rss_limit_mb=2048 -max_len=65536 -close_fd_mask=3 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "$@" "$work/corpus" "$work/seed" || status=$?
if [ "$status" -ne 0 ]; then
  echo "fuzzing failed (status $status); inputs in $work/artifacts/:" >&2
  ls -l "$work/artifacts/" >&2 || true
fi
exit "$status"
