#!/usr/bin/env bash
# Time trovix on the benchmark inputs and print a markdown table.
#
#   bench/run.sh [-n RUNS] [-b BINARY] [-P SEARCHPATH] [-d DATADIR] [-a 'ARGS'] [INPUT...]
#
# INPUT is a document name from bench/gen_inputs.py (text-10MB, with or
# without .rtf) or the path of any RTF file.  Without INPUTs all the standard
# documents run.  Missing documents are generated first.
#
# The table goes to standard output, progress and errors to standard error.
# The exit status is 1 when the converter failed on any input, 2 on bad use.

set -u
export LC_ALL=C    # '.' as the decimal point in EPOCHREALTIME, awk and printf

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
GEN="$REPO/bench/gen_inputs.py"
DEFAULT_INPUTS=(text-1MB text-10MB text-100MB format-10MB pict-10MB cp932-10MB unicode-10MB)

usage() {
    cat <<EOF
usage: bench/run.sh [-n RUNS] [-b BINARY] [-P SEARCHPATH] [-d DATADIR] [-a 'ARGS'] [INPUT...]

  -n RUNS     runs of the converter and of wc -w per input (default 5)
  -b BINARY   converter to time (default: \$TROVIX, else build/src/trovix
              under the repository root); a name without '/' is looked up
              in PATH, a relative path is taken from the current directory
  -P PATH     search path handed to the converter with -P (default
              $REPO/share/); -P '' passes no -P (for stand-ins such as cat)
  -d DATADIR  where the inputs are (default bench/data/)
  -a 'ARGS'   extra converter arguments, split at spaces (e.g. -a --text)
  INPUT       ${DEFAULT_INPUTS[*]}
              (default: all of them), other text-NMB sizes, or any RTF file

The converter runs in a scratch directory as: BINARY -P PATH ARGS FILE > /dev/null
EOF
}

die() { echo "run.sh: $*" >&2; exit 2; }

runs=5
bin=${TROVIX:-$REPO/build/src/trovix}
data="$REPO/bench/data"
share="$REPO/share/"
extra=()
while getopts ":n:b:P:d:a:h" opt; do
    case $opt in
        n) runs=$OPTARG ;;
        b) bin=$OPTARG ;;
        P) share=$OPTARG ;;
        d) data=$OPTARG ;;
        a) read -r -a extra <<<"$OPTARG" ;;
        h) usage; exit 0 ;;
        :) die "option -$OPTARG needs a value (see -h)" ;;
        *) die "unknown option -$OPTARG (see -h)" ;;
    esac
done
shift $((OPTIND - 1))
[[ $runs =~ ^[1-9][0-9]*$ ]] || die "-n takes a positive whole number, not '$runs'"

if [[ $bin != */* ]]; then
    resolved=$(command -v -- "$bin") || die "converter '$bin' not found in PATH"
    bin=$resolved
else
    [[ -e $bin ]] || die "converter $bin not found (build it, or pass -b / TROVIX)"
    bin=$(realpath -- "$bin")
fi
[[ -x $bin ]] || die "converter $bin is not executable"
[[ -x /usr/bin/time ]] || die "GNU time (/usr/bin/time) is needed for the peak memory"
search=()
if [[ -n $share ]]; then
    search=(-P "$share")
    [[ $share == *:* || -d $share ]] || echo "run.sh: warning: $share does not exist" >&2
fi
mkdir -p -- "$data" || die "cannot create $data"
data=$(realpath -- "$data")

# ---- inputs: names of generated documents or paths of RTF files
(($# > 0)) || set -- "${DEFAULT_INPUTS[@]}"
names=() files=() missing=() gen_args=()
for arg; do
    if [[ -f $arg && ( $arg == */* || $arg == *.rtf ) && ! -f $data/${arg%.rtf}.rtf ]]; then
        names+=("$(basename -- "${arg%.rtf}")")
        files+=("$(realpath -- "$arg")")
    else
        n=${arg%.rtf}
        [[ $n == */* ]] && die "no such file: $arg"
        names+=("$n")
        files+=("$data/$n.rtf")
        [[ -f $data/$n.rtf ]] || { missing+=("$n"); gen_args+=(--only "$n"); }
    fi
done
if ((${#missing[@]})); then
    echo "run.sh: generating ${missing[*]} in $data" >&2
    python3 "$GEN" -q -o "$data" "${gen_args[@]}" || die "input generation failed"
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/trovix-bench.XXXXXX") || die "mktemp failed"
trap 'rm -rf -- "$scratch"' EXIT
trap 'exit 130' INT TERM
mkdir "$scratch/cwd"

# median of the arguments
median() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 }
        END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# timed CMD...: runs CMD in the scratch directory with stdout to /dev/null and
# stderr to $scratch/stderr; sets t_sec (wall time, measured here to the
# microsecond: %e of time(1) has only 10 ms steps), t_kb (peak RSS in KiB,
# %M of GNU time), t_rc and t_msg (time's note on a failed command).
timed() {
    local start end
    find "$scratch/cwd" -mindepth 1 -delete    # pictures of the previous run
    start=${EPOCHREALTIME/./}
    (cd "$scratch/cwd" && exec /usr/bin/time -f '%e %M' -o "$scratch/time" "$@" \
        >/dev/null 2>>"$scratch/stderr")
    t_rc=$?
    end=${EPOCHREALTIME/./}
    t_sec=$(awk -v us=$((end - start)) 'BEGIN { printf "%.6f", us / 1e6 }')
    t_kb=$(awk 'END { print $2 + 0 }' "$scratch/time")
    t_msg=$(grep -v '^[0-9.]* [0-9]*$' "$scratch/time" | head -n 1)
}

failed=0
rows=()
declare -A med_t size_of

host=$(awk -F': *' '/^model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null)
echo "converter: \`$bin${search[*]:+ ${search[*]}}${extra[*]:+ ${extra[*]}}\`, runs per input: $runs," \
     "$(nproc) CPUs${host:+ ($host)}, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo
echo "| input | size (MB) | trovix (s) | peak RSS (MB) | MB/s | wc -w (s) | trovix/wc | RSS/size |"
echo "|---|--:|--:|--:|--:|--:|--:|--:|"

for i in "${!names[@]}"; do
    name=${names[i]} file=${files[i]}
    bytes=$(stat -L -c %s -- "$file")
    mb=$(awk -v b="$bytes" 'BEGIN { m = b / 1048576; printf (m < 0.1 ? "%.3f" : "%.1f"), m }')
    echo "run.sh: $name ($mb MB) x $runs" >&2
    cat -- "$file" >/dev/null                  # into the page cache
    : >"$scratch/stderr"
    ts=() kbs=() ws=() status=""
    for ((r = 1; r <= runs; r++)); do
        timed "$bin" "${search[@]}" "${extra[@]}" "$file"
        if ((t_rc != 0)); then
            status="exit status $t_rc"
            [[ $t_msg == *signal* ]] && status=${t_msg#Command }
            break
        fi
        ts+=("$t_sec") kbs+=("$t_kb")
        timed wc -w "$file"
        ws+=("$t_sec")
    done
    if [[ -n $status ]]; then
        failed=1
        echo "run.sh: $name: converter failed on run $r: $status; its last messages:" >&2
        tail -n 5 "$scratch/stderr" | sed 's/^/    /' >&2
        echo "| $name | $mb | FAILED: $status | | | | | |"
        continue
    fi
    t=$(median "${ts[@]}") kb=$(median "${kbs[@]}") w=$(median "${ws[@]}")
    med_t[$name]=$t size_of[$name]=$bytes
    awk -v n="$name" -v mb="$mb" -v b="$bytes" -v t="$t" -v kb="$kb" -v w="$w" 'BEGIN {
        m = b / 1048576; rss = kb / 1024
        printf "| %s | %s | %.3f | %.1f | %s | %.3f | %s | %.2f |\n", n, mb, t, rss,
            (t > 0 ? sprintf("%.1f", m / t) : "-"), w,
            (w > 0 ? sprintf("%.2f", t / w) : "-"), rss / m }'
done

if [[ -n ${med_t[text-100MB]:-} && -n ${med_t[text-10MB]:-} ]]; then
    echo
    awk -v a="${med_t[text-100MB]}" -v b="${med_t[text-10MB]}" \
        -v sa="${size_of[text-100MB]}" -v sb="${size_of[text-10MB]}" 'BEGIN {
        printf "linearity: time(text-100MB) / time(text-10MB) = %s (size ratio %.2f; equal means linear)\n",
            (b > 0 ? sprintf("%.2f", a / b) : "-"), sa / sb }'
fi
exit $failed
