#!/usr/bin/env python3
"""The golden-output set: what the program writes for every document we have.

Every input (the documents the tests convert, the fuzz seeds, the samples,
the test data files and, where it is present, the shared corpus) is converted
under every shipped personality and the tests' marker personality, with no
option and with each of --debug, --simple, --inline, --noremap, --nopict and
--dump.  Standard output, standard error, the exit status and the picture
files of each run are hashed together; expected.tsv keeps the hashes, one
line per input and personality.  The documents the tests convert are run
under the marker personality with every option and under the others with no
option under html only (their outputs under the others say little more, and
there are thousands of them).

  golden.py check BINARY            compare with expected.tsv (exit 1 on a difference)
  golden.py record BINARY           write expected.tsv afresh
  golden.py diff OLD NEW DIR        write both outputs of every case that differs
  golden.py capture BUILD_DIR       collect the tests' documents into tests.pack
                                    (runs ctest with TROVIX_CAPTURE_INPUTS)

Paths that depend on the checkout or the scratch directory are replaced by
@ROOT@, @CWD@ and @SCRATCH@ before hashing, so the set does not depend on where it runs;
so is the figure of "Total memory allocated N bytes.", which counts the bytes of those paths,
and that of "N words were hashed.", which counts the texts the reader stores (a run of text
or each word of it, as it reads them).
"""
import concurrent.futures
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
EXPECTED = os.path.join(HERE, "expected.tsv")
PACK = os.path.join(HERE, "tests.pack")
CORPUS = os.environ.get("TROVIX_CORPUS", os.path.join(ROOT, "..", "shared", "corpus"))

PERSONALITIES = ["html", "text", "latex", "vt", "rtf", "md", "marker"]
OPTIONS = ["", "--debug", "--simple", "--inline", "--noremap", "--nopict", "--dump"]
# The tests' own documents are many and small: all options under the marker
# personality, the plain run under html; the other personalities see them
# through the documents above.
TEST_OPTIONS = {"marker": OPTIONS, "html": [""]}
MAX_TEST_INPUT = 65536  # the tests' generated stress documents are left out
TIMEOUT = 120


def read_pack(path):
    """The pack is a sequence of (name length, data length, name, data)."""
    items = []
    if not os.path.exists(path):
        return items
    with open(path, "rb") as f:
        data = f.read()
    i = 0
    while i < len(data):
        nl, dl = struct.unpack_from("<II", data, i)
        i += 8
        name = data[i:i + nl].decode()
        i += nl
        items.append((name, data[i:i + dl]))
        i += dl
    return items


def write_pack(path, items):
    with open(path, "wb") as f:
        for name, data in sorted(items):
            nb = name.encode()
            f.write(struct.pack("<II", len(nb), len(data)))
            f.write(nb)
            f.write(data)


def inputs(scratch):
    """(id, path, is_test_input) for every input; pack members are written out."""
    found = []

    def add_files(prefix, folder, suffixes):
        if not os.path.isdir(folder):
            return
        for dirpath, _, files in os.walk(folder):
            for name in sorted(files):
                if name.endswith(suffixes):
                    path = os.path.join(dirpath, name)
                    rel = os.path.relpath(path, folder)
                    found.append((prefix + rel, path, False))

    add_files("seeds/", os.path.join(ROOT, "fuzz", "seeds"), (".rtf",))
    add_files("samples/", os.path.join(ROOT, "samples"), (".rtf",))
    add_files("data/", os.path.join(ROOT, "tests", "data"), (".rtf",))
    add_files("corpus/", CORPUS, (".rtf",))
    packdir = os.path.join(scratch, "pack")
    os.makedirs(packdir, exist_ok=True)
    for name, data in read_pack(PACK):
        path = os.path.join(packdir, name)
        with open(path, "wb") as f:
            f.write(data)
        found.append(("tests/" + name, path, True))
    found.sort()
    return found


def command(binary, personality, option, path):
    if personality == "marker":
        search = os.path.join(ROOT, "tests", "data") + "/:" + os.path.join(ROOT, "share") + "/"
    else:
        search = os.path.join(ROOT, "share") + "/"
    args = [binary, "-P", search, "--" + personality]
    if option:
        args.append(option)
    args.append(path)
    return args


def run_case(binary, personality, option, path, scratch, keep=None):
    """Runs one case; returns its hash (and its parts when keep is given)."""
    cwd = tempfile.mkdtemp(dir=scratch)
    env = {k: v for k, v in os.environ.items() if not k.startswith("TROVIX_")}
    env["LC_ALL"] = "C"
    try:
        p = subprocess.run(command(binary, personality, option, path), cwd=cwd, env=env,
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT)
        out, err, status = p.stdout, p.stderr, p.returncode
    except subprocess.TimeoutExpired as e:
        out, err, status = e.stdout or b"", e.stderr or b"", "timeout"
    real_cwd = os.path.realpath(cwd).encode()
    pictures = []
    for name in sorted(os.listdir(cwd)):
        with open(os.path.join(cwd, name), "rb") as f:
            pictures.append((name, f.read()))
    shutil.rmtree(cwd, ignore_errors=True)

    def norm(b):
        b = b.replace(real_cwd, b"@CWD@").replace(cwd.encode(), b"@CWD@")
        b = b.replace(scratch.encode(), b"@SCRATCH@").replace(ROOT.encode(), b"@ROOT@")
        b = re.sub(rb"Total memory allocated [0-9]+ bytes", b"Total memory allocated N bytes", b)
        return re.sub(rb"\n[0-9]+ words were hashed\.\n", b"\nN words were hashed.\n", b)

    out, err = norm(out), norm(err)
    h = hashlib.sha256()
    for part in (out, err, str(status).encode()):
        h.update(len(part).to_bytes(8, "little") + part)
    for name, data in pictures:
        h.update(name.encode() + b"\0" + hashlib.sha256(data).digest())
    digest = h.hexdigest()[:16]
    if keep is not None:
        keep.update(out=out, err=err, status=status, pictures=pictures)
    return digest


def cases(found):
    for ident, path, is_test in found:
        for personality in PERSONALITIES:
            opts = TEST_OPTIONS.get(personality, []) if is_test else OPTIONS
            if opts:
                yield ident, path, personality, opts


def compute(binary, found, scratch, jobs):
    """{(id, personality): [hash per option]}"""
    work = []
    for ident, path, personality, opts in cases(found):
        for option in opts:
            work.append((ident, path, personality, option))
    results = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        futs = {pool.submit(run_case, binary, p, o, path, scratch): (i, p, o)
                for i, path, p, o in work}
        for fut in concurrent.futures.as_completed(futs):
            results[futs[fut]] = fut.result()
    table = {}
    for ident, path, personality, opts in cases(found):
        table[(ident, personality)] = [(o or "-") + "=" + results[(ident, personality, o)]
                                       for o in opts]
    return table


def load_expected():
    table = {}
    with open(EXPECTED) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            ident, personality, rest = line.rstrip("\n").split("\t", 2)
            table[(ident, personality)] = rest.split(" ")
    return table


def save_expected(table):
    with open(EXPECTED, "w") as f:
        f.write("# input\tpersonality\toption=hash ... (written by golden.py record)\n")
        for (ident, personality), hashes in sorted(table.items()):
            f.write(f"{ident}\t{personality}\t{' '.join(hashes)}\n")


def main(argv):
    if len(argv) < 2 or argv[0] not in ("check", "record", "diff", "capture"):
        print(__doc__, file=sys.stderr)
        return 2
    jobs = int(os.environ.get("TROVIX_GOLDEN_JOBS", os.cpu_count() or 2))
    mode = argv[0]
    if mode == "capture":
        return capture(argv[1])
    binary = os.path.abspath(argv[1])
    scratch = tempfile.mkdtemp(prefix="trovix-golden-")
    try:
        found = inputs(scratch)
        if mode == "record":
            save_expected(compute(binary, found, scratch, jobs))
            print(f"golden: recorded {len(found)} inputs")
            return 0
        if mode == "diff":
            return diff(binary, os.path.abspath(argv[2]), argv[3], found, scratch, jobs)
        return check(binary, found, scratch, jobs)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def check(binary, found, scratch, jobs):
    expected = load_expected()
    have_corpus = os.path.isdir(CORPUS)
    got = compute(binary, found, scratch, jobs)
    bad = []
    for key, hashes in sorted(got.items()):
        if key not in expected:
            bad.append(f"new input not in the set: {key[0]} {key[1]}")
        elif expected[key] != hashes:
            diffs = [h.split("=")[0] for h, e in zip(hashes, expected[key]) if h != e]
            bad.append(f"differs: {key[0]} {key[1]} ({' '.join(diffs)})")
    for key in sorted(expected):
        if key not in got and (have_corpus or not key[0].startswith("corpus/")):
            bad.append(f"missing input: {key[0]} {key[1]}")
    n = sum(len(v) for v in got.values())
    if bad:
        for line in (bad if os.environ.get("TROVIX_GOLDEN_ALL") else bad[:60]):
            print("golden: " + line)
        print(f"golden: {len(bad)} of {len(got)} input/personality pairs differ ({n} runs)")
        print("golden: `golden.py diff OLD_BINARY NEW_BINARY DIR` shows what changed")
        return 1
    skipped = "" if have_corpus else " (no corpus: its entries skipped)"
    print(f"golden: {n} runs of {len(found)} inputs identical{skipped}")
    return 0


def diff(old, new, outdir, found, scratch, jobs):
    a = compute(old, found, scratch, jobs)
    b = compute(new, found, scratch, jobs)
    os.makedirs(outdir, exist_ok=True)
    paths = {ident: path for ident, path, _ in found}
    n = 0
    for key in sorted(a):
        for ha, hb in zip(a[key], b.get(key, [])):
            if ha == hb:
                continue
            option = ha.split("=")[0]
            option = "" if option == "-" else option
            base = os.path.join(outdir, f"{n:04d}")
            for tag, binary in (("old", old), ("new", new)):
                keep = {}
                run_case(binary, key[1], option, paths[key[0]], scratch, keep)
                with open(f"{base}.{tag}.out", "wb") as f:
                    f.write(keep["out"])
                with open(f"{base}.{tag}.err", "wb") as f:
                    f.write(keep["err"] + f"\n[status {keep['status']}; pictures "
                            f"{[p[0] for p in keep['pictures']]}]\n".encode())
            with open(f"{base}.case", "w") as f:
                f.write(f"{key[0]} {key[1]} {option or '-'}\n")
            n += 1
    print(f"golden: {n} differing cases written to {outdir}")
    return 0


def capture(build_dir):
    tmp = tempfile.mkdtemp(prefix="trovix-capture-")
    try:
        env = dict(os.environ, TROVIX_CAPTURE_INPUTS=tmp)
        subprocess.run(["ctest", "--test-dir", build_dir, "-j", str(os.cpu_count() or 2),
                        "-E", "^golden"], env=env, stdout=subprocess.DEVNULL)
        items = []
        for name in os.listdir(tmp):
            with open(os.path.join(tmp, name), "rb") as f:
                data = f.read()
            if len(data) <= MAX_TEST_INPUT:
                items.append((name, data))
        write_pack(PACK, items)
        print(f"golden: {len(items)} test documents in {PACK}")
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
