#!/bin/sh
# Check the charmap files in share/ against their generator and the format
# the converter reads.
#
#  1. tools/gen_charmaps regenerates every file into a temporary directory;
#     each must equal its copy in share/, and share/ must hold no .charmap
#     file that the generator does not make.
#  2. Every .charmap file has exactly 256 LF-ended lines, line n describing
#     byte n: "<Uhhhh> 0xNN ..." for a mapped byte, "# 0xNN ..." otherwise.
#  3. Known bytes decode to known characters (table below), read the way the
#     converter reads a line: after '<' an optional U or u, then hex digits;
#     no digits or the value 0 mean unmapped.
#  4. Where another implementation on this machine has the same code page,
#     the files agree with it: CP708 with glibc iconv's ISO-8859-6, the Mac
#     tables and CP720 with ICU's converters (uconv).
#
# Run from anywhere; exits non-zero on the first kind of mismatch it finds
# after reporting all mismatches of that step.

set -u
cd "$(dirname "$0")/.." || exit 2
share=share
status=0
fail() { echo "check_charmaps: $*" >&2; status=1; }

tmp=$(mktemp -d) || exit 2
trap 'rm -rf "$tmp"' EXIT INT TERM

# ---------------------------------------------------------------- 1. regenerate
if ! tools/gen_charmaps "$tmp/gen" >"$tmp/gen.log" 2>&1; then
    cat "$tmp/gen.log" >&2
    fail "tools/gen_charmaps failed"
    exit 1
fi
for f in "$tmp"/gen/*; do
    name=$(basename "$f")
    if [ ! -f "$share/$name" ]; then
        fail "$share/$name is missing (the generator makes it)"
    elif ! cmp -s "$f" "$share/$name"; then
        fail "$share/$name differs from the generator's output:"
        diff "$share/$name" "$f" | head -20 >&2
    fi
done
for f in "$share"/*.charmap; do
    [ -e "$f" ] || continue
    [ -f "$tmp/gen/$(basename "$f")" ] || fail "$f is not made by tools/gen_charmaps"
done
[ $status -eq 0 ] || exit 1

# ------------------------------------------------------------------- 2. format
# Prints the code point of every byte (4+ hex digits) or '-' when unmapped,
# one line per byte, reading a line as the converter does.
decode() {
    awk '
    function hexval(h,   i, v) {
        v = 0
        for (i = 1; i <= length(h); i++)
            v = v * 16 + index("0123456789ABCDEF", toupper(substr(h, i, 1))) - 1
        return v
    }
    NR <= 256 {
        v = 0
        if (substr($0, 1, 1) == "<") {
            s = substr($0, 2)
            if (s ~ /^[Uu]/) s = substr(s, 2)
            if (match(s, /^[0-9A-Fa-f]+/)) v = hexval(substr(s, 1, RLENGTH))
        }
        if (v == 0) print "-"; else printf "%04X\n", v
    }' "$1"
}

for f in "$share"/*.charmap; do
    [ -e "$f" ] || { fail "no .charmap files in $share"; break; }
    n=$(wc -l <"$f")
    [ "$n" -eq 256 ] || fail "$f has $n lines, not 256"
    if [ "$(tr -cd '\r' <"$f" | wc -c)" -ne 0 ]; then fail "$f has CR characters"; fi
    if [ -n "$(tail -c 1 "$f")" ]; then fail "$f does not end with a newline"; fi
    awk -v file="$f" '
    {
        want = sprintf("0x%02X", NR - 1)
        if ($0 ~ /^<U[0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F]*> 0x[0-9A-F][0-9A-F] [^ ]/ && $2 == want) next
        if ($0 ~ /^# 0x[0-9A-F][0-9A-F] unmapped/ && $2 == want) next
        printf "check_charmaps: %s line %d (byte %s) is malformed: %s\n", file, NR - 1, want, $0 > "/dev/stderr"
        bad = 1
    }
    END { exit bad }' "$f" || status=1
    decode "$f" >"$tmp/$(basename "$f" .charmap).dec"
done
[ $status -eq 0 ] || exit 1

# -------------------------------------------------------------- 3. spot checks
# encoding  byte  code point ('-' = unmapped)
while read -r enc byte want; do
    case "$enc" in ''|'#'*) continue ;; esac
    dec="$tmp/$enc.dec"
    if [ ! -f "$dec" ]; then fail "$enc.charmap is missing"; continue; fi
    got=$(sed -n "$(( byte + 1 ))p" "$dec")
    [ "$got" = "$want" ] || fail "$enc byte $byte maps to $got, expected $want"
done <<'EOF'
SYMBOL 0x00 -
SYMBOL 0x09 0009
SYMBOL 0x20 0020
SYMBOL 0x41 0391
SYMBOL 0x61 03B1
SYMBOL 0x7F -
SYMBOL 0x80 -
SYMBOL 0xA0 20AC
SYMBOL 0xAE 2192
SYMBOL 0xB4 00D7
SYMBOL 0xB7 2022
SYMBOL 0xC5 2295
SYMBOL 0xD2 00AE
SYMBOL 0xE5 2211
SYMBOL 0xE6 239B
SYMBOL 0xF0 -
SYMBOL 0xF2 222B
CP708 0x41 0041
CP708 0x80 0080
CP708 0xA1 -
CP708 0xAC 060C
CP708 0xC7 0627
CP708 0xF2 0652
CP720 0x1A 001A
CP720 0x7F 007F
CP720 0x82 00E9
CP720 0x98 0621
CP720 0x9F 0627
CP720 0xA0 0628
CP720 0xB0 2591
CP720 0xC4 2500
CP720 0xE0 0636
CP720 0xFE 25A0
CP720 0xFF 00A0
CP10001 0x41 0041
CP10001 0x5C 00A5
CP10001 0x80 005C
CP10001 0x81 -
CP10001 0xB1 FF71
CP10001 0xE0 -
CP10001 0xFD 00A9
MACARABIC 0x20 0020
MACARABIC 0xA0 0020
MACARABIC 0xB0 0660
MACARABIC 0xC7 0627
MACHEBREW 0x20 0020
MACHEBREW 0x5B 005B
MACHEBREW 0x81 FB1F
MACHEBREW 0xA6 20AA
MACHEBREW 0xE0 05D0
MACHEBREW 0xFA 05EA
MACGREEK 0x41 0041
MACGREEK 0x7F 007F
MACGREEK 0xA1 0393
MACGREEK 0xB0 0391
MACGREEK 0xE1 03B1
MACGREEK 0xF0 03C0
MACGREEK 0xFF 00AD
MACTURKISH 0xDA 011E
MACTURKISH 0xDC 0130
MACTURKISH 0xDD 0131
MACCENTRALEUROPE 0x81 0100
MACCENTRALEUROPE 0xE1 0160
MACCENTRALEUROPE 0xFF 02C7
CP57002 0x41 0041
CP57002 0xA4 0905
CP57002 0xB3 0915
CP57002 0xE8 094D
CP57002 0xEA 0964
CP57002 0xEF -
CP57002 0xF1 0966
CP57003 0xB3 0995
CP57003 0xEA 0964
CP57004 0xB3 0B95
CP57005 0xB3 0C15
CP57006 0xB3 0995
CP57007 0xB3 0B15
EOF
[ $status -eq 0 ] || exit 1

# ---------------------------------------------------------- 4. cross-checks
# decode_with TOOL ENCODING BYTE: the code point another decoder gives a
# single byte, or '-' when it rejects the byte.
decode_with() {
    case "$1" in
        iconv) out=$(printf "\\$(printf '%03o' "$3")" | iconv -f "$2" -t UTF-32BE 2>/dev/null | od -An -tx1 | tr -d ' \n') ;;
        uconv) out=$(printf "\\$(printf '%03o' "$3")" | uconv -f "$2" -t UTF-32BE --callback stop 2>/dev/null | od -An -tx1 | tr -d ' \n') ;;
    esac
    case "$out" in
        ????????) printf '%04X\n' "0x$out" ;;
        *) echo - ;;
    esac
}

# ours  tool  their name  first byte  last byte  (bytes the other side
# rejects are skipped: only characters both define are compared)
while read -r enc tool theirs lo hi; do
    case "$enc" in ''|'#'*) continue ;; esac
    if ! command -v "$tool" >/dev/null 2>&1; then
        fail "$tool is needed for the $enc cross-check"
        continue
    fi
    b=$((lo))
    while [ $b -le $((hi)) ]; do
        other=$(decode_with "$tool" "$theirs" $b)
        if [ "$other" != - ]; then
            got=$(sed -n "$(( b + 1 ))p" "$tmp/$enc.dec")
            [ "$got" = "$other" ] || fail "$enc byte $(printf 0x%02X $b): $got here, $other in $tool $theirs"
        fi
        b=$((b + 1))
    done
done <<'EOF'
CP708 iconv ISO-8859-6 0x01 0xFF
CP720 uconv ibm-720 0x80 0xFF
MACGREEK uconv x-mac-greek 0x20 0xFF
MACTURKISH uconv x-mac-turkish 0x20 0xFF
MACCENTRALEUROPE uconv x-mac-ce 0x20 0xFF
EOF

if [ $status -eq 0 ]; then
    echo "check_charmaps: all charmap files OK"
fi
exit $status
