"""Converting documents: the Converter (a loaded personality stack and the
options of its conversions), the Result of a conversion and TrovixError."""

from __future__ import annotations

import ctypes
import functools
import itertools
import os
import weakref
from dataclasses import dataclass, field
from typing import IO, Callable, Dict, Iterable, List, Optional, Sequence, Tuple, Union

from . import _lib
from ._lib import lib, quick

#: A document: its bytes, the path of its file, or a binary file open for reading.
Source = Union[bytes, bytearray, memoryview, str, "os.PathLike[str]", IO[bytes]]
#: Receives a picture's name and bytes; returning False leaves the link to it out.
PictureCallback = Callable[[str, bytes], Optional[bool]]
#: Where pictures go: None (kept in Result.pictures), a directory, or a callback.
Pictures = Union[None, str, "os.PathLike[str]", PictureCallback]


class TrovixError(Exception):
    """A conversion or a personality that failed.

    status:  the trovix command's exit status for the same failure: 10 for a
             fatal error in the document, 1 for anything else (a personality
             not found, an input that yields no document, ...).
    message: the message, without the "Error (line N): " of the command's
             line; str(error) is that line as the command prints it.
    line:    the input line the reader had reached (0 when not converting).
    warnings: the diagnostics that came before the error.
    output:  the output written before the error, as the command delivers it.
    """

    def __init__(self, status: int, message: str, line: int = 0, text: str | None = None,
                 warnings: Sequence[str] = (), output: bytes = b""):
        self.status = status
        self.message = message
        self.line = line
        self.warnings = list(warnings)
        self.output = output
        super().__init__(text if text is not None else message)


class PersonalityError(TrovixError):
    """A personality stack that could not be loaded: no usable directory on
    the search path, or a personality file not found there."""


@dataclass
class Result:
    """A converted document.

    data:     the output, byte for byte what the trovix command writes.
    pictures: the pictures by file name ("pict001.png"), when the conversion
              kept them in memory (pictures=None); empty otherwise.
    warnings: the diagnostics, each line as the command writes it on its
              standard error, without the newline.
    """

    data: bytes
    pictures: Dict[str, bytes] = field(default_factory=dict)
    warnings: List[str] = field(default_factory=list)

    @property
    def text(self) -> str:
        """The output as text.  Every shipped personality writes UTF-8 (latex
        and rtf plain ASCII); for a personality of another encoding this
        raises UnicodeDecodeError and `data` is the output."""
        return self.data.decode("utf-8")

    def __str__(self) -> str:
        return self.text


def version() -> str:
    """The library's version, "MAJOR.MINOR.PATCH"."""
    return quick.trovix_version().decode()


def default_search_path() -> str:
    """The search path used when none is given, as the trovix command chooses
    it: $TROVIX_SEARCH_PATH, else the path compiled into the library.  A
    compiled-in path with relative directories (the ../share/ of a build that
    was not configured for installation) means nothing to a Python program
    started anywhere, so the shared directory that the build or the
    installation recorded for this package replaces it."""
    env = os.environ.get("TROVIX_SEARCH_PATH")
    if env is not None:
        return env
    compiled = quick.trovix_default_search_path().decode()
    if all(d.startswith("/") for d in compiled.split(":") if d):
        return compiled
    return _lib.shared_directory() or compiled


# ---- The callbacks ------------------------------------------------------------
#
# One set of C callbacks serves every conversion; the library hands each the
# `user` pointer of its conversion, here a key into _calls.

class _Call:
    __slots__ = ("chunks", "warnings", "error", "pictures", "on_picture", "exception")

    def __init__(self, on_picture: PictureCallback | None):
        self.chunks: List[bytes] = []
        self.warnings: List[str] = []
        self.error: str | None = None
        self.pictures: Dict[str, bytes] = {}
        self.on_picture = on_picture
        self.exception: BaseException | None = None


_calls: Dict[int, _Call] = {}
_keys = itertools.count(1)


def _decode(data, length: int) -> str:
    return ctypes.string_at(data, length).decode("utf-8", "backslashreplace")


@_lib.diagnostic_fn
def _on_diagnostic(user, kind, text, length):
    call = _calls[user]
    line = _decode(text, length)
    if line.endswith("\n"):
        line = line[:-1]
    if kind == _lib.ERROR_MESSAGE:
        call.error = line
    else:
        call.warnings.append(line)


@_lib.write_fn
def _on_write(user, data, length):
    call = _calls[user]
    if call.exception is not None:
        return 1  # a picture callback raised: end the conversion
    call.chunks.append(ctypes.string_at(data, length))
    return 0


@_lib.picture_fn
def _on_picture(user, name, data, length):
    call = _calls[user]
    if call.exception is not None:
        return 1
    blob = ctypes.string_at(data, length)
    name = name.decode("utf-8", "surrogateescape")
    if call.on_picture is None:
        call.pictures[name] = blob
        return 0
    try:
        kept = call.on_picture(name, blob)
    except BaseException as e:  # raised again once the library has returned
        call.exception = e
        return 1
    return 1 if kept is False else 0


# ---- Documents ----------------------------------------------------------------

def _read(source: Source) -> bytes:
    if isinstance(source, bytes):
        return source
    if isinstance(source, (bytearray, memoryview)):
        return bytes(source)
    if isinstance(source, (str, os.PathLike)):
        with open(source, "rb") as f:
            return f.read()
    if hasattr(source, "read"):
        data = source.read()
        if isinstance(data, bytes):
            return data
        raise TypeError("trovix: a file given as a document must be open in binary mode")
    raise TypeError(f"trovix: cannot convert a {type(source).__name__}: give the document's "
                    "bytes, the path of its file or a binary file")


def _join_path(search_path) -> str:
    if search_path is None:
        return default_search_path()
    if isinstance(search_path, (str, os.PathLike)):
        return os.fsdecode(search_path)
    return ":".join(os.fsdecode(d) for d in search_path)


class Converter:
    """A personality stack, loaded once, and the options of its conversions.

        converter = trovix.Converter("text")
        for path in paths:
            print(converter.convert(path).text)

    `to` names the personality (html, text, latex, md, vt, rtf or one of
    your own) and `personalities` the ones layered on top of it, each
    changing only what it defines: Converter("html", personalities=["mine"])
    is `trovix --html -t mine`.  to=None loads only `personalities`.  Files
    are found as NAME.conf on `search_path` (a string of directories
    separated by ':' or a sequence of directories; None: see
    default_search_path()).  The flags are the command's options of the same
    names.  Raises PersonalityError when a file cannot be found.

    A Converter never changes once made: any number of threads may call
    convert() at once (the GIL is released while the library converts), and
    it pickles as its parameters, so that another process (a
    multiprocessing pool, a Dask worker) loads the same stack again, once
    per process.
    """

    def __init__(self, to: str | None = "html", *, personalities: Iterable[str] = (),
                 search_path: str | os.PathLike | Sequence[str] | None = None,
                 debug: bool = False, verbose: bool = False, simple: bool = False,
                 inline: bool = False, nopict: bool = False, noremap: bool = False,
                 dump: bool = False):
        self.stack: Tuple[str, ...] = ((to,) if to else ()) + tuple(personalities)
        if not self.stack:
            raise ValueError("trovix: no personality to load")
        # Pickled as given: None means the default of the process that loads it.
        self._search_path_given = None if search_path is None else _join_path(search_path)
        self.search_path: str = _join_path(search_path)
        options = dict(debug=debug, verbose=verbose, simple=simple, inline=inline,
                       nopict=nopict, noremap=noremap, dump=dump)
        self.options: Dict[str, bool] = {k: bool(v) for k, v in options.items()}
        self._flags = sum(_lib.FLAGS[k] for k, on in self.options.items() if on)
        #: What loading the personality files said (unknown names, ...).
        self.warnings: List[str] = []
        self._handle = self._load()
        self._finalizer = weakref.finalize(self, quick.trovix_personality_free, self._handle)

    def _load(self) -> int:
        handle = quick.trovix_personality_new(self.search_path.encode())
        if not handle:
            raise MemoryError("trovix: out of memory")
        key = next(_keys)
        call = _calls[key] = _Call(None)
        try:
            for name in self.stack:
                if lib.trovix_personality_load(handle, name.encode(), _on_diagnostic,
                                               key) != _lib.OK:
                    quick.trovix_personality_free(handle)
                    message = call.error or (call.warnings.pop() if call.warnings else
                                             f"cannot load {name}")
                    raise PersonalityError(_lib.ERROR, message, warnings=call.warnings)
        finally:
            del _calls[key]
        self.warnings = call.warnings
        return handle

    @property
    def directories(self) -> List[str]:
        """The usable directories of the search path, in order."""
        n = quick.trovix_personality_directory_count(self._handle)
        return [quick.trovix_personality_directory(self._handle, i).decode() for i in range(n)]

    def convert(self, source: Source, *, pictures: Pictures = None) -> Result:
        """Converts one document (its bytes, a path or a binary file).

        pictures: None keeps them in Result.pictures; a directory (made when
        missing) gets them as files, as the command writes them into the
        current directory; a callable is called with each picture's name and
        bytes, and leaves the link to it out of the output by returning
        False.  Either way the output links to pictures by their names.

        Raises TrovixError for a document that cannot be converted, with the
        command's status and message; an exception raised by the picture
        callback ends the conversion and comes out of convert().
        """
        data = _read(source)
        # What the command says of a document before and after converting
        # it, named as the command names it.
        name = os.fsdecode(source) if isinstance(source, (str, os.PathLike)) else "standard input"
        if not data.strip(b"\r\n"):
            raise TrovixError(_lib.ERROR, f"trovix: {name}: empty input")
        call = _Call(pictures if callable(pictures) else None)
        if not data.lstrip(b" \t\r\n").startswith(b"{\\rtf"):
            call.warnings.append(f"trovix: {name}: does not look like RTF")
        key = next(_keys)
        _calls[key] = call
        c = quick.trovix_conversion_new(self._handle)
        if not c:
            del _calls[key]
            raise MemoryError("trovix: out of memory")
        try:
            quick.trovix_conversion_set_flags(c, self._flags)
            quick.trovix_conversion_set_output(c, _on_write, key)
            quick.trovix_conversion_set_diagnostics(c, _on_diagnostic, key)
            if pictures is None or callable(pictures):
                quick.trovix_conversion_set_picture_callback(c, _on_picture, key)
            else:
                os.makedirs(pictures, exist_ok=True)
                directory = os.fsencode(pictures)
                if quick.trovix_conversion_set_picture_directory(c, directory) != _lib.OK:
                    raise MemoryError("trovix: out of memory")
            status = lib.trovix_convert(c, data, len(data))
            message = quick.trovix_conversion_message(c).decode("utf-8", "backslashreplace")
            line = quick.trovix_conversion_line(c)
            unclosed = quick.trovix_conversion_unclosed_groups(c)
            if unclosed:
                groups = "unclosed group" if unclosed == 1 else "unclosed groups"
                call.warnings.append(f"trovix: {name}: the input ended inside {unclosed} {groups}")
        finally:
            quick.trovix_conversion_free(c)
            del _calls[key]
        if call.exception is not None:
            raise call.exception
        output = b"".join(call.chunks)
        if status != _lib.OK:
            raise TrovixError(status, message or "trovix: the conversion failed", line,
                              call.error, call.warnings, output)
        return Result(output, call.pictures, call.warnings)

    def __call__(self, source: Source, *, pictures: Pictures = None) -> Result:
        return self.convert(source, pictures=pictures)

    def _parameters(self) -> tuple:
        return (self.stack, self._search_path_given, tuple(sorted(self.options.items())))

    def __reduce__(self):
        return (_restore, self._parameters())

    def __repr__(self) -> str:
        on = "".join(f", {k}=True" for k, v in self.options.items() if v)
        return f"Converter({self.stack!r}, search_path={self.search_path!r}{on})"


@functools.lru_cache(maxsize=16)
def _restore(stack: Tuple[str, ...], search_path: str | None, options: tuple) -> Converter:
    # One load per process and parameters: a Converter never changes, so the
    # documents of many tasks may share it.
    return Converter(None, personalities=stack, search_path=search_path, **dict(options))


def convert(source: Source, to: str | None = "html", *, personalities: Iterable[str] = (),
            search_path: str | os.PathLike | Sequence[str] | None = None,
            pictures: Pictures = None, debug: bool = False, verbose: bool = False,
            simple: bool = False, inline: bool = False, nopict: bool = False,
            noremap: bool = False, dump: bool = False) -> Result:
    """Converts one document: Converter(to, ...).convert(source, pictures=...).

        html = trovix.convert("letter.rtf").text
        result = trovix.convert(data, "md", pictures="letter-pictures")

    This loads the personality files at every call; a Converter loads them
    once for any number of documents.
    """
    converter = Converter(to, personalities=personalities, search_path=search_path,
                          debug=debug, verbose=verbose, simple=simple, inline=inline,
                          nopict=nopict, noremap=noremap, dump=dump)
    return converter.convert(source, pictures=pictures)
