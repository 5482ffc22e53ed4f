"""python3 -m trovix: one file as the trovix command converts it, several
into a folder, one directory per document."""

from __future__ import annotations

import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from support import ROOT, SHARE, TEST_DATA, Run, library_lines, run_cli

SAMPLE = ROOT / "samples" / "sample.rtf"
HOSTILE = TEST_DATA / "hostile"


def run_module(args, cwd: str) -> Run:
    env = {k: v for k, v in os.environ.items() if not k.startswith("TROVIX_")}
    p = subprocess.run([sys.executable, "-m", "trovix", *map(str, args)], cwd=cwd,
                       env=env, capture_output=True, stdin=subprocess.DEVNULL, timeout=120)
    pictures = {f.name: f.read_bytes() for f in Path(cwd).iterdir() if f.is_file()}
    return Run(p.returncode, p.stdout, p.stderr, pictures)


class Command(unittest.TestCase):
    def test_one_file_as_the_command(self):
        marker = f"{TEST_DATA}/:{SHARE}"
        # (module arguments, the command's arguments, search path)
        cases = [
            ([], [], SHARE),
            (["-t", "text", "--nopict"], ["--text", "--nopict"], SHARE),
            (["-t", "latex", "--inline"], ["--latex", "--inline"], SHARE),
            (["-t", "html", "-t", "marker", "--debug"], ["--html", "-t", "marker", "--debug"],
             marker),
            (["-t", "nosuch"], ["--nosuch"], SHARE),
        ]
        for document in (SAMPLE, HOSTILE / "latex.rtf", ROOT / "no-such-file.rtf"):
            for module_args, cli_args, search_path in cases:
                with self.subTest(args=" ".join(module_args), document=document.name), \
                        tempfile.TemporaryDirectory() as cwd:
                    got = run_module(["-P", search_path, *module_args, document], cwd)
                    want = run_cli(cli_args, document, search_path=search_path)
                    self.assertEqual(got.status, want.status)
                    self.assertEqual(got.stdout, want.stdout)
                    self.assertEqual(got.pictures, want.pictures)
                    self.assertEqual(got.lines(), library_lines(want))

    def test_several_files_into_a_folder(self):
        nosizes = "word_begin\n\t(\nword_end\n\t)\n"
        with tempfile.TemporaryDirectory() as tmp:
            tmp = Path(tmp)
            (tmp / "conf").mkdir()
            (tmp / "conf" / "nosizes.conf").write_text(nosizes)
            docs = [SAMPLE, HOSTILE / "links.rtf", TEST_DATA / "personalities" / "rich.rtf"]
            got = run_module(["-P", SHARE, "-o", tmp / "out", "-t", "html", *docs], str(tmp))
            self.assertEqual(got.status, 0, got.stderr)
            for d in docs:
                with self.subTest(document=str(d)):
                    want = run_cli(["--html"], d)
                    folder = tmp / "out" / d.stem
                    files = {f.name: f.read_bytes() for f in folder.iterdir()}
                    self.assertEqual(files.pop(d.stem + ".html"), want.stdout)
                    self.assertEqual(files, want.pictures)
            # A document that fails leaves no folder and sets the status; the
            # others are converted.
            failing = run_module(["-P", f"{tmp}/conf", "-t", "nosizes", "-o", tmp / "fail",
                                  SAMPLE, HOSTILE / "links.rtf"], str(tmp))
            self.assertEqual(failing.status, 10)
            self.assertEqual(sorted(p.name for p in (tmp / "fail").iterdir()), ["links"])
            self.assertIn(f"{SAMPLE}: Error (line ", failing.stderr.decode())
            # Two documents of one name would share a folder.
            clash = run_module(["-P", SHARE, "-o", tmp / "clash", SAMPLE, tmp / "x" / "sample.rtf"], str(tmp))
            self.assertEqual(clash.status, 1)
            self.assertIn("overwrite each other", clash.stderr.decode())


if __name__ == "__main__":
    unittest.main()
