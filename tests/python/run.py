"""Runs the unittest tests of one module as one CTest test:
    python3 run.py test_threads
exits 0 when they pass, 1 when one fails, and 77 (CTest's skip) when every
test of the module was skipped, as when the module needs a package that is
not installed (Debian's python3-distributed for the Dask test)."""

import importlib
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))


def main(name: str) -> int:
    try:
        import trovix  # noqa: F401  the package itself is never a reason to skip
    except ImportError as e:
        print(f"run.py: the trovix package does not import: {e}", file=sys.stderr)
        return 1
    suite = unittest.defaultTestLoader.loadTestsFromModule(importlib.import_module(name))
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    if not result.wasSuccessful():
        return 1
    if result.testsRun and len(result.skipped) == result.testsRun:
        return 77
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
