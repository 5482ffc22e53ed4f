"""Pictures through a directory and through a callback: the files, names and
bytes the command leaves in its current directory, and the same output."""

from __future__ import annotations

import functools
import tempfile
import unittest
from pathlib import Path
from typing import List, Tuple

import trovix
from support import SHARE, documents, run_cli


@functools.lru_cache(maxsize=None)
def with_pictures() -> List[Tuple[Path, object]]:
    """The documents the command saves pictures of, with its run."""
    found = []
    for p in documents():
        cli = run_cli(["--html"], p)
        if cli.pictures:
            found.append((p, cli))
    return found


class Pictures(unittest.TestCase):
    def setUp(self):
        self.converter = trovix.Converter("html", search_path=SHARE)
        self.docs = with_pictures()
        self.assertGreaterEqual(len(self.docs), 1)

    def test_into_a_directory(self):
        for path, cli in self.docs:
            with self.subTest(document=str(path)), tempfile.TemporaryDirectory() as tmp:
                where = Path(tmp, "made", "here")  # made when missing
                r = self.converter.convert(path, pictures=where)
                self.assertEqual(r.data, cli.stdout)
                self.assertEqual(r.pictures, {})
                files = {f.name: f.read_bytes() for f in where.iterdir()}
                self.assertEqual(sorted(files), sorted(cli.pictures))
                self.assertTrue(files == cli.pictures, "a picture file differs")

    def test_through_a_callback(self):
        for path, cli in self.docs:
            with self.subTest(document=str(path)):
                got = []
                r = self.converter.convert(path, pictures=lambda n, b: got.append((n, b)))
                self.assertEqual(r.data, cli.stdout)
                self.assertEqual([n for n, _ in got], sorted(cli.pictures))  # in order
                self.assertTrue(dict(got) == cli.pictures, "a picture's bytes differ")

    def test_a_callback_that_refuses_leaves_the_links_out(self):
        for path, cli in self.docs:
            with self.subTest(document=str(path)):
                r = self.converter.convert(path, pictures=lambda n, b: False)
                for name in cli.pictures:
                    self.assertIn(name.encode(), cli.stdout)
                    self.assertNotIn(name.encode(), r.data)

    def test_nopict_gives_none(self):
        nopict = trovix.Converter("html", search_path=SHARE, nopict=True)
        for path, _ in self.docs:
            with self.subTest(document=str(path)):
                got = []
                r = nopict.convert(path, pictures=lambda n, b: got.append(n))
                self.assertEqual((got, r.pictures), ([], {}))
                self.assertEqual(r.data, run_cli(["--html", "--nopict"], path).stdout)


if __name__ == "__main__":
    unittest.main()
