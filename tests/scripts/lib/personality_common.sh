# Shared by the personality checks in tests/scripts/.  Sourced from a script
# that runs in the repository root with the path of trovix as $1.
#
#   trovix           the binary (absolute)
#   share            the shipped personalities (absolute)
#   work             a scratch directory, removed at exit
#   samples          the check's own samples, tests/data/personalities/*.rtf
#   corpus           the third-party corpus directory, or empty when absent
#   inputs           every input: the samples and the corpus files
#   convert P DIR [NAME=LAYERDIR]
#                    converts every input with personality P into DIR/NAME.out
#                    (pictures land in DIR/NAME.pictures/); DIR/NAME.err keeps
#                    standard error and DIR/NAME.status the exit status; with
#                    the third argument LAYERDIR/NAME.conf is laid over P
#   skip MESSAGE     exits 77 (skipped)

set -u
trovix=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
root=$(pwd)
share=$root/share
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

skip() { echo "skipped: $*"; exit 77; }

# The corpus of third-party RTF documents: $TROVIX_CORPUS, or a shared/corpus
# directory next to the checkout or one of its parents.
corpus=${TROVIX_CORPUS:-}
if [ -z "$corpus" ]; then
  for d in "$root/../shared/corpus" "$root/../../shared/corpus" "$root/../../../shared/corpus"; do
    if [ -d "$d" ]; then corpus=$(cd "$d" && pwd); break; fi
  done
fi

samples=("$root"/tests/data/personalities/*.rtf)
inputs=("${samples[@]}")
if [ -n "$corpus" ]; then
  while IFS= read -r f; do inputs+=("$f"); done < <(find "$corpus" -name '*.rtf' | sort)
else
  echo "note: no corpus found (set TROVIX_CORPUS); checking the samples only"
fi

# A name for an input: its corpus folder and file name, or sample-NAME.
input_name() {
  case "$1" in
    "$root"/tests/data/personalities/*) echo "sample-$(basename "$1" .rtf)" ;;
    *) echo "$(basename "$(dirname "$1")")-$(basename "$1" .rtf)" ;;
  esac
}

convert() {
  local personality=$1 dir=$2 f name
  local -a layer=()
  # An optional third argument NAME=DIR lays DIR/NAME.conf over the personality.
  if [ $# -ge 3 ]; then layer=("--${3%%=*}"); fi
  local path=$share
  if [ $# -ge 3 ]; then path=${3#*=}:$share; fi
  mkdir -p "$dir"
  for f in "${inputs[@]}"; do
    name=$(input_name "$f")
    mkdir -p "$dir/$name.pictures"
    (cd "$dir/$name.pictures" &&
       timeout 30 "$trovix" -P "$path" "--$personality" "${layer[@]}" "$f" >"$dir/$name.out" 2>"$dir/$name.err")
    echo $? >"$dir/$name.status"
  done
}
