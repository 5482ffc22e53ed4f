"""Real readers of trovix's output for hostile documents.

tests/scripts/hostile_*.sh run the modules of this package on the documents
listed in tests/data/hostile/cases.tsv:

  check_browser   HTML, and Markdown and rtf read by pandoc, in headless
                  Chromium with every link clicked
  check_rtf       the rtf output read back by pandoc and LibreOffice
  check_latex     the LaTeX output through pdflatex and pdftotext
  check_terminal  the text and vt outputs: controls, bidirectional
                  controls, code points above U+FFFF
  check_limits    output, pictures and time that grow with the document

Each failure is reported under the item of the fault it shows.  The items
whose fault is mended make a check fail (common.FIXED_BY_DEFAULT, or the
list in TROVIX_HOSTILE_FIXED); TROVIX_HOSTILE_STRICT=1 makes every item
count.  A check skips (77) when its reader is not installed.
"""
