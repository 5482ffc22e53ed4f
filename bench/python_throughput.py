"""Documents per second for the corpus' documents, converted to HTML three
ways, each document into a directory of its own (NAME/NAME.html and its
pictures):

  command    one trovix process per document, N at a time
  threads    one trovix.Converter shared by N threads in this process
  dask       trovix.dask.convert_folder on a LocalCluster of 4 worker
             processes, one thread each (the cluster's start not counted)

    PYTHONPATH=build/python /usr/bin/python3 bench/python_throughput.py [-r RUNS] [-x COPIES]

The documents are the corpus' *.rtf files (TROVIX_CORPUS, default
../shared/corpus), each copied COPIES times (default 5) so that a run lasts
long enough to time.  Every figure is the median of RUNS runs (default 3).
"""

from __future__ import annotations

import argparse
import concurrent.futures
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import trovix
from trovix._folder import output_directory, write_document

ROOT = Path(__file__).resolve().parents[1]
SHARE = str(ROOT / "share") + "/"
BINARY = os.environ.get("TROVIX_BINARY", str(ROOT / "build" / "src" / "trovix"))
CORPUS = Path(os.environ.get("TROVIX_CORPUS", ROOT.parent / "shared" / "corpus"))


def make_inputs(folder: Path, copies: int) -> list[Path]:
    docs = sorted(CORPUS.rglob("*.rtf"))
    made = []
    for k in range(copies):
        for d in docs:
            rel = Path(f"copy{k}", d.parent.name, d.name)
            (folder / rel).parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(d, folder / rel)
            made.append(rel)
    return made


def by_command(src: Path, dst: Path, docs, jobs: int) -> None:
    def one(rel: Path):
        out = dst / output_directory(rel)
        out.mkdir(parents=True, exist_ok=True)
        with open(out / (rel.stem + ".html"), "wb") as f:
            subprocess.run([BINARY, "-P", SHARE, str(src / rel)], cwd=out, stdout=f,
                           stderr=subprocess.DEVNULL)

    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        list(pool.map(one, docs))


def by_threads(src: Path, dst: Path, docs, jobs: int) -> None:
    converter = trovix.Converter("html", search_path=SHARE)

    def one(rel: Path):
        try:
            write_document(converter, src / rel, dst / output_directory(rel))
        except trovix.TrovixError:
            pass

    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        list(pool.map(one, docs))


def timed(fn, runs: int, *args) -> float:
    times = []
    for _ in range(runs):
        with tempfile.TemporaryDirectory(prefix="trovix-bench-") as dst:
            start = time.perf_counter()
            fn(*args, Path(dst))
            times.append(time.perf_counter() - start)
    return statistics.median(times)


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("-r", "--runs", type=int, default=3)
    ap.add_argument("-x", "--copies", type=int, default=5)
    args = ap.parse_args()
    if not CORPUS.is_dir():
        print(f"no corpus at {CORPUS}", file=sys.stderr)
        return 1
    with tempfile.TemporaryDirectory(prefix="trovix-bench-in-") as tmp:
        src = Path(tmp)
        docs = make_inputs(src, args.copies)
        n = len(docs)
        print(f"{n} documents ({sum((src / d).stat().st_size for d in docs) // 1024} KiB), "
              f"median of {args.runs} runs, {os.cpu_count()} processors")
        rows = []
        for jobs in (1, 4):
            t = timed(lambda dst: by_command(src, dst, docs, jobs), args.runs)
            rows.append((f"command, {jobs} at a time", t))
        for jobs in (1, 4, 16):
            t = timed(lambda dst: by_threads(src, dst, docs, jobs), args.runs)
            rows.append((f"Converter, {jobs} thread{'s' if jobs > 1 else ''}", t))
        try:
            import logging

            import distributed
            import trovix.dask
        except ImportError:
            print("(no Dask: python3-distributed is not installed)")
        else:
            with distributed.LocalCluster(n_workers=4, threads_per_worker=1, processes=True,
                                          dashboard_address=None,
                                          silence_logs=logging.CRITICAL) as cluster, \
                    distributed.Client(cluster) as client:
                for label, batch in (("Dask, 4 workers, batches of 16", 16),
                                     ("Dask, 4 workers, one task per document", 1)):
                    times = []
                    for _ in range(args.runs):
                        with tempfile.TemporaryDirectory(prefix="trovix-bench-") as dst:
                            s = trovix.dask.convert_folder(src, dst, client, search_path=SHARE,
                                                           batch_size=batch, progress=False)
                            times.append(s.seconds)
                    rows.append((label, statistics.median(times)))
        width = max(len(r[0]) for r in rows)
        for label, t in rows:
            print(f"{label:<{width}}  {t:7.3f} s  {n / t:8.0f} documents/s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
