#!/usr/bin/env bash
# No mutable global or function-local static in the library: every symbol of
# the shared library's writable sections (.data, .bss and their thread-local
# forms; .data.rel.ro is read-only once loaded) belongs to the toolchain.
# Constant tables may live in .rodata or .data.rel.ro.
#
# Usage: check_globals.sh path/to/libtrovix.so
set -u
lib=${1:?usage: check_globals.sh libtrovix.so}
command -v objdump >/dev/null 2>&1 || { echo "check_globals: no objdump, skipped"; exit 77; }

found=$(objdump -t "$lib" |
  awk '{ for (i = 1; i <= NF; i++) if ($i ~ /^\.(data|bss|tdata|tbss)(\.|$)/ && $i !~ /^\.data\.rel\.ro/) { print $i, $NF; break } }' |
  grep -v -E ' (completed\.[0-9]+|DW\.ref\..*|__TMC_END__|__dso_handle|\.(data|bss|tdata|tbss).*)$' |
  c++filt)
if [ -n "$found" ]; then
  echo "mutable data in $lib:"
  printf '%s\n' "$found" | sed 's/^/  /'
  exit 1
fi
echo "check_globals: no mutable data in $(basename "$lib")"
