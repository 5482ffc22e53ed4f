"""Where the output of a document goes when many are converted: each
NAME.rtf gets a directory NAME/ holding NAME.EXT and that document's
pictures (whose names, pict001.png and on, repeat from document to
document), the layout of the README's parallel recipe."""

from __future__ import annotations

import os
import shutil
import uuid
from pathlib import Path
from typing import Dict, List, Sequence, Tuple

from ._convert import Converter, Result, TrovixError

#: The file name extension of each shipped personality's output.
EXTENSIONS = {"html": ".html", "text": ".txt", "latex": ".tex", "md": ".md", "vt": ".vt",
              "rtf": ".rtf"}

#: Marks the directories that a document's output is written into before
#: it is complete; only such directories are ever swept away.
PARTIAL = ".trovix-partial-"


def extension(converter: Converter) -> str:
    """The extension for the output of a personality stack: the one of its
    first personality, else ".NAME"."""
    name = converter.stack[0]
    return EXTENSIONS.get(name, "." + name)


def is_rtf(path: Path) -> bool:
    return path.suffix.lower() == ".rtf" and path.is_file()


def find_documents(src: Path) -> List[Path]:
    """Every *.rtf (any case) under `src`, relative to it, in a stable order."""
    found = []
    for root, dirs, files in os.walk(src):
        dirs[:] = sorted(d for d in dirs if not d.startswith(PARTIAL))
        for name in sorted(files):
            p = Path(root, name)
            if is_rtf(p):
                found.append(p.relative_to(src))
    return found


def output_directory(relative: Path) -> Path:
    """The directory that gets the output of the document at `relative`."""
    return relative.parent / relative.stem


def check_layout(documents: Sequence[Path]) -> None:
    """Refuses document lists whose outputs would land in one another: two
    documents with one name but for the case of .rtf, or a document NAME.rtf
    next to a folder NAME/ that holds documents."""
    outputs: Dict[Path, Path] = {}
    folders = {parent for d in documents for parent in d.parents}
    clashes = []
    for d in documents:
        out = output_directory(d)
        if out in outputs:
            clashes.append(f"{outputs[out]} and {d} both go to {out}/")
        elif out in folders:
            clashes.append(f"{d} goes to {out}/, a folder of other documents")
        outputs[out] = d
    if clashes:
        raise ValueError("trovix: outputs would overwrite each other: " + "; ".join(clashes))


def write_document(converter: Converter, source: Path, directory: Path) -> Tuple[Path, Result]:
    """Converts `source` into `directory`/NAME.EXT with its pictures beside it
    and returns the output file's path and the Result.

    The output is written into a new sibling directory first and renamed
    into place, so `directory` holds a complete conversion or none, whatever
    happens to the process meanwhile; a conversion run twice (a task done
    again after its worker was lost) leaves one.  A document that cannot be
    converted leaves no directory and raises TrovixError.
    """
    directory.parent.mkdir(parents=True, exist_ok=True)
    partial = directory.parent / f"{PARTIAL}{directory.name}-{uuid.uuid4().hex}"
    partial.mkdir()
    try:
        result = converter.convert(source, pictures=partial)
        target = partial / (directory.name + extension(converter))
        target.write_bytes(result.data)
        _replace(partial, directory)
    except TrovixError:
        shutil.rmtree(partial, ignore_errors=True)
        shutil.rmtree(directory, ignore_errors=True)  # an earlier run's output
        raise
    except BaseException:
        shutil.rmtree(partial, ignore_errors=True)
        raise
    return directory / target.name, result


def _replace(partial: Path, directory: Path) -> None:
    try:
        os.rename(partial, directory)
        return
    except OSError:
        pass
    # An earlier run's output: set it aside, put the new one in place, drop
    # the old.  When another run of the same document got there between the
    # two renames, its output (the same bytes) stays and this one goes.
    old = directory.parent / f"{PARTIAL}{directory.name}-{uuid.uuid4().hex}"
    try:
        os.rename(directory, old)
    except FileNotFoundError:
        old = None
    try:
        os.rename(partial, directory)
    except OSError:
        shutil.rmtree(partial, ignore_errors=True)
    if old is not None:
        shutil.rmtree(old, ignore_errors=True)


def sweep(dst: Path) -> List[Path]:
    """Removes the unfinished output directories left under `dst` by
    processes that ended in the middle of a document; returns them."""
    swept = []
    for root, dirs, _ in os.walk(dst):
        for d in list(dirs):
            if d.startswith(PARTIAL):
                shutil.rmtree(Path(root, d), ignore_errors=True)
                swept.append(Path(root, d))
                dirs.remove(d)
    return swept
