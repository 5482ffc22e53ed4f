#!/usr/bin/env bash
# The library as a program outside the project uses it: installed into a
# prefix, the example built against it with pkg-config and with CMake's
# find_package, both run on the sample; their output is the command line's.
# The installed shared library exports nothing but the trovix_* functions.
set -u
trovix=${1:?usage: installed_library.sh path/to/trovix}
build=$(cd "$(dirname "$trovix")/.." && pwd)
root=$(git rev-parse --show-toplevel 2>/dev/null || pwd)
# A sanitizer build's library needs the sanitizer's runtime in every program.
[ -z "${TROVIX_SANITIZED:-}" ] || { echo "installed_library: sanitizer build, skipped"; exit 77; }
for tool in cc pkg-config cmake nm; do
    command -v "$tool" >/dev/null 2>&1 || { echo "installed_library: no $tool, skipped"; exit 77; }
done
work=$(mktemp -d /tmp/trovix-install-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "cmake --install"; }
lib=$(ls "$work"/prefix/lib*/libtrovix.so.1 2>/dev/null | head -1)
[ -n "$lib" ] || fail "no libtrovix.so.1 installed"
libdir=$(dirname "$lib")
[ -f "$work/prefix/include/trovix/trovix.h" ] || fail "no installed header"
[ -f "$libdir/libtrovix.a" ] || fail "no static library installed"

others=$(nm -D --defined-only "$lib" | awk '{print $3}' | grep -v '^trovix_')
[ -z "$others" ] || fail "symbols other than trovix_* exported: $others"

export PKG_CONFIG_PATH="$libdir/pkgconfig"
# shellcheck disable=SC2046
cc -Wall -Wextra -Werror -o "$work/convert" "$root/examples/convert.c" \
    $(pkg-config --cflags --libs trovix) || fail "example does not build with pkg-config"

cmake -S "$root/examples" -B "$work/example-build" -DCMAKE_PREFIX_PATH="$work/prefix" \
    >"$work/cmake.log" 2>&1 || { cat "$work/cmake.log"; fail "find_package(trovix)"; }
cmake --build "$work/example-build" >>"$work/cmake.log" 2>&1 ||
    { cat "$work/cmake.log"; fail "example does not build with find_package"; }

share="$work/prefix/share/trovix/"
"$trovix" -P "$share" --nopict "$root/samples/sample.rtf" >"$work/cli.html" 2>/dev/null
for bin in "$work/convert" "$work/example-build/convert"; do
    LD_LIBRARY_PATH="$libdir" "$bin" "$share" "$root/samples/sample.rtf" >"$work/api.html" ||
        fail "$bin failed"
    cmp -s "$work/cli.html" "$work/api.html" || fail "$bin writes other output than trovix"
done
echo "installed_library: pkg-config and find_package builds convert the sample as trovix does"
