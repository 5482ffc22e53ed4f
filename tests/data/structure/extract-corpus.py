#!/usr/bin/env python3
"""Cuts the corpus-*.rtf fixtures out of the shared corpus.

    python3 extract-corpus.py [CORPUS_DIR]
    (default: $TROVIX_CORPUS, else shared/corpus next to the checkout, as golden.py has it)

Each fixture keeps its writer's bytes for one construct: the document's own
opening (everything before its first header group), the header groups the
construct needs, trimmed to the fonts, styles and lists the kept body uses,
and one or more byte ranges of the body, copied as they are.  Nothing inside
a kept range is rewritten; the README says what each one holds.  A fixture
marked whole is the corpus file itself (it is already that small).
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# name, source, header groups to keep, body ranges (first byte string .. last
# byte string, both included; a range may give a third item, the occurrence of
# the start string to use), or None for the whole file.
FIXTURES = [
    # Lists
    ("corpus-list-word.rtf", "tika/testRTFVarious.rtf",
     ["fonttbl", "colortbl", "stylesheet", "listtable", "listoverridetable"],
     [(b"{\\rtlch\\fcs1 \\af31507 \\ltrch\\fcs0 \\insrsid10055055 Here is a list:",
       b"Number bullet 3\n\\par }")]),
    ("corpus-list-word-nested.rtf", "pandoc/list_complex.rtf",
     ["fonttbl", "colortbl", "stylesheet", "listtable", "listoverridetable"],
     [(b"{\\listtext", b"Eight Continue\r\n\\par }")]),
    ("corpus-list-wordpad.rtf", "libreoffice/tdf104085.rtf", None, b"}\r\n"),
    ("corpus-list-textedit.rtf", "pandoc/list_simple.rtf", None, None),
    ("corpus-list-legacy.rtf", "pandoc/list_legacy.rtf", None, None),
    # Headings
    ("corpus-heading-word.rtf", "pandoc/heading.rtf",
     ["fonttbl", "colortbl", "stylesheet"],
     [(b"\\pard\\plain \\ltrpar\\s1\\ql", b"Paragraph\n\\par }")]),
    # Tables
    ("corpus-table-word.rtf", "tika/testRTFVarious.rtf",
     ["fonttbl", "colortbl", "stylesheet"],
     [(b"\\trowd \\irow0", b"\\cellx9468\\row }")]),
    ("corpus-table-wordpad.rtf", "tika/testRTFTableCellSeparation.rtf", None, None),
    ("corpus-table-vmerge-word97.rtf", "libreoffice/tdf107413.rtf",
     ["fonttbl", "colortbl"],
     [(b"\\trowd \\trgaph108 \\trrh267", b"{SINMEL100837      \\cell }\\pard \\widctlpar \\intbl \\adjustright {\\row }")]),
    ("corpus-table-nested-xslfo.rtf", "libreoffice/rhbz1065629.rtf", None, None),
    ("corpus-table-nested-word.rtf", "libreoffice/fdo51916.rtf",
     ["fonttbl", "colortbl"],
     # The outer row's properties (Word repeats them after the nested table),
     # then the row whose second cell holds the nested table.
     [(b"\\trowd \\irow13", b"\\cellx9662"),
      (b"\\pard \\ltrpar\\ql \\li0\\ri0\\nowidctlpar\\intbl\\wrapdefault\\faauto\\rin0\\lin0 \n{\\rtlch\\fcs1 \\af0\\afs20 \n",
       b"\\cellx9662\\row \\ltrrow}")]),
    # Links and fields
    ("corpus-link-word.rtf", "tika/testRTFVarious.rtf",
     ["fonttbl", "colortbl", "stylesheet"],
     [(b"{\\field{\\*\\fldinst {\\rtlch\\fcs1 \\af31507 \\ltrch\\fcs0 \\insrsid4535536  HYPERLINK",
       b"This is a hyperlink}}}")]),
    ("corpus-link-word-toc.rtf", "libreoffice/fdo82071.rtf", None, None),
    ("corpus-link-outlook.rtf", "tika/testRTFHyperlink.rtf",
     ["fonttbl", "colortbl"],
     [(b"\\uc1\\pard\\plain\\deftab360", b"{\\*\\htmltag50 <BODY LINK=\"#7C5828\" ALINK=\"#7C5828\" VLINK=\"#7C5828\">}\n"),
      (b"{\\*\\htmltag244 <ID ID=\"FAQHelp\">}", b"{\\*\\htmltag92 </a>}. To get answers to additional questions you might have, type your questions into the \n")]),
    ("corpus-link-lo.rtf", "libreoffice/tdf141964_numId0.rtf",
     ["fonttbl", "colortbl", "stylesheet", "listtable", "listoverridetable"],
     [(b"\\pard\\pard\\plain \\sb240", b"Weblinks}} }")]),
    ("corpus-link-bookmark-pandoc.rtf", "pandoc/bookmark.rtf", None, None),
    ("corpus-field-nested-macword.rtf", "libreoffice/tdf104079.rtf", None, None),
    # Notes and annotations
    ("corpus-footnote-word.rtf", "tika/testRTFVarious.rtf",
     ["fonttbl", "colortbl", "stylesheet"],
     [(b"{\\rtlch\\fcs1 \\af31507 \\ltrch\\fcs0 \\insrsid4535536 Footnote appears here}",
       b" This is a footnote.}}}")]),
    ("corpus-footnote-pandoc.rtf", "pandoc/footnote.rtf", None, None),
    ("corpus-endnote-lo53.rtf", "libreoffice/tdf130817.rtf",
     ["fonttbl", "colortbl", "stylesheet"],
     [(b"\\aftnstart1\\aftnnrlc\r\n", b"standard}\r\n\\par ")]),
    ("corpus-annotation.rtf", "libreoffice/fdo38244.rtf", None, None),
    # Hidden text
    ("corpus-hidden-word.rtf", "pandoc/formatting.rtf",
     ["fonttbl", "colortbl", "stylesheet"],
     [(b"{\\rtlch\\fcs1 \\af4 \\ltrch\\fcs0 \\f4\\insrsid14113975 \\hich\\af4\\dbch\\af31505\\loch\\f4 This is a test of }",
       b"\\f4\\insrsid14113975 \r\n\\par }")]),
    # Headers and footers
    ("corpus-header-word.rtf", "tika/testRTFVarious.rtf",
     ["fonttbl", "colortbl", "stylesheet", "headerr", "footerr"],
     [(b"{\\rtlch\\fcs1 \\af31507 \\ltrch\\fcs0 \\b\\insrsid14556934\\charrsid14556934 Bold}",
       b"subscript}{\\rtlch\\fcs1 \\af31507 \\ltrch\\fcs0 \\insrsid14556934 \n\\par }")]),
    ("corpus-footer-first.rtf", "libreoffice/footer-para.rtf", None, None),
    # Text boxes and pictures in shapes
    ("corpus-textbox-word.rtf", "tika/testRTFVarious.rtf",
     ["fonttbl", "colortbl", "stylesheet"],
     [(b"{\\rtlch\\fcs1 \\af31507 \\ltrch\\fcs0 \n\\lang1024\\langfe1024\\noproof\\langfenp1028\\insrsid4535536 {\\shp",
       b"\\dplinecob0}}}}")]),
    ("corpus-picture-shape-word.rtf", "libreoffice/fdo80924.rtf", None, None),
    ("corpus-picture-bin.rtf", "libreoffice/fdo70221.rtf", None, None),
    # Fields that hold other text
    ("corpus-eq-lo.rtf", "libreoffice/tdf49073.rtf",
     ["fonttbl", "colortbl", "stylesheet"],
     [(b"\\pgndec\\pard\\plain \\s0\\qj", b"\\uc1 \r\n\\par ")]),
]


def groups(data, start, end, depth_wanted):
    """(start, end) of every group opening at depth_wanted between start and end."""
    found, depth, opened, i = [], 0, [], start
    while i < end:
        c = data[i]
        if c == 0x5C:  # backslash: skip the escaped byte, and \binN data
            m = re.match(rb"\\bin(\d+) ?", data[i:i + 20])
            i += (m.end() + int(m.group(1))) if m else 2
            continue
        if c == 0x7B:
            depth += 1
            opened.append(i)
        elif c == 0x7D:
            s = opened.pop() if opened else i
            if depth == depth_wanted:
                found.append((s, i + 1))
            depth -= 1
        i += 1
    return sorted(found)


def name_of(group):
    m = re.match(rb"\{\s*(?:\\\*\s*)?\\([a-z]+)", group)
    return m.group(1).decode() if m else ""


def numbers(pattern, data):
    return {int(n) for n in re.findall(pattern, data)}


def trim_entries(group, keep):
    """The group with only the inner groups keep() accepts (text between them kept)."""
    inner = groups(group, 0, len(group), 2)
    out, last = [], 0
    for s, e in inner:
        out.append(group[last:s])
        if keep(group[s:e]):
            out.append(group[s:e])
        else:  # the line end after a dropped entry goes with it
            e += len(group[e:]) - len(group[e:].lstrip(b"\r\n"))
        last = e
    out.append(group[last:])
    return b"".join(out)


def used_fonts(data):
    fonts = numbers(rb"\\a?f(\d+)(?![0-9])", data)
    fonts |= numbers(rb"\\a?deff(\d+)", data)
    fonts |= numbers(rb"\\stshf[a-z]*(\d+)", data)
    return fonts


def used_styles(body, sheet_entries):
    want = numbers(rb"\\(?:s|cs|ts|yts)(\d+)(?![0-9])", body) | {0}
    by_number = {}
    for e in sheet_entries:
        m = re.search(rb"\\(?:\*\\)?(?:s|cs|ts|ds)(\d+)(?![0-9])", e)
        by_number.setdefault(int(m.group(1)) if m else 0, e)
    todo = list(want)
    while todo:  # the styles these are based on
        n = todo.pop()
        for b in numbers(rb"\\sbasedon(\d+)", by_number.get(n, b"")):
            if b not in want:
                want.add(b)
                todo.append(b)
    return want


def cut(data, wanted, ranges):
    tops = groups(data, 0, len(data), 2)
    body = []
    for r in ranges:
        first, last = r[0], r[1]
        nth = r[2] if len(r) > 2 else 0
        s = -1
        for _ in range(nth + 1):
            s = data.index(first, s + 1)
        e = data.index(last, s) + len(last)
        body.append(data[s:e])
    body = b"".join(body)
    head = {name_of(data[s:e]): data[s:e] for s, e in tops if name_of(data[s:e]) in wanted}
    missing = [h for h in wanted if h not in head]
    if missing:
        raise SystemExit(f"header groups not found: {missing}")
    opening = data[:tops[0][0]]
    # Lists: the overrides the body uses, and the lists they point at.
    lists = set()
    if "listoverridetable" in head:
        ls = numbers(rb"\\ls(\d+)(?![0-9])", body)
        def keep_override(g):
            m = re.search(rb"\\ls(\d+)(?![0-9])", g)
            if m and int(m.group(1)) in ls:
                lists.update(numbers(rb"\\listid(-?\d+)", g))
                return True
            return False
        head["listoverridetable"] = trim_entries(head["listoverridetable"], keep_override)
    if "listtable" in head:
        head["listtable"] = trim_entries(
            head["listtable"],
            lambda g: bool(numbers(rb"\\listid(-?\d+)", g) & lists))
    if "stylesheet" in head:
        sheet = head["stylesheet"]
        entries = [sheet[s:e] for s, e in groups(sheet, 0, len(sheet), 2)]
        want = used_styles(body, entries)
        def keep_style(g):
            m = re.search(rb"\\(?:\*\\)?(?:s|cs|ts|ds)(\d+)(?![0-9])", g)
            return (int(m.group(1)) if m else 0) in want
        head["stylesheet"] = trim_entries(sheet, keep_style)
    if "fonttbl" in head:
        others = opening + body + b"".join(v for k, v in head.items() if k != "fonttbl")
        fonts = used_fonts(others)
        def keep_font(g):
            m = re.search(rb"\\f(\d+)(?![0-9])", g)
            return m is not None and int(m.group(1)) in fonts
        head["fonttbl"] = trim_entries(head["fonttbl"], keep_font)
    nl = b"\r\n" if b"\r\n" in data else b"\n"
    parts = [opening.rstrip(b"\r\n")] + [head[h] for h in wanted] + [body]
    return nl.join(parts) + nl + b"}" + nl


def balanced(data):
    depth, i = 0, 0
    while i < len(data):
        c = data[i]
        if c == 0x5C:
            m = re.match(rb"\\bin(\d+) ?", data[i:i + 20])
            i += (m.end() + int(m.group(1))) if m else 2
            continue
        depth += (c == 0x7B) - (c == 0x7D)
        if depth < 0 or (depth == 0 and i < len(data) - 1 and data[i + 1:].strip()):
            return False
        i += 1
    return depth == 0


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
    corpus = argv[0] if argv else os.environ.get(
        "TROVIX_CORPUS", os.path.join(root, "..", "shared", "corpus"))
    for name, src, head, ranges in FIXTURES:
        with open(os.path.join(corpus, src), "rb") as f:
            data = f.read()
        if head is None:  # the whole file; ranges, if given, is a tail to keep it at
            out = data if ranges is None else data[:data.rindex(ranges) + len(ranges)]
        else:
            out = cut(data, head, ranges)
        if not balanced(out):
            raise SystemExit(f"{name}: braces do not balance")
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(out)
        print(f"{name}\t{src}\t{len(out)} of {len(data)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
