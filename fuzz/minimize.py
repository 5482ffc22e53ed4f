#!/usr/bin/env python3
"""Makes an RTF document that fails a check of fuzz_grammar smaller while
it still fails it.

    fuzz/minimize.py FUZZ_GRAMMAR IN.rtf OUT.rtf KIND [MESSAGE] [--flags=noremap,...]

The document keeps failing when fuzz_grammar, replaying it as itself with
only check KIND made (and the options given, or every combination of them),
reports a finding of KIND whose message contains MESSAGE.  Whole groups go
first, then groups are unwrapped, then runs of tokens (control words,
escapes, braces, characters) are taken out, as long as any of it helps.
"""
import os
import re
import subprocess
import sys
import tempfile

TOKEN = re.compile(rb"\\'[0-9a-fA-F]{2}|\\[a-zA-Z]+-?[0-9]*[ ]?|\\.|[{}]|[^\\{}]", re.S)


def fails(fuzzer, doc, kind, message, flags):
    env = dict(os.environ, TROVIX_GRAMMAR_ONLY=kind, TROVIX_GRAMMAR_KEEP_GOING="1")
    if flags:
        env["TROVIX_GRAMMAR_FLAGS"] = flags
    with tempfile.NamedTemporaryFile(suffix=".rtf") as f:
        f.write(doc)
        f.flush()
        r = subprocess.run([fuzzer, "-runs=1", f.name], env=env, capture_output=True)
    for line in r.stderr.decode("utf-8", "replace").splitlines():
        if line.startswith(f"fuzz_grammar: {kind}: ") and message in line:
            return True
    return False


def groups(tokens):
    """(start, end) of every balanced group, outermost first."""
    found, stack = [], []
    for i, t in enumerate(tokens):
        if t == b"{":
            stack.append(i)
        elif t == b"}" and stack:
            found.append((stack.pop(), i))
    return sorted(found, key=lambda g: g[0] - g[1])


def minimize(doc, still_fails):
    tokens = TOKEN.findall(doc)
    changed = True
    while changed:
        changed = False
        # Whole groups, then unwrapped groups (the first group is the document).
        for unwrap in (False, True):
            for start, end in groups(tokens):
                if start == 0 or end >= len(tokens):
                    continue
                trial = tokens[:start] + (tokens[start + 1:end] if unwrap else []) + tokens[end + 1:]
                if still_fails(b"".join(trial)):
                    tokens, changed = trial, True
                    break
        # Runs of tokens, halving the run length down to one; "{\rtf1" stays,
        # so that the fuzzer takes the document as it is.
        n = max(1, len(tokens) // 2)
        while n >= 1:
            i = 2
            while i < len(tokens):
                trial = tokens[:i] + tokens[i + n:]
                if still_fails(b"".join(trial)):
                    tokens, changed = trial, True
                else:
                    i += n
            n //= 2
    # Groups the reader would close at the end are closed, when that keeps
    # the fault.
    depth = sum(1 if t == b"{" else -1 if t == b"}" else 0 for t in tokens)
    if depth > 0 and still_fails(b"".join(tokens) + b"}" * depth):
        tokens.append(b"}" * depth)
    return b"".join(tokens)


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--flags=")]
    flags = next((a.split("=", 1)[1] for a in sys.argv[1:] if a.startswith("--flags=")), "")
    if len(args) not in (4, 5):
        sys.exit(__doc__)
    fuzzer, source, target, kind = args[:4]
    message = args[4] if len(args) == 5 else ""
    doc = open(source, "rb").read()
    test = lambda d: fails(fuzzer, d, kind, message, flags)
    if not test(doc):
        sys.exit(f"{source} does not fail {kind} {message!r}")
    small = minimize(doc, test)
    open(target, "wb").write(small)
    print(f"{len(doc)} -> {len(small)} bytes: {small!r}")


if __name__ == "__main__":
    main()
