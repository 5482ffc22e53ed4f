"""One Converter, many conversions at once: in threads sharing it (the GIL
let go while the library converts) and in other processes that receive it
pickled.  Each must give the bytes of one conversion at a time."""

from __future__ import annotations

import multiprocessing
import pickle
import random
import threading
import time
import unittest
from pathlib import Path
from typing import List, Tuple

import trovix
from support import SHARE, documents

THREADS = 16


def outcome(converter: trovix.Converter, path: Path) -> Tuple:
    """Everything a conversion gives, comparable."""
    try:
        r = converter.convert(path)
    except trovix.TrovixError as e:
        return (e.status, e.output, tuple(e.warnings), str(e), e.line)
    return (0, r.data, tuple(r.warnings), tuple(sorted(r.pictures.items())))


def convert_in_child(converter: trovix.Converter, paths: List[str]) -> List[Tuple]:
    return [outcome(converter, Path(p)) for p in paths]


class SharedConverter(unittest.TestCase):
    def test_sixteen_threads_give_the_bytes_of_one(self):
        for personality in ("html", "text"):
            converter = trovix.Converter(personality, search_path=SHARE)
            docs = documents()
            alone = {p: outcome(converter, p) for p in docs}
            got: List[dict] = [dict() for _ in range(THREADS)]
            start = threading.Barrier(THREADS)

            def work(i: int):
                order = docs[:]
                random.Random(i).shuffle(order)  # threads meet on different documents
                start.wait()
                for _ in range(2):
                    for p in order:
                        got[i].setdefault(p, []).append(outcome(converter, p))

            threads = [threading.Thread(target=work, args=(i,)) for i in range(THREADS)]
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            for i in range(THREADS):
                for p in docs:
                    with self.subTest(personality=personality, thread=i, document=str(p)):
                        self.assertEqual(got[i][p], [alone[p]] * 2)

    def test_other_threads_run_while_the_library_converts(self):
        # A document that takes a while; while it converts, another Python
        # thread keeps running: it is never stopped for long, as it would be
        # for the length of the call if the GIL were held.
        words = b"".join(b"w%d \\b bold\\b0  {\\i it} " % i for i in range(480000))
        document = b"{\\rtf1\\ansi " + words + b"}"
        converter = trovix.Converter("text", search_path=SHARE)
        stamps: List[float] = []
        done = threading.Event()

        def tick():
            while not done.is_set():
                stamps.append(time.perf_counter())
                time.sleep(0.001)

        t = threading.Thread(target=tick)
        t.start()
        time.sleep(0.02)
        begin = time.perf_counter()
        converter.convert(document)
        took = time.perf_counter() - begin
        done.set()
        t.join()
        during = [s for s in stamps if begin <= s <= begin + took]
        gaps = [b - a for a, b in zip(during, during[1:])] or [took]
        self.assertGreater(took, 0.05, "the document converts too fast to show anything")
        self.assertLess(max(gaps), took / 3, f"the ticking thread stood still {max(gaps):.3f}s "
                        f"of a {took:.3f}s conversion")


class OtherProcesses(unittest.TestCase):
    def test_pickled_converter_converts_alike(self):
        converter = trovix.Converter("md", search_path=SHARE, nopict=True, simple=True)
        copy = pickle.loads(pickle.dumps(converter))
        self.assertEqual((copy.stack, copy.search_path, copy.options),
                         (converter.stack, converter.search_path, converter.options))
        docs = documents()[:20]
        self.assertEqual([outcome(copy, p) for p in docs], [outcome(converter, p) for p in docs])

    def test_processes_of_a_pool(self):
        # Spawned processes start empty: each loads the personality from the
        # pickled parameters.
        converter = trovix.Converter("html", search_path=SHARE)
        docs = documents()
        parts = [[str(p) for p in docs[i::4]] for i in range(4)]
        with multiprocessing.get_context("spawn").Pool(4) as pool:
            got = pool.starmap(convert_in_child, [(converter, part) for part in parts])
        for part, outcomes in zip(parts, got):
            for p, o in zip(part, outcomes):
                with self.subTest(document=p):
                    self.assertEqual(o, outcome(converter, Path(p)))


if __name__ == "__main__":
    unittest.main()
