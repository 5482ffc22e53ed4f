"""trovix: converts RTF documents to HTML, text, LaTeX, Markdown, terminal
text and RTF, through the trovix library (libtrovix.so.1).

    import trovix
    html = trovix.convert("letter.rtf").text          # one document
    converter = trovix.Converter("text")              # many: load once
    for path in paths:
        result = converter.convert(path, pictures="out/pictures")

convert() and Converter.convert() return a Result (.text, .data, .pictures,
.warnings) and raise TrovixError (.status, .message, .line) for a document
that cannot be converted.  trovix.dask converts whole folders on a Dask
cluster; `python3 -m trovix` is a small command line.
"""

from ._convert import (Converter, PersonalityError, Result, TrovixError, convert,
                       default_search_path, version)

__all__ = ["Converter", "PersonalityError", "Result", "TrovixError", "convert",
           "default_search_path", "version"]
__version__ = version()
