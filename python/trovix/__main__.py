"""python3 -m trovix: converts documents with one Converter.

    python3 -m trovix letter.rtf > letter.html       # as `trovix letter.rtf`
    python3 -m trovix -t text -o out/ a.rtf b.rtf    # out/a/a.txt, out/b/b.txt, pictures beside

One file without -o is written to standard output with its pictures in the
current directory, as the trovix command does; with -o DIR every FILE goes to
DIR/NAME/NAME.EXT with its pictures, -j N of them at a time in threads that
share the loaded personality.  The exit status is the worst of the documents' (10 for
a fatal error, 1 for other failures).
"""

from __future__ import annotations

import argparse
import concurrent.futures
import os
import sys
from pathlib import Path
from typing import List, Optional

from . import Converter, TrovixError, default_search_path, version
from ._folder import check_layout, extension, output_directory, write_document

FLAGS = ("nopict", "simple", "inline", "noremap", "debug", "dump", "verbose")


def parse(argv: Optional[List[str]]) -> argparse.Namespace:
    ap = argparse.ArgumentParser(prog="python3 -m trovix",
                                 description="Converts RTF documents through the trovix library.")
    ap.add_argument("files", nargs="+", metavar="FILE", help="RTF documents")
    ap.add_argument("-t", "--to", action="append", metavar="NAME", default=[],
                    help="personality, repeated to layer more on top (default: html)")
    ap.add_argument("-P", dest="search_path", metavar="PATH",
                    help="search path of personality files, directories separated by ':'")
    ap.add_argument("-o", dest="output", metavar="DIR", type=Path,
                    help="write FILE's output to DIR/NAME/NAME.EXT, its pictures beside it")
    ap.add_argument("-j", dest="jobs", type=int, default=1,
                    help="with -o, documents converted at once in threads (worth it for large "
                         "documents; small ones spend their time in Python)")
    for flag in FLAGS:
        ap.add_argument("--" + flag, action="store_true", help=f"as trovix --{flag}")
    ap.add_argument("--version", action="version", version=f"trovix {version()} (Python)")
    args = ap.parse_args(argv)
    if args.output is None and len(args.files) > 1:
        ap.error("several files need -o DIR")
    return args


def list_personalities(search_path) -> None:
    """The directories searched and the personalities in them, as the
    command lists them when a personality is not found."""
    path = search_path if search_path is not None else os.environ.get(
        "TROVIX_SEARCH_PATH", default_search_path())
    for d in [d for d in path.split(":") if d and os.access(d, os.R_OK | os.X_OK)]:
        names = sorted(f[:-5] for f in os.listdir(d) if f.endswith(".conf") and len(f) > 5)
        print(f"trovix: searched {d}: " + (" ".join(names) if names else "no personality files"),
              file=sys.stderr)


def report(prefix: str, lines: List[str]) -> None:
    for line in lines:
        print(prefix + line, file=sys.stderr)


def to_stdout(converter: Converter, path: str) -> int:
    try:
        result = converter.convert(path, pictures=os.curdir)
    except OSError as e:
        print(f"Error (line 0): Cannot open input file: {path}: {e.strerror}", file=sys.stderr)
        return 10
    except TrovixError as e:
        report("", e.warnings)
        sys.stdout.buffer.write(e.output)
        print(e, file=sys.stderr)
        return e.status
    report("", result.warnings)
    sys.stdout.buffer.write(result.data)
    return 0


def to_folder(converter: Converter, files: List[str], out: Path, jobs: int) -> int:
    names = [Path(Path(f).name) for f in files]
    check_layout(names)

    def one(path: str) -> int:
        directory = out / output_directory(Path(Path(path).name))
        try:
            _, result = write_document(converter, Path(path), directory)
        except OSError as e:
            print(f"{path}: {e}", file=sys.stderr)
            return 10
        except TrovixError as e:
            report(f"{path}: ", e.warnings + [str(e)])
            return e.status
        report(f"{path}: ", result.warnings)
        return 0

    with concurrent.futures.ThreadPoolExecutor(max(1, jobs)) as pool:
        return max(pool.map(one, files), default=0)


def main(argv: Optional[List[str]] = None) -> int:
    args = parse(argv)
    stack = args.to or ["html"]
    try:
        converter = Converter(None, personalities=stack, search_path=args.search_path,
                              **{f: getattr(args, f) for f in FLAGS})
    except TrovixError as e:
        report("", e.warnings + [str(e)])
        if str(e).startswith("failed to find "):
            list_personalities(args.search_path)
        return e.status
    report("", converter.warnings)
    if args.output is None:
        return to_stdout(converter, args.files[0])
    try:
        return to_folder(converter, args.files, args.output, args.jobs)
    except ValueError as e:
        print(e, file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
