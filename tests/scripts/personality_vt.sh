#!/usr/bin/env bash
# --vt: the only control sequences in the output are the personality's SGR
# sequences (a document's own ESC, CR or other controls never reach the
# terminal), every attribute that is switched off was switched on, and the
# output ends with a full reset.  For the samples, whose formatting nests,
# every attribute is also off again before that reset.
. "$(dirname "$0")/lib/personality_common.sh"
command -v python3 >/dev/null 2>&1 || skip "python3 is not installed"

convert vt "$work/vt"
names=()
for f in "${inputs[@]}"; do names+=("$(input_name "$f")"); done

python3 - "$work/vt" "${names[@]}" <<'PY'
import os, re, sys

out, names = sys.argv[1], sys.argv[2:]
# SGR parameter -> (attribute, +1 on / -1 off)
ON = {"1": "intensity", "2": "intensity", "3": "italic", "4": "underline", "21": "underline",
      "7": "reverse", "9": "strike"}
OFF = {"22": "intensity", "23": "italic", "24": "underline", "27": "reverse", "29": "strike"}
SGR = re.compile(r"\x1b\[([0-9;]*)m")

ok = True
sgr_count = 0
for name in names:
    data = open(os.path.join(out, name + ".out"), "rb").read().decode("utf-8", "replace")
    if re.search(r"[\x00-\x08\x0b-\x1a\x1c-\x1f\x7f\x80-\x9f]", data):
        print("FAIL: %s: control characters in the output" % name)
        ok = False
    rest = SGR.sub("", data)
    if "\x1b" in rest:
        i = rest.index("\x1b")
        print("FAIL: %s: an escape sequence that is not SGR: %r" % (name, rest[i:i + 12]))
        ok = False
    level = {a: 0 for a in set(ON.values())}
    bad = None
    codes = SGR.findall(data)
    sgr_count += len(codes)
    for n, params in enumerate(codes):
        for p in (params or "0").split(";"):
            if p == "0":
                if n != len(codes) - 1:
                    bad = bad or "a full reset before the end"
                elif any(level.values()) and name.startswith("sample-"):
                    bad = bad or "attributes still on at the end: %s" % [a for a, v in level.items() if v]
                level = {a: 0 for a in level}
            elif p in ON:
                level[ON[p]] += 1
            elif p in OFF:
                level[OFF[p]] -= 1
                if level[OFF[p]] < 0:
                    bad = bad or "SGR %s switches off what is not on" % p
                    level[OFF[p]] = 0
            else:
                bad = bad or "unexpected SGR parameter %s" % p
    if data and not data.rstrip("\n").endswith("\x1b[0m"):
        bad = bad or "the output does not end with a reset"
    if bad:
        print("FAIL: %s: %s" % (name, bad))
        ok = False

rich = open(os.path.join(out, "sample-rich.out"), encoding="utf-8").read()
for seq, what in (("\x1b[1m", "bold"), ("\x1b[3m", "italic"), ("\x1b[4m", "underline"),
                  ("\x1b[9m", "strike-through"), ("\x1b[7m", "highlight")):
    if seq not in rich:
        print("FAIL: the rich sample shows no %s" % what)
        ok = False
print("vt: %d outputs, %d SGR sequences, all balanced" % (len(names), sgr_count) if ok else "vt: faults found")
sys.exit(0 if ok else 1)
PY
