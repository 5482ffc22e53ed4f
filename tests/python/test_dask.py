"""trovix.dask.convert_folder on a LocalCluster of four worker processes: 200
documents (copies of the corpus' files, in subfolders, some names with
spaces), one worker killed in the middle of the run.  Nothing is lost:
every document has one outcome, every output directory is complete and
holds what the command writes, and nothing half-written is left behind."""

from __future__ import annotations

import concurrent.futures
import importlib.util
import logging
import os
import shutil
import signal
import tempfile
import threading
import time
import unittest
from pathlib import Path
from typing import Dict

from support import CORPUS, SHARE, corpus_documents, run_cli

HAVE_DASK = importlib.util.find_spec("distributed") is not None
DOCUMENTS = 200


def finished(folder: Path) -> int:
    """Output files in place so far (a walk that outputs move under)."""
    return sum(name.endswith(".html") for root, _, files in os.walk(folder)
               if ".trovix-partial-" not in root for name in files)


def tree(folder: Path) -> Dict[str, bytes]:
    return {str(p.relative_to(folder)): p.read_bytes() for p in folder.rglob("*") if p.is_file()}


@unittest.skipUnless(HAVE_DASK, "Dask distributed is not installed (Debian: python3-distributed)")
@unittest.skipUnless(CORPUS.is_dir(), f"no corpus at {CORPUS}")
class ConvertFolder(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        import distributed

        cls.tmp = tempfile.TemporaryDirectory(prefix="trovix-dask-")
        cls.src = Path(cls.tmp.name, "in")
        corpus = corpus_documents()
        cls.sources = []
        for i in range(DOCUMENTS):
            original = corpus[i % len(corpus)]
            rel = Path(f"box {i % 3}", f"{i:03d} {original.stem}.rtf" if i % 2 else
                       f"{original.stem}-{i:03d}.rtf")
            (cls.src / rel).parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(original, cls.src / rel)
            cls.sources.append(rel)

        # What the command makes of each: NAME/NAME.html and the pictures.
        def expect(rel: Path):
            return rel, run_cli(["--html"], cls.src / rel)

        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            cls.expected = dict(pool.map(expect, cls.sources))
        cls.cluster = distributed.LocalCluster(n_workers=4, threads_per_worker=1, processes=True,
                                               dashboard_address=None,
                                               silence_logs=logging.CRITICAL)
        cls.client = distributed.Client(cls.cluster)

    @classmethod
    def tearDownClass(cls):
        cls.client.close()
        cls.cluster.close()
        cls.tmp.cleanup()

    def check(self, summary, dst: Path):
        from trovix.dask import TASK_FAILED

        outcomes = {o.source: o for o in summary.outcomes}
        self.assertEqual(len(summary.outcomes), DOCUMENTS, "a document has two outcomes")
        self.assertEqual(sorted(outcomes), sorted(map(str, self.sources)))
        want_files: Dict[str, bytes] = {}
        for rel, cli in self.expected.items():
            o = outcomes[str(rel)]
            with self.subTest(document=str(rel)):
                self.assertNotEqual(o.status, TASK_FAILED, o.message)
                self.assertEqual(o.status, cli.status)
                if cli.status != 0:
                    self.assertEqual(o.message, cli.lines()[-1])
                    continue
                out = rel.parent / rel.stem
                self.assertEqual(o.output, str(out / (rel.stem + ".html")))
                self.assertEqual(o.pictures, len(cli.pictures))
                want_files[o.output] = cli.stdout
                for name, data in cli.pictures.items():
                    want_files[str(out / name)] = data
        got_files = tree(dst)
        self.assertEqual(sorted(got_files), sorted(want_files), "missing or extra files")
        for name in want_files:
            with self.subTest(file=name):
                self.assertTrue(got_files[name] == want_files[name], "the bytes differ")

    def test_a_worker_killed_in_the_middle(self):
        import trovix.dask

        dst = Path(self.tmp.name, "out-killed")
        pids = self.client.run(os.getpid)
        result = {}

        def run():
            # One task per document, so that the killed worker has some.
            result["summary"] = trovix.dask.convert_folder(
                self.src, dst, self.client, search_path=SHARE, batch_size=1, progress=False)

        t = threading.Thread(target=run)
        t.start()
        deadline = time.monotonic() + 120
        killed = None
        while killed is None and time.monotonic() < deadline and t.is_alive():
            done = finished(dst)
            busy = {w: keys for w, keys in self.client.processing().items() if keys}
            if done >= 20 and busy:
                victim = max(busy, key=lambda w: len(busy[w]))
                os.kill(pids[victim], signal.SIGKILL)
                killed = (victim, done, len(busy[victim]))
            time.sleep(0.002)
        t.join(300)
        self.assertFalse(t.is_alive(), "convert_folder did not finish")
        self.assertIsNotNone(killed, "the run ended before a worker could be killed")
        victim, done_then, processing = killed
        print(f"killed {victim} after {done_then} outputs, {processing} task(s) on it", flush=True)
        self.assertLess(done_then, DOCUMENTS)
        self.assertGreater(processing, 0)
        self.assertNotIn(pids[victim], self.client.run(os.getpid).values())
        summary = result["summary"]
        self.check(summary, dst)
        self.assertIn(f"{DOCUMENTS} documents", str(summary))

    def test_again_into_the_same_folder_in_batches(self):
        import trovix.dask

        dst = Path(self.tmp.name, "out-twice")
        # What a worker killed while writing leaves behind is swept away.
        left = dst / "box 1" / ".trovix-partial-gone-0123"
        left.mkdir(parents=True)
        (left / "gone.html").write_bytes(b"half")
        for _ in range(2):  # the second run replaces the first's outputs
            summary = trovix.dask.convert_folder(self.src, dst, self.client, search_path=SHARE,
                                                 progress=False)
            self.check(summary, dst)


if __name__ == "__main__":
    unittest.main()
