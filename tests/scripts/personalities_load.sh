#!/usr/bin/env bash
# The shipped personalities: each loads without a message, the generated
# files are what tools/gen_personalities makes from their templates, and
# loading stays fast (the text and vt files hold about 94000 aliases).
. "$(dirname "$0")/lib/personality_common.sh"
status=0

if command -v python3 >/dev/null 2>&1; then
  if ! python3 tools/gen_personalities --check; then
    echo "FAIL: share/*.conf differ from their templates (run tools/gen_personalities)"
    status=1
  fi
else
  echo "note: no python3, the generated files are not compared with their templates"
fi

tiny='{\rtf1\ansi\deff0{\fonttbl{\f0 Times;}}\f0\fs24 Hello {\b world} caf\'"'"'e9 \u8364?.\par}'
for p in html text vt latex rtf md; do
  [ -f "$share/$p.conf" ] || { echo "FAIL: share/$p.conf is missing"; status=1; continue; }
  err=$(printf '%s' "$tiny" | "$trovix" -P "$share" "--$p" 2>&1 >/dev/null)
  if [ -n "$err" ]; then
    echo "FAIL: --$p writes messages: $err"
    status=1
  fi
  # Load time: the best of five runs on the tiny document.
  best=
  for i in 1 2 3 4 5; do
    t0=$(date +%s%N)
    printf '%s' "$tiny" | "$trovix" -P "$share" "--$p" >/dev/null 2>&1
    t1=$(date +%s%N)
    ms=$(( (t1 - t0) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "--$p: $(grep -c '' "$share/$p.conf") lines, converts a tiny document in ${best} ms"
  if [ "$best" -gt 500 ]; then
    echo "FAIL: --$p takes ${best} ms to load"
    status=1
  fi
done
exit $status
