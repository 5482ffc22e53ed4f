#!/usr/bin/env python3
"""Writes fuzz/grammar/control_words.inc: the names of the control-word table
of libtrovix/convert/dispatch.cpp, which the grammar fuzz target builds its
documents from.  The table lives in an anonymous namespace of the library,
so the fuzz target keeps a copy; `--check` fails when the copy is stale
(CI runs it).

    fuzz/gen_control_words.py           # write the list again
    fuzz/gen_control_words.py --check   # exit 1 when it differs
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
TABLE_SOURCE = ROOT / "libtrovix" / "convert" / "dispatch.cpp"
OUTPUT = ROOT / "fuzz" / "grammar" / "control_words.inc"


def table_names(source):
    """The first string of every row of `constexpr ControlWord table[]` (a row may be
    wrapped in a call of its own, `in_layer(handler("name", ...), ...)`)."""
    match = re.search(r"constexpr ControlWord table\[\] = \{(.*?)\n\};", source, re.S)
    if match is None:
        sys.exit(f"{TABLE_SOURCE}: the control-word table was not found")
    names = re.findall(r'^\s*(?:\w+\()+"((?:[^"\\]|\\.)*)"', match.group(1), re.M)
    if not names:
        sys.exit(f"{TABLE_SOURCE}: the control-word table has no rows")
    return names


def render(names):
    lines = [
        "// Made by fuzz/gen_control_words.py from libtrovix/convert/dispatch.cpp:",
        "// run the script again when the control-word table changes.",
    ]
    lines += [f'"{name}",' for name in names]
    return "\n".join(lines) + "\n"


def main():
    text = render(table_names(TABLE_SOURCE.read_text()))
    if sys.argv[1:] == ["--check"]:
        if not OUTPUT.exists() or OUTPUT.read_text() != text:
            sys.exit(f"{OUTPUT.relative_to(ROOT)} differs from the control-word table of "
                     f"{TABLE_SOURCE.relative_to(ROOT)}: run fuzz/gen_control_words.py")
        return
    if sys.argv[1:]:
        sys.exit(__doc__)
    OUTPUT.write_text(text)


if __name__ == "__main__":
    main()
