#!/usr/bin/env bash
# Time trovix on the benchmark inputs and print markdown tables.
#
#   bench/run.sh [-n RUNS] [-r RUNS] [-b BINARY] [-P SEARCHPATH] [-d DATADIR]
#                [-p PERSONALITIES] [-a 'ARGS'] [-l LOCALE] [-S | -s | -L KIND] [INPUT...]
#
# INPUT is a document name from bench/gen_inputs.py (text-10MB, with or
# without .rtf) or the path of any RTF file.  Without INPUTs all the standard
# documents run.  Missing documents are generated first.  Each personality
# of -p gets a table of the inputs; the start-up table follows.
#
# The tables go to standard output, progress and errors to standard error.
# The exit status is 1 when the converter failed on any input, 2 on bad use.

set -u
export LC_ALL=C    # '.' as the decimal point in awk and printf

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
GEN="$REPO/bench/gen_inputs.py"
DEFAULT_INPUTS=(text-1MB text-10MB text-100MB format-10MB pict-10MB cp932-10MB unicode-10MB
                lo-10MB lo-100MB word-10MB word-100MB)

usage() {
    cat <<EOF
usage: bench/run.sh [-n RUNS] [-r RUNS] [-b BINARY] [-P SEARCHPATH] [-d DATADIR]
                    [-p PERSONALITIES] [-a 'ARGS'] [-l LOCALE] [-S | -s | -L KIND] [INPUT...]

  -n RUNS     runs of the converter and of wc -w per input (default 5)
  -r RUNS     runs per personality in the start-up table (default 31)
  -b BINARY   converter to time (default: \$TROVIX, else build/src/trovix
              under the repository root); a name without '/' is looked up
              in PATH, a relative path is taken from the current directory
  -P PATH     search path handed to the converter with -P (default
              $REPO/share/); -P '' passes no -P (for stand-ins such as cat)
  -d DATADIR  where the inputs are (default bench/data/)
  -p LIST     personalities of the input tables, one table each, separated
              by commas (default html,text), passed as --NAME; -p '' passes none
  -a 'ARGS'   extra converter arguments, split at spaces (e.g. -a --nopict)
  -l LOCALE   the locale wc -w runs in (default C); GNU wc counts words of
              a UTF-8 locale (C.UTF-8) faster than those of the C locale
  -S          leave out the start-up table
  -s          only the start-up table: {\rtf1 x} under every personality
              (every NAME.conf in the -P directories) next to wc -w
  -L KIND     only the linearity check: KIND-100MB and KIND-1024MB (KIND is
              text or word); the 1 GB input is generated into DATADIR if missing
  INPUT       ${DEFAULT_INPUTS[*]}
              (default: all of them), other text-, lo- or word-NMB sizes, or any RTF file

Every run is: BINARY -P PATH --PERSONALITY ARGS FILE, in a scratch directory,
with its standard output on a pipe read by bench/first_byte.cpp.
EOF
}

die() { echo "run.sh: $*" >&2; exit 2; }

runs=5 startup_runs=31
bin=${TROVIX:-$REPO/build/src/trovix}
data="$REPO/bench/data"
share="$REPO/share/"
personalities=html,text
extra=()
mode=inputs startup=1 kind=""
wc_locale=C
while getopts ":n:r:b:P:d:p:a:l:SsL:h" opt; do
    case $opt in
        n) runs=$OPTARG ;;
        r) startup_runs=$OPTARG ;;
        b) bin=$OPTARG ;;
        P) share=$OPTARG ;;
        d) data=$OPTARG ;;
        p) personalities=$OPTARG ;;
        a) read -r -a extra <<<"$OPTARG" ;;
        l) wc_locale=$OPTARG ;;
        S) startup=0 ;;
        s) mode=startup ;;
        L) mode=linearity kind=$OPTARG ;;
        h) usage; exit 0 ;;
        :) die "option -$OPTARG needs a value (see -h)" ;;
        *) die "unknown option -$OPTARG (see -h)" ;;
    esac
done
shift $((OPTIND - 1))
for n in "$runs" "$startup_runs"; do
    [[ $n =~ ^[1-9][0-9]*$ ]] || die "-n and -r take a positive whole number, not '$n'"
done
case $mode in
    linearity)
        [[ $kind == text || $kind == word ]] || die "-L takes text or word, not '$kind'"
        (($# == 0)) || die "-L runs its own two inputs; give no INPUT"
        set -- "$kind-100MB" "$kind-1024MB" ;;
    startup) (($# == 0)) || die "-s runs no INPUT" ;;
esac

if [[ $bin != */* ]]; then
    resolved=$(command -v -- "$bin") || die "converter '$bin' not found in PATH"
    bin=$resolved
else
    [[ -e $bin ]] || die "converter $bin not found (build it, or pass -b / TROVIX)"
    bin=$(realpath -- "$bin")
fi
[[ -x $bin ]] || die "converter $bin is not executable"
[[ -z $(LC_ALL=$wc_locale locale 2>&1 >/dev/null) ]] ||
    die "-l: this system has no locale '$wc_locale' (see locale -a)"
search=()
if [[ -n $share ]]; then
    search=(-P "$share")
    [[ $share == *:* || -d $share ]] || echo "run.sh: warning: $share does not exist" >&2
fi
IFS=, read -r -a persona_list <<<"$personalities"
((${#persona_list[@]})) || persona_list=("")     # one table, no personality option
mkdir -p -- "$data" || die "cannot create $data"
data=$(realpath -- "$data")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/trovix-bench.XXXXXX") || die "mktemp failed"
trap 'rm -rf -- "$scratch"' EXIT
trap 'exit 130' INT TERM
mkdir "$scratch/cwd"

# The helper that runs a program with its output on a pipe (see its header).
probe="$scratch/first_byte"
"${CXX:-c++}" -O2 -o "$probe" "$REPO/bench/first_byte.cpp" ||
    die "cannot compile bench/first_byte.cpp with ${CXX:-c++} (set CXX)"

# ---- inputs: names of generated documents or paths of RTF files
[[ $mode == inputs ]] && (($# == 0)) && set -- "${DEFAULT_INPUTS[@]}"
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

# the smallest of the arguments
least() { printf '%s\n' "$@" | sort -g | head -n 1; }

# median of the arguments
median() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 }
        END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# measure CMD...: runs CMD in the emptied scratch directory (pictures of the
# previous run go), its stderr appended to $scratch/stderr, and sets m_rc,
# m_sec, m_kb (peak RSS, KiB) and m_first (seconds to the first output byte,
# -1 for none) from the helper's line.
measure() {
    local line
    find "$scratch/cwd" -mindepth 1 -delete
    line=$(cd "$scratch/cwd" && "$probe" "$@" 2>>"$scratch/stderr")
    read -r m_rc m_sec m_kb m_first _ <<<"$line"
    [[ -n ${m_first:-} ]] || { m_rc=255 m_sec=0 m_kb=0 m_first=-1; }
}

# how a failed run ended, from its status
ended() { if (($1 > 128 && $1 < 255)); then echo "signal $(($1 - 128))"; else echo "exit status $1"; fi; }

# fail NAME RUN STATUS: reports a failed run with the converter's last messages
fail() {
    failed=1
    echo "run.sh: $1: converter failed on run $2: $3; its last messages:" >&2
    tail -n 5 "$scratch/stderr" | sed 's/^/    /' >&2
}

failed=0
declare -A med_t med_w med_kb size_of

# input_table PERSONALITY: one row per input; PERSONALITY may be empty
input_table() {
    local p=$1 i r name file bytes mb ts kbs ws fbs status t w kb fb bt bw
    local args=("${search[@]}" ${p:+"--$p"} "${extra[@]}")
    echo
    echo "personality: ${p:-none given}, \`$(basename -- "$bin")${args[*]:+ ${args[*]}} FILE\`"
    echo
    echo "| input | MB | trovix (s) | wc -w (s) | trovix/wc | peak (MB) | peak/input | first byte (ms) | best trovix/wc |"
    echo "|---|--:|--:|--:|--:|--:|--:|--:|--:|"
    for i in "${!names[@]}"; do
        name=${names[i]} file=${files[i]}
        bytes=$(stat -L -c %s -- "$file")
        mb=$(awk -v b="$bytes" 'BEGIN { m = b / 1048576; printf (m < 0.1 ? "%.3f" : "%.1f"), m }')
        echo "run.sh: ${p:-default}: $name ($mb MB) x $runs" >&2
        cat -- "$file" >/dev/null                  # into the page cache
        : >"$scratch/stderr"
        ts=() kbs=() ws=() fbs=() status=""
        for ((r = 1; r <= runs; r++)); do
            measure "$bin" "${args[@]}" "$file"
            ((m_rc == 0)) || { status=$(ended "$m_rc"); break; }
            ts+=("$m_sec") kbs+=("$m_kb") fbs+=("$m_first")
            LC_ALL=$wc_locale measure wc -w "$file"
            ws+=("$m_sec")
        done
        if [[ -n $status ]]; then
            fail "$name" "$r" "$status"
            echo "| $name | $mb | FAILED: $status | | | | | | |"
            continue
        fi
        t=$(median "${ts[@]}") kb=$(median "${kbs[@]}") w=$(median "${ws[@]}") fb=$(median "${fbs[@]}")
        bt=$(least "${ts[@]}") bw=$(least "${ws[@]}")
        med_t[$p/$name]=$t med_w[$p/$name]=$w med_kb[$p/$name]=$kb size_of[$name]=$bytes
        awk -v n="$name" -v mb="$mb" -v b="$bytes" -v t="$t" -v kb="$kb" -v w="$w" -v fb="$fb" \
            -v bt="$bt" -v bw="$bw" 'BEGIN {
            peak = kb / 1024
            printf "| %s | %s | %.3f | %.3f | %s | %.1f | %.2f | %s | %s |\n", n, mb, t, w,
                (w > 0 ? sprintf("%.2f", t / w) : "-"), peak, peak / (b / 1048576),
                (fb < 0 ? "no output" : sprintf("%.1f", fb * 1000)),
                (bw > 0 ? sprintf("%.2f", bt / bw) : "-") }'
    done
    growth "$p"
}

# growth PERSONALITY: time and peak of KIND-100MB against KIND-10MB, and of
# KIND-1024MB against KIND-100MB, for every such pair in the table; the
# growth of wc -w's time shows how much of it the machine adds
growth() {
    local kind pair small big lines=()
    for kind in text lo word; do
        for pair in 10MB:100MB 100MB:1024MB; do
            small=$kind-${pair%:*} big=$kind-${pair#*:}
            [[ -n ${med_t[$1/$small]:-} && -n ${med_t[$1/$big]:-} ]] || continue
            lines+=("$(awk -v s="$small" -v g="$big" -v ts="${med_t[$1/$small]}" \
                -v tg="${med_t[$1/$big]}" -v ws="${med_w[$1/$small]}" -v wg="${med_w[$1/$big]}" \
                -v ks="${med_kb[$1/$small]}" -v kg="${med_kb[$1/$big]}" \
                -v bs="${size_of[$small]}" -v bg="${size_of[$big]}" '
                function ratio(a, b) { return b > 0 ? sprintf("%.2f", a / b) : "-" }
                BEGIN {
                printf "linearity: time(%s) / time(%s) = %s (wc -w: %s; size ratio %.2f; equal means linear);" \
                       " peak %.1f MB / %.1f MB = %s", g, s, ratio(tg, ts), ratio(wg, ws),
                       bg / bs, kg / 1024, ks / 1024, ratio(kg, ks) }')")
        done
    done
    ((${#lines[@]} == 0)) || { echo; printf '%s  \n' "${lines[@]}"; }
}

# startup_table: {\rtf1 x} under every personality found on the search path
startup_table() {
    local tiny="$scratch/tiny.rtf" dir conf p r ts ws status t w
    local -A seen=()
    local found=()
    printf '{\\rtf1 x}\n' >"$tiny"
    IFS=: read -r -a dirs <<<"$share"
    for dir in "${dirs[@]}"; do
        for conf in "$dir"/*.conf; do
            [[ -f $conf ]] || continue
            p=$(basename -- "$conf" .conf)
            [[ -n ${seen[$p]:-} ]] || { seen[$p]=1; found+=("$p"); }
        done
    done
    if ((${#found[@]} == 0)); then
        echo "run.sh: no NAME.conf on the search path '${share}'; no start-up table" >&2
        return
    fi
    echo
    echo "start-up: \`$(basename -- "$bin") ${search[*]:+${search[*]} }--NAME tiny.rtf\` on \`{\\rtf1 x}\`, runs per personality: $startup_runs"
    echo
    echo "| personality | trovix (ms) | wc -w (ms) | trovix/wc |"
    echo "|---|--:|--:|--:|"
    for p in "${found[@]}"; do
        echo "run.sh: start-up: $p x $startup_runs" >&2
        : >"$scratch/stderr"
        ts=() ws=() status=""
        for ((r = 1; r <= startup_runs; r++)); do
            measure "$bin" "${search[@]}" "--$p" "$tiny"
            ((m_rc == 0)) || { status=$(ended "$m_rc"); break; }
            ts+=("$m_sec")
            LC_ALL=$wc_locale measure wc -w "$tiny"
            ws+=("$m_sec")
        done
        if [[ -n $status ]]; then
            fail "start-up --$p" "$r" "$status"
            echo "| $p | FAILED: $status | | |"
            continue
        fi
        t=$(median "${ts[@]}") w=$(median "${ws[@]}")
        awk -v p="$p" -v t="$t" -v w="$w" 'BEGIN {
            printf "| %s | %.2f | %.2f | %s |\n", p, t * 1000, w * 1000, (w > 0 ? sprintf("%.2f", t / w) : "-") }'
    done
}

host=$(awk -F': *' '/^model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null)
echo "converter: \`$bin\`, runs per input: $runs, $(nproc) CPUs${host:+ ($host)}," \
     "load $(cut -d' ' -f1-3 /proc/loadavg), $(date -u '+%Y-%m-%d %H:%M UTC')," \
     "wc -w in the $wc_locale locale"

if [[ $mode != startup ]]; then
    for p in "${persona_list[@]}"; do
        input_table "$p"
    done
fi
if [[ $mode == startup || ( $mode == inputs && $startup == 1 ) ]]; then
    startup_table
fi
exit $failed
