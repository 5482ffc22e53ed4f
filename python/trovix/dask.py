"""Converting folders of documents on a Dask cluster.

    from distributed import Client
    import trovix.dask
    with Client("tcp://scheduler:8786") as client:
        summary = trovix.dask.convert_folder("/shared/in", "/shared/out", client=client)
    print(summary)

Every *.rtf under `src` becomes `dst`/SUBFOLDERS/NAME/NAME.EXT with that
document's pictures beside it.  Each task converts one document, or a batch
of small ones, and writes its outputs itself: the workers read `src` and
write `dst` at the same paths as the client, so on several machines the two
folders are on storage they all mount at the same place.  Only each
document's outcome (a few hundred bytes) travels back.

A task whose worker dies is run again elsewhere by the scheduler, and one
that fails with an exception (a full disk, say) is retried; a document's
output directory is complete or absent whatever happens (see
trovix._folder.write_document), so a document done twice is still one
output.  A document that trovix cannot convert is not retried: it is a
failure of the summary, with the command's status and message.

Needs Debian's python3-distributed (Dask distributed).
"""

from __future__ import annotations

import os
import time
from dataclasses import dataclass, field
from pathlib import Path
from typing import Iterable, List, Optional, Sequence, Tuple

from . import Converter, TrovixError
from ._folder import check_layout, find_documents, output_directory, sweep, write_document

#: The status of a document whose task failed for a reason other than the
#: document (its worker died too often, an exception writing the output).
TASK_FAILED = -1


@dataclass(frozen=True)
class Outcome:
    """What became of one document.

    source:   its path relative to `src`
    output:   its output file relative to `dst`, or None when it failed
    status:   0, the trovix status of its failure (10 fatal, 1 other), or
              TASK_FAILED
    message:  the error: the command's "Error (line N): ..." line, or the
              exception of a failed task
    warnings: the diagnostics of its conversion
    pictures: how many picture files went beside the output
    """

    source: str
    output: Optional[str]
    status: int
    message: str = ""
    warnings: Tuple[str, ...] = ()
    pictures: int = 0

    @property
    def ok(self) -> bool:
        return self.status == 0


@dataclass
class Summary:
    """The outcome of every document of a folder, in the folder's order."""

    outcomes: List[Outcome] = field(default_factory=list)
    seconds: float = 0.0

    @property
    def converted(self) -> List[Outcome]:
        return [o for o in self.outcomes if o.ok]

    @property
    def failed(self) -> List[Outcome]:
        return [o for o in self.outcomes if not o.ok]

    def __str__(self) -> str:
        n = len(self.outcomes)
        rate = f", {n / self.seconds:.1f} documents/s" if self.seconds > 0 else ""
        lines = [f"{n} documents in {self.seconds:.2f} s{rate}: {len(self.converted)} converted, "
                 f"{len(self.failed)} failed"]
        lines += [f"  {o.source}: {o.message} (status {o.status})" for o in self.failed]
        return "\n".join(lines)


def _convert_batch(converter: Converter, src: str, dst: str,
                   documents: Sequence[str]) -> List[Outcome]:
    """One task: converts `documents` (relative to `src`) into `dst`."""
    outcomes = []
    for rel in documents:
        directory = Path(dst) / output_directory(Path(rel))
        try:
            path, result = write_document(converter, Path(src) / rel, directory)
        except TrovixError as e:
            outcomes.append(Outcome(rel, None, e.status, str(e), tuple(e.warnings)))
            continue
        pictures = sum(1 for p in directory.iterdir() if p != path)
        outcomes.append(Outcome(rel, str(path.relative_to(dst)), 0, "",
                                tuple(result.warnings), pictures))
    return outcomes


def batches(src: Path, documents: Iterable[Path], batch_size: int,
            batch_bytes: int) -> List[List[str]]:
    """Groups documents in order: at most `batch_size` documents and, unless
    one alone is larger, `batch_bytes` bytes per group."""
    groups: List[List[str]] = []
    group: List[str] = []
    size = 0
    for d in documents:
        n = (src / d).stat().st_size
        if group and (len(group) >= batch_size or size + n > batch_bytes):
            groups.append(group)
            group, size = [], 0
        group.append(str(d))
        size += n
    if group:
        groups.append(group)
    return groups


def convert_folder(src: str | os.PathLike, dst: str | os.PathLike, client=None, *,
                   to: str | None = "html", personalities: Sequence[str] = (),
                   search_path: str | None = None, converter: Optional[Converter] = None,
                   batch_size: int = 16, batch_bytes: int = 1 << 20, retries: int = 2,
                   progress: bool = True, **flags: bool) -> Summary:
    """Converts every *.rtf under `src` into `dst` on a Dask cluster.

    client:    a distributed.Client; None takes the current one
               (distributed.get_client()), or starts a LocalCluster for the
               call when there is none.
    to, personalities, search_path, flags (nopict=True, ...): the Converter
               each worker loads once (or give `converter`).  The search path
               must be valid on the workers.
    batch_size, batch_bytes: documents are grouped into tasks of at most so
               many documents and bytes (a larger document is a task alone).
    retries:   how many times a task that raised is tried again.
    progress:  show Dask's progress bar while the tasks run.

    Returns the Summary: an Outcome for every document, exactly once each.
    Raises ValueError when two documents' outputs would land in one place.
    """
    import distributed

    src_path = Path(src).resolve()
    dst_path = Path(dst).resolve()
    if converter is None:
        converter = Converter(to, personalities=personalities, search_path=search_path, **flags)
    documents = find_documents(src_path)
    check_layout(documents)
    groups = batches(src_path, documents, batch_size, batch_bytes)
    dst_path.mkdir(parents=True, exist_ok=True)

    own_cluster = None
    if client is None:
        try:
            client = distributed.get_client()
        except ValueError:
            own_cluster = distributed.LocalCluster(processes=True)
            client = distributed.Client(own_cluster)
    start = time.monotonic()
    try:
        futures = client.map(_convert_batch, [converter] * len(groups),
                             [str(src_path)] * len(groups), [str(dst_path)] * len(groups),
                             groups, retries=retries, pure=False)
        if progress:
            distributed.progress(futures)
            print()  # the bar leaves the cursor at the end of its line
        distributed.wait(futures)
        outcomes: List[Outcome] = []
        for group, future in zip(groups, futures):
            if future.status == "finished":
                outcomes += future.result()
            else:
                message = f"{type(future.exception()).__name__}: {future.exception()}"
                outcomes += [Outcome(rel, None, TASK_FAILED, message) for rel in group]
        seconds = time.monotonic() - start
    finally:
        if own_cluster is not None:
            client.close()
            own_cluster.close()
    sweep(dst_path)
    return Summary(outcomes, seconds)


def main(argv: Optional[List[str]] = None) -> int:
    """python3 -m trovix.dask SRC DST [--scheduler ADDRESS] [-t NAME]...:
    convert_folder from the command line; prints the summary."""
    import argparse

    import distributed

    ap = argparse.ArgumentParser(prog="python3 -m trovix.dask",
                                 description="Converts every *.rtf under SRC into DST on Dask.")
    ap.add_argument("src", type=Path)
    ap.add_argument("dst", type=Path)
    ap.add_argument("--scheduler", metavar="ADDRESS",
                    help="a running scheduler (tcp://host:8786); default: a LocalCluster")
    ap.add_argument("-t", "--to", action="append", metavar="NAME", default=[],
                    help="personality, repeated to layer more on top (default: html)")
    ap.add_argument("-P", dest="search_path", metavar="PATH",
                    help="search path of personality files on the workers")
    ap.add_argument("--nopict", action="store_true", help="as trovix --nopict")
    ap.add_argument("--workers", type=int, help="processes of the LocalCluster")
    args = ap.parse_args(argv)
    stack = args.to or ["html"]
    if args.scheduler:
        cluster = None
        client = distributed.Client(args.scheduler)
    else:
        cluster = distributed.LocalCluster(n_workers=args.workers, processes=True,
                                           threads_per_worker=1)
        client = distributed.Client(cluster)
    try:
        summary = convert_folder(args.src, args.dst, client, to=None, personalities=stack,
                                 search_path=args.search_path, nopict=args.nopict)
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    print(summary)
    return 0 if not summary.failed else 1


if __name__ == "__main__":
    raise SystemExit(main())
