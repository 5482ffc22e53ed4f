"""Failures come out as exceptions with the command's status, message and
partial output; the interpreter, and the same Converter, go on converting."""

from __future__ import annotations

import tempfile
import unittest
from pathlib import Path

import trovix
from support import ROOT, SHARE, run_cli

SAMPLE = ROOT / "samples" / "sample.rtf"

# A personality with words and comments but no font size tags: a document
# that changes the font size cannot be written through it.
NO_SIZES = "word_begin\n\t(\nword_end\n\t)\ncomment_begin\n\t[!\ncomment_end\n\t!]\n"


class Failures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.dir = Path(cls.tmp.name)
        (cls.dir / "nosizes.conf").write_text(NO_SIZES)
        cls.path = f"{cls.dir}/:{SHARE}"

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_conversion_failures_carry_the_commands_status_and_message(self):
        # (what, command arguments, document, converter, status, message)
        nosizes = trovix.Converter(None, personalities=["nosizes"], search_path=self.path)
        html = trovix.Converter("html", search_path=SHARE)
        cases = [
            ("a size change without size tags, in a document", ["-t", "nosizes"],
             SAMPLE.read_bytes(), nosizes, 10,
             "output personality lacks sufficient font size change capability"),
            ("a size change without size tags, at once", ["-t", "nosizes"],
             b"{\\rtf1 a\n\\fs24 x}", nosizes, 10,
             "output personality lacks sufficient font size change capability"),
            ("an empty input", ["--html"], b"", html, 1, None),
        ]
        for what, args, data, converter, status, message in cases:
            with self.subTest(what):
                cli = run_cli(args, search_path=self.path, stdin=data)
                self.assertEqual(cli.status, status)
                with self.assertRaises(trovix.TrovixError) as caught:
                    converter.convert(data)
                e = caught.exception
                self.assertNotIsInstance(e, trovix.PersonalityError)
                self.assertEqual(e.status, status)
                if message is not None:
                    self.assertEqual(e.message, message)
                # str(e) is the command's last line; what came before it, the
                # warnings and the output written before the failure are the
                # command's too.
                lines = cli.lines()
                self.assertEqual(str(e), lines[-1])
                self.assertEqual(e.warnings, lines[:-1])
                if status == 10:
                    self.assertEqual(str(e), f"Error (line {e.line}): {message}")
                self.assertEqual(e.output, cli.stdout)
                # The Converter goes on, for the next document.
                self.assertEqual(html.convert(SAMPLE).data, run_cli(["--html"], SAMPLE).stdout)

    def test_personalities_that_do_not_load(self):
        cases = [
            ("a personality not on the path", ["--nosuch"], ("nosuch",), SHARE),
            ("one not found over one that is", ["--html", "--nosuch"], ("html", "nosuch"), SHARE),
            ("no usable directory", ["--html"], ("html",), "/nonexistent/a:/nonexistent/b"),
        ]
        for what, args, stack, path in cases:
            with self.subTest(what):
                cli = run_cli(args, SAMPLE, search_path=path)
                with self.assertRaises(trovix.PersonalityError) as caught:
                    trovix.Converter(None, personalities=stack, search_path=path)
                e = caught.exception
                # The command lists the directories it searched after the
                # library's message; the library's lines are the same.
                lines = [l for l in cli.lines() if not l.startswith("trovix: searched ")]
                self.assertEqual((e.status, str(e)), (cli.status, lines[-1]))
                self.assertEqual(e.warnings, lines[:-1])

    def test_the_picture_callback_raising_ends_the_conversion(self):
        converter = trovix.Converter("html", search_path=SHARE)

        def refuse(name: str, data: bytes):
            raise KeyError(name)

        with self.assertRaises(KeyError) as caught:
            converter.convert(SAMPLE, pictures=refuse)
        self.assertEqual(caught.exception.args, ("pict001.png",))
        self.assertEqual(converter.convert(SAMPLE).data, run_cli(["--html"], SAMPLE).stdout)

    def test_what_is_not_a_document(self):
        converter = trovix.Converter("text", search_path=SHARE)
        with self.assertRaises(FileNotFoundError):
            converter.convert(ROOT / "no-such-file.rtf")
        with open(SAMPLE) as text_file, self.assertRaises(TypeError):
            converter.convert(text_file)
        with self.assertRaises(TypeError):
            converter.convert(42)


if __name__ == "__main__":
    unittest.main()
