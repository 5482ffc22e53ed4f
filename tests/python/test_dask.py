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
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from pathlib import Path
from typing import Dict, List

from support import CORPUS, SHARE, Run, corpus_documents, run_cli

HAVE_DASK = importlib.util.find_spec("distributed") is not None
DOCUMENTS = 200


def finished(folder: Path) -> int:
    """Output files in place so far (a walk that outputs move under)."""
    return sum(name.endswith(".html") for root, _, files in os.walk(folder)
               if ".trovix-partial-" not in root for name in files)


def tree(folder: Path) -> Dict[str, bytes]:
    return {str(p.relative_to(folder)): p.read_bytes() for p in folder.rglob("*") if p.is_file()}


def same_files(test: unittest.TestCase, got: Dict[str, bytes], want: Dict[str, bytes]):
    test.assertEqual(sorted(got), sorted(want), "missing or extra files")
    for name in want:
        with test.subTest(file=name):
            test.assertTrue(got[name] == want[name], "the bytes differ")


def expected_files(sources, expected) -> Dict[str, bytes]:
    """The files the command makes of the documents: NAME/NAME.html and the pictures."""
    files: Dict[str, bytes] = {}
    for rel in sources:
        cli = expected[rel]
        if cli.status == 0:
            out = rel.parent / rel.stem
            files[str(out / (rel.stem + ".html"))] = cli.stdout
            files.update({str(out / name): data for name, data in cli.pictures.items()})
    return files


class Documents:
    """The 200 documents, made once for the module, and the command's runs."""

    tmp = src = None
    sources: List[Path] = []
    expected: Dict[Path, Run] = {}

    @classmethod
    def make(cls):
        if cls.tmp is not None:
            return
        cls.tmp = tempfile.TemporaryDirectory(prefix="trovix-dask-")
        cls.src = Path(cls.tmp.name, "in")
        corpus = corpus_documents()
        for i in range(DOCUMENTS):
            original = corpus[i % len(corpus)]
            rel = Path(f"box {i % 3}", f"{i:03d} {original.stem}.rtf" if i % 2 else
                       f"{original.stem}-{i:03d}.rtf")
            (cls.src / rel).parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(original, cls.src / rel)
            cls.sources.append(rel)

        def expect(rel: Path):
            return rel, run_cli(["--html"], cls.src / rel)

        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            cls.expected = dict(pool.map(expect, cls.sources))


def tearDownModule():
    if Documents.tmp is not None:
        Documents.tmp.cleanup()


needs_dask = unittest.skipUnless(HAVE_DASK, "Dask distributed is not installed "
                                            "(Debian: python3-distributed)")
needs_corpus = unittest.skipUnless(CORPUS.is_dir(), f"no corpus at {CORPUS}")


@needs_dask
@needs_corpus
class ConvertFolder(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        import distributed

        Documents.make()
        cls.src, cls.sources, cls.expected = Documents.src, Documents.sources, Documents.expected
        cls.cluster = distributed.LocalCluster(n_workers=4, threads_per_worker=1, processes=True,
                                               dashboard_address=None,
                                               silence_logs=logging.CRITICAL)
        cls.client = distributed.Client(cls.cluster)

    @classmethod
    def tearDownClass(cls):
        cls.client.close()
        cls.cluster.close()

    def check(self, summary, dst: Path):
        from trovix.dask import TASK_FAILED

        outcomes = {o.source: o for o in summary.outcomes}
        self.assertEqual(len(summary.outcomes), DOCUMENTS, "a document has two outcomes")
        self.assertEqual(sorted(outcomes), sorted(map(str, self.sources)))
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
        same_files(self, tree(dst), expected_files(self.sources, self.expected))

    def test_a_worker_killed_in_the_middle(self):
        import trovix.dask

        dst = Path(Documents.tmp.name, "out-killed")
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

        dst = Path(Documents.tmp.name, "out-twice")
        # What a worker killed while writing leaves behind is swept away.
        left = dst / "box 1" / ".trovix-partial-gone-0123"
        left.mkdir(parents=True)
        (left / "gone.html").write_bytes(b"half")
        for _ in range(2):  # the second run replaces the first's outputs
            summary = trovix.dask.convert_folder(self.src, dst, self.client, search_path=SHARE,
                                                 progress=False)
            self.check(summary, dst)


@needs_dask
@needs_corpus
class SeparateProcesses(unittest.TestCase):
    def test_scheduler_and_workers_started_apart(self):
        # The README's recipe for several machines, on this one: `dask
        # scheduler`, `dask worker` and `python3 -m trovix.dask --scheduler`,
        # three programs that meet only through the scheduler's address.
        Documents.make()
        with tempfile.TemporaryDirectory(prefix="trovix-dask-apart-") as tmp:
            address_file = Path(tmp, "scheduler.json")
            dask = [sys.executable, "-m", "dask"]
            quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            started = [subprocess.Popen(dask + ["scheduler", "--host", "127.0.0.1", "--port", "0",
                                                "--no-dashboard", "--scheduler-file",
                                                str(address_file)], **quiet)]
            try:
                started.append(subprocess.Popen(
                    dask + ["worker", "--scheduler-file", str(address_file), "--nworkers", "2",
                            "--nthreads", "1", "--host", "127.0.0.1", "--no-dashboard"], **quiet))
                address = self.wait_for_workers(address_file, 2)
                dst = Path(tmp, "out")
                p = subprocess.run([sys.executable, "-m", "trovix.dask", "--scheduler", address,
                                    "-P", SHARE, str(Documents.src), str(dst)],
                                   capture_output=True, text=True, timeout=600)
            finally:
                for proc in reversed(started):
                    proc.terminate()
                for proc in reversed(started):
                    try:
                        proc.wait(30)
                    except subprocess.TimeoutExpired:
                        proc.kill()
                        proc.wait()
            failures = sum(1 for r in Documents.expected.values() if r.status != 0)
            self.assertEqual(p.returncode, 1 if failures else 0, p.stdout + p.stderr)
            self.assertIn(f"{DOCUMENTS} documents in ", p.stdout)
            self.assertIn(f": {DOCUMENTS - failures} converted, {failures} failed", p.stdout)
            same_files(self, tree(dst), expected_files(Documents.sources, Documents.expected))

    def wait_for_workers(self, address_file: Path, n: int) -> str:
        import json

        import distributed

        deadline = time.monotonic() + 120
        while not address_file.exists():
            self.assertLess(time.monotonic(), deadline, "the scheduler did not start")
            time.sleep(0.1)
        time.sleep(0.2)  # written whole
        address = json.loads(address_file.read_text())["address"]
        with distributed.Client(address, timeout=60) as client:
            client.wait_for_workers(n, timeout=120)
        return address


if __name__ == "__main__":
    unittest.main()
