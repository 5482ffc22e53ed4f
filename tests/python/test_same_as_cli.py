"""The package converts exactly as the command does: for every document we
have (the checkout's and the corpus') under every shipped personality, and
under html with each option, trovix.Converter gives the command's output
byte for byte, its pictures, its diagnostics line for line and its status."""

from __future__ import annotations

import concurrent.futures
import unittest
from pathlib import Path
from typing import Dict, List, Sequence, Tuple

import trovix
from support import (SHARE, SHIPPED, TEST_DATA, Run, documents, flag_args, library_lines,
                     own_documents, run_cli)

OPTIONS = ["debug", "simple", "inline", "noremap", "nopict", "dump"]


def run_package(converter: trovix.Converter, path: Path) -> Run:
    """The package's conversion in the shape of a run of the command."""
    try:
        r = converter.convert(path)
    except trovix.TrovixError as e:
        return Run(e.status, e.output, _lines(e.warnings + [str(e)]))
    return Run(0, r.data, _lines(r.warnings), r.pictures)


def _lines(messages: List[str]) -> bytes:
    return "".join(m + "\n" for m in messages).encode()


class SameAsCommand(unittest.TestCase):
    def compare(self, cases: Sequence[Tuple[str, List[str], trovix.Converter, str]]):
        """cases: (name, command arguments, converter, search path) for every document."""
        docs = documents()
        jobs = [(name, args, conv, path, sp) for name, args, conv, sp in cases for path in docs]

        def one(job):
            name, args, conv, path, sp = job
            return job, run_cli(args, path, search_path=sp), run_package(conv, path)

        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            results = list(pool.map(one, jobs))
        for (name, _, _, path, _), cli, py in results:
            with self.subTest(case=name, document=str(path)):
                self.assertEqual(py.status, cli.status)
                self.assertEqual(py.lines(), library_lines(cli))
                self.assertTrue(py.stdout == cli.stdout, "the output differs")
                self.assertEqual(sorted(py.pictures), sorted(cli.pictures))
                self.assertTrue(py.pictures == cli.pictures, "a picture's bytes differ")
        return results

    def test_every_shipped_personality(self):
        cases = [(p, ["--" + p], trovix.Converter(p, search_path=SHARE), SHARE) for p in SHIPPED]
        results = self.compare(cases)
        # The documents exercise the comparison: warnings and pictures.
        runs = [cli for _, cli, _ in results]
        self.assertTrue(any(r.stderr and r.status == 0 for r in runs))
        self.assertTrue(any(r.pictures for r in runs))

    def test_each_option_under_html(self):
        cases = [(o, ["--html", "--" + o], trovix.Converter("html", search_path=SHARE, **{o: True}),
                  SHARE) for o in OPTIONS]
        cases.append(("all but dump", ["--html"] + flag_args({o: True for o in OPTIONS[:-1]}),
                      trovix.Converter("html", search_path=SHARE,
                                       **{o: True for o in OPTIONS[:-1]}), SHARE))
        self.compare(cases)

    def test_layered_personalities(self):
        # A stack is loaded in order, each file over the ones before it.
        sp = f"{TEST_DATA}/:{SHARE}"
        cases = [("html then marker", ["--html", "-t", "marker"],
                  trovix.Converter("html", personalities=["marker"], search_path=sp), sp),
                 ("marker alone", ["-t", "marker"],
                  trovix.Converter(None, personalities=["marker"], search_path=sp), sp)]
        self.compare(cases)

    def test_convert_function_and_input_kinds(self):
        # trovix.convert, and a document given as bytes, a str path, a Path
        # or a binary file, all convert as the command does.
        sample = own_documents()[0]
        self.assertEqual(sample.name, "sample.rtf")
        for p in SHIPPED:
            cli = run_cli(["--" + p], sample)
            with self.subTest(personality=p):
                for source in (sample.read_bytes(), str(sample), sample):
                    r = trovix.convert(source, p, search_path=SHARE)
                    self.assertEqual((r.data, r.pictures), (cli.stdout, cli.pictures))
                with open(sample, "rb") as f:
                    self.assertEqual(trovix.convert(f, p, search_path=SHARE).data, cli.stdout)
                self.assertEqual(r.text, cli.stdout.decode("utf-8"))


if __name__ == "__main__":
    unittest.main()
