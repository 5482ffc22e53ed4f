"""The package as `cmake --install` leaves it: imported by a fresh
interpreter from the prefix's site directory, anywhere, with nothing in the
environment, it finds the installed library and personalities and converts
as the command does."""

from __future__ import annotations

import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from support import ROOT, SHARE, run_cli

BUILD = os.environ.get("TROVIX_BUILD_DIR")
SAMPLE = ROOT / "samples" / "sample.rtf"

PROGRAM = r"""
import json, sys, trovix, trovix._location as where
r = trovix.convert(sys.argv[1], "text")
json.dump({"file": trovix.__file__, "library": where.library, "share": where.share,
           "search_path": trovix.default_search_path(), "pictures": sorted(r.pictures)}, sys.stderr)
sys.stdout.buffer.write(r.data)
"""


@unittest.skipUnless(BUILD, "TROVIX_BUILD_DIR does not name the build tree")
class Installed(unittest.TestCase):
    def test_installed_package_converts_as_the_command(self):
        import json

        with tempfile.TemporaryDirectory() as tmp:
            prefix = Path(tmp, "prefix")
            p = subprocess.run(["cmake", "--install", BUILD, "--prefix", str(prefix)],
                               capture_output=True, text=True)
            self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
            site = list(prefix.glob("lib/python3*/site-packages"))
            self.assertEqual(len(site), 1, "no site-packages under the prefix")
            elsewhere = Path(tmp, "elsewhere")
            elsewhere.mkdir()
            env = {k: v for k, v in os.environ.items()
                   if not k.startswith("TROVIX_") and k != "PYTHONPATH"}
            env["PYTHONPATH"] = str(site[0])
            p = subprocess.run([sys.executable, "-c", PROGRAM, str(SAMPLE)], cwd=elsewhere,
                               env=env, capture_output=True)
            self.assertEqual(p.returncode, 0, p.stderr.decode())
            seen = json.loads(p.stderr)
            self.assertTrue(seen["file"].startswith(str(site[0])), seen["file"])
            self.assertTrue(Path(seen["library"]).is_file(), seen["library"])
            self.assertTrue(seen["library"].startswith(str(prefix) + "/"), seen["library"])
            self.assertEqual(seen["search_path"], f"{prefix}/share/trovix/")
            self.assertEqual(p.stdout, run_cli(["--text"], SAMPLE, search_path=SHARE).stdout)
            self.assertEqual(seen["pictures"], ["pict001.png"])
            self.assertEqual(list(elsewhere.iterdir()), [])  # pictures stayed in memory

    def test_staged_installation_names_the_final_places(self):
        # A distribution's package installs into a staging directory; the
        # package must name where the files will be, not where they are staged.
        with tempfile.TemporaryDirectory() as tmp:
            env = dict(os.environ, DESTDIR=f"{tmp}/stage")
            p = subprocess.run(["cmake", "--install", BUILD, "--prefix", "/opt/trovix"],
                               env=env, capture_output=True, text=True)
            self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
            located = list(Path(tmp, "stage/opt/trovix").glob(
                "lib/python3*/site-packages/trovix/_location.py"))
            self.assertEqual(len(located), 1)
            where = {}
            exec(located[0].read_text(), where)
            self.assertRegex(where["library"], r"^/opt/trovix/lib[^/]*/libtrovix\.so\.1$")
            self.assertEqual(where["share"], "/opt/trovix/share/trovix/")
            self.assertTrue(Path(tmp, "stage" + where["library"]).exists())


if __name__ == "__main__":
    unittest.main()
