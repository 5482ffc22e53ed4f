"""The C API of libtrovix, declared for ctypes.

Every function of include/trovix/trovix.h that the package calls is declared
here with its argument and result types, so that a wrong call fails in
Python instead of in the library.

Two handles reach the same library.  `lib` lets go of the GIL for the length
of a call, for the calls that do the work: loading a personality and
converting (the callbacks take the GIL again; the library makes them seldom:
output arrives in blocks of 64 KiB, diagnostics and pictures one at a time).
`quick` keeps the GIL, for the calls that only set or read a field: letting
go of it and waiting to get it back from busy threads would cost those far
more than they take.
"""

from __future__ import annotations

import ctypes
import os
from ctypes import (CFUNCTYPE, POINTER, c_char, c_char_p, c_int, c_long, c_size_t, c_uint,
                    c_ulong, c_void_p)

OK = 0
ERROR = 1
FATAL = 10

WARNING = 0
ERROR_MESSAGE = 1

# The flags of trovix_conversion_set_flags, by the keyword of the Python API.
FLAGS = {
    "debug": 1 << 0,
    "verbose": 1 << 1,
    "simple": 1 << 2,
    "inline": 1 << 3,
    "nopict": 1 << 4,
    "noremap": 1 << 5,
    "dump": 1 << 6,
}

diagnostic_fn = CFUNCTYPE(None, c_void_p, c_int, POINTER(c_char), c_size_t)
write_fn = CFUNCTYPE(c_int, c_void_p, POINTER(c_char), c_size_t)
picture_fn = CFUNCTYPE(c_int, c_void_p, c_char_p, c_void_p, c_size_t)

_PROTOTYPES = {
    "trovix_version": (c_char_p, []),
    "trovix_default_search_path": (c_char_p, []),
    "trovix_personality_new": (c_void_p, [c_char_p]),
    "trovix_personality_load": (c_int, [c_void_p, c_char_p, diagnostic_fn, c_void_p]),
    "trovix_personality_directory_count": (c_size_t, [c_void_p]),
    "trovix_personality_directory": (c_char_p, [c_void_p, c_size_t]),
    "trovix_personality_free": (None, [c_void_p]),
    "trovix_conversion_new": (c_void_p, [c_void_p]),
    "trovix_conversion_set_flags": (None, [c_void_p, c_uint]),
    "trovix_conversion_set_output": (None, [c_void_p, write_fn, c_void_p]),
    "trovix_conversion_set_diagnostics": (None, [c_void_p, diagnostic_fn, c_void_p]),
    "trovix_conversion_set_picture_directory": (c_int, [c_void_p, c_char_p]),
    "trovix_conversion_set_picture_callback": (None, [c_void_p, picture_fn, c_void_p]),
    "trovix_convert": (c_int, [c_void_p, c_char_p, c_size_t]),
    "trovix_conversion_message": (c_char_p, [c_void_p]),
    "trovix_conversion_line": (c_long, [c_void_p]),
    "trovix_conversion_unclosed_groups": (c_ulong, [c_void_p]),
    "trovix_conversion_texts_stored": (c_ulong, [c_void_p]),
    "trovix_conversion_bytes_allocated": (c_ulong, [c_void_p]),
    "trovix_conversion_free": (None, [c_void_p]),
}


def _candidates() -> list[str]:
    """Where the shared library may be, the first that loads wins:
    $TROVIX_LIBRARY, the one the build or the installation recorded, and
    the name the dynamic loader finds on its own path."""
    found = []
    if os.environ.get("TROVIX_LIBRARY"):
        found.append(os.environ["TROVIX_LIBRARY"])
    try:
        from . import _location
        found.append(_location.library)
    except ImportError:
        pass
    found.append("libtrovix.so.1")
    return found


def _declare(lib):
    for name, (restype, argtypes) in _PROTOTYPES.items():
        fn = getattr(lib, name)
        fn.restype = restype
        fn.argtypes = argtypes
    return lib


def _load() -> tuple:
    errors = []
    for path in _candidates():
        try:
            return _declare(ctypes.CDLL(path)), _declare(ctypes.PyDLL(path))
        except OSError as e:
            errors.append(f"{path}: {e}")
    raise ImportError("trovix: cannot load the trovix library (set TROVIX_LIBRARY to the "
                      "path of libtrovix.so.1):\n  " + "\n  ".join(errors))


lib, quick = _load()


def shared_directory() -> str | None:
    """The directory of the personality files that were built or installed
    with this package, or None when nothing recorded one."""
    try:
        from . import _location
        return _location.share
    except ImportError:
        return None
