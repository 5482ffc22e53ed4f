"""What the Python tests share: the places of the build, the documents, and
the trovix command run the way the tests compare the package with.

CTest sets PYTHONPATH to the build's python/ (the package as built) and
TROVIX_BINARY to the command; TROVIX_CORPUS names the shared corpus (default:
../shared/corpus beside the checkout), which the tests that need it skip
without.
"""

from __future__ import annotations

import os
import re
import subprocess
import tempfile
import unittest
from dataclasses import dataclass, field
from pathlib import Path
from typing import Dict, List, Sequence

# The package under test must load the library of this build and nothing the
# caller's environment points at.
os.environ.pop("TROVIX_LIBRARY", None)
os.environ.pop("TROVIX_SEARCH_PATH", None)

ROOT = Path(__file__).resolve().parents[2]
SHARE = str(ROOT / "share") + "/"
TEST_DATA = ROOT / "tests" / "data"
CORPUS = Path(os.environ.get("TROVIX_CORPUS", ROOT.parent / "shared" / "corpus"))
BINARY = os.environ.get("TROVIX_BINARY", str(ROOT / "build" / "src" / "trovix"))
SHIPPED = ["html", "text", "latex", "vt", "rtf", "md"]


def corpus_documents() -> List[Path]:
    if not CORPUS.is_dir():
        return []
    return sorted(p for p in CORPUS.rglob("*.rtf") if p.is_file())


def own_documents() -> List[Path]:
    """The checkout's documents: the sample, the tests' data, the fuzzing seeds."""
    found = []
    for folder in ("samples", "tests/data", "fuzz/seeds"):
        found += sorted((ROOT / folder).rglob("*.rtf"))
    return found


def documents() -> List[Path]:
    return own_documents() + corpus_documents()


def need_corpus(test):
    return unittest.skipUnless(CORPUS.is_dir(), f"no corpus at {CORPUS}")(test)


@dataclass
class Run:
    """One run of the command: its status, output, diagnostics and the
    picture files it left in its directory."""

    status: int
    stdout: bytes
    stderr: bytes
    pictures: Dict[str, bytes] = field(default_factory=dict)

    def lines(self) -> List[str]:
        return self.stderr.decode("utf-8", "backslashreplace").splitlines()


def run_cli(args: Sequence[str], path: Path | None = None, *, search_path: str = SHARE,
            stdin: bytes | None = None) -> Run:
    """Runs `trovix -P search_path ARGS [path]` in a directory of its own."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("TROVIX_")}
    with tempfile.TemporaryDirectory(prefix="trovix-py-") as cwd:
        cmd = [BINARY, "-P", search_path, *args] + ([str(path)] if path else [])
        p = subprocess.run(cmd, cwd=cwd, env=env, input=stdin, capture_output=True,
                           stdin=None if stdin is not None else subprocess.DEVNULL, timeout=120)
        pictures = {f.name: f.read_bytes() for f in Path(cwd).iterdir()}
    return Run(p.returncode, p.stdout, p.stderr, pictures)


def flag_args(flags: Dict[str, bool]) -> List[str]:
    return ["--" + k for k, on in flags.items() if on]


# What the command writes on its standard error itself, with --debug,
# --verbose and --dump, around the library's diagnostics.
COMMAND_OWN = re.compile(r"This is Trovix version |show_dirs: |directory = |Debug mode\.$|"
                         r"Dump mode\.$|Processing .*\.\.\.$|Done\.$|\d+ words were hashed\.$|"
                         r"Total memory allocated \d+ bytes\.$")


def library_lines(run: Run) -> List[str]:
    """The diagnostics of a run of the command that came from the library."""
    return [line for line in run.lines() if not COMMAND_OWN.match(line)]
