"""Hostile documents through the LaTeX output, compiled by pdflatex with
shell escape off and halting at the first error: it compiles, runs nothing,
leaves no group open,
and the PDF's text (pdftotext) has the words of the text output, no fewer
(a raw % ends a line early, a command eats text) and no more (a file read
in) beyond the title and author that \\maketitle shows.

usage: python3 -m hostile.check_latex path/to/trovix
"""

import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

from . import common, words

MODES = ('default', 'noremap', 'simple')


def generated(work):
    """Documents made for the run: a link whose target is longer than TeX's
    input line (200,000 characters)."""
    path = os.path.join(work, 'long-url.rtf')
    url = 'http://example.org/' + 'abcdefghij' * 20000
    with open(path, 'w') as f:
        f.write('{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times;}}\\pard First words of the document.\\par\n'
                '{\\field{\\*\\fldinst{HYPERLINK "%s"}}{\\fldrslt long}}\\par\n'
                'Last words of the document.\\par\n}\n' % url)
    return [common.Doc(path, 9, 'a link of 200,000 characters', 'generated/long-url.rtf')]


def first_error(log):
    """TeX's first error message with the two lines after it."""
    lines = log.splitlines()
    for i, line in enumerate(lines):
        m = re.match(r'^(?:\)*)!(.*)', line)
        if m:
            rest = [l.strip() for l in lines[i + 1:i + 3] if l.strip()]
            return ' / '.join(['!' + m.group(1)] + rest)[:240]
    return (lines[-1] if lines else 'no log')[:240]


# An error that another item's fault causes, whichever document shows it.
ERROR_ITEMS = ((re.compile(r'\\(therefore|because)\b'), 9),)


def pdf_tokens(text, wanted):
    """The words of pdftotext's output: the converter's boxes for characters
    it cannot write ([U+XXXX]) left out, words hyphenated at a line's end
    joined when the joined word is one of the document's."""
    text = re.sub(r'\[U\+[0-9A-F]{4,6}\]', ' ', text)

    def join(m):
        w = m.group(1) + m.group(2)
        return w if w.lower() in wanted else m.group(0)
    text = re.sub(r'(\w+)-\n(\w+)', join, text)
    return ascii_only(words.tokens(text))


def ascii_only(tokens):
    """LaTeX writes some letters as others that look the same (Greek capital
    alpha as A, omicron as o): only words of ASCII letters and digits are
    compared."""
    return [t for t in tokens if t.isascii()]


def check_one(trovix_bin, pdftotext, doc, mode, work):
    """Failures of one document in one mode, as (key, message)."""
    out = []
    run_dir = os.path.join(work, doc.stem + '-' + mode)
    os.makedirs(run_dir)
    run = common.trovix(trovix_bin, doc.path, 'latex', mode, cwd=run_dir)
    if run.timed_out or run.status != 0:
        return [('run', 'trovix exited with %d: %s' % (run.status, run.err[:200]))]
    open(os.path.join(run_dir, 'doc.tex'), 'wb').write(run.out)
    try:
        p = subprocess.run(['pdflatex', '-no-shell-escape', '-interaction=nonstopmode', '-halt-on-error',
                            'doc.tex'], cwd=run_dir, stdin=subprocess.DEVNULL, capture_output=True, timeout=90)
        failed = p.returncode != 0
        said = (p.stdout + b'\n' + p.stderr).decode('latin-1')
    except subprocess.TimeoutExpired:
        failed, said = True, 'pdflatex did not finish'

    if os.path.exists(os.path.join(run_dir, 'pwned')):
        out.append(('shell', 'latex: a shell command ran'))
    if failed:
        log = os.path.join(run_dir, 'doc.log')
        text = open(log, encoding='latin-1').read() if os.path.exists(log) else ''
        # Some errors reach the terminal only.
        error = first_error(text + '\n' + said)
        item = next((i for pattern, i in ERROR_ITEMS if pattern.search(error)), None)
        out.append(('compile', 'pdflatex fails: %s' % error, item))
        return out
    log = open(os.path.join(run_dir, 'doc.log'), encoding='latin-1').read()
    # TeX only warns of what is still open at the end.
    for m in re.finditer(r'\(\\end occurred (inside a group at level \d+|when .*? was incomplete)\)', log):
        out.append(('groups', 'latex: \\end occurred ' + m.group(1)))
    if not pdftotext:
        return out
    want, _ = words.expected(trovix_bin, doc.path, mode, cwd=run_dir)
    body = ascii_only(words.tokens(want.latex_words))
    pdf = ''
    if os.path.exists(os.path.join(run_dir, 'doc.pdf')):  # none for a document without text
        subprocess.run([pdftotext, '-enc', 'UTF-8', '-nopgbrk', 'doc.pdf', 'doc.txt'], cwd=run_dir,
                       capture_output=True, timeout=60)
        txt = os.path.join(run_dir, 'doc.txt')
        if not os.path.exists(txt):
            return out + [('pdftotext', 'pdftotext cannot read the PDF')]
        pdf = open(txt, encoding='utf-8', errors='replace').read()
    optional = set(ascii_only(words.tokens(' '.join(want.info)))) | {'picture'}
    found = pdf_tokens(pdf, set(body))
    missing, extra = words.compare(body, found, optional)
    for w in [w for w in extra if w.isdigit() and len(w) <= 3]:
        del extra[w]  # page numbers
    # A word longer than a line has no place to break: TeX sets it past the
    # margin and the PDF's text holds it up to the page's edge.
    for w in [w for w in missing if len(w) > 200]:
        cut = next((e for e in extra if len(e) >= 40 and w.startswith(e)), None)
        if cut:
            del missing[w]
            del extra[cut]
    if missing:
        out.append(('missing', 'the PDF misses words of the text output: %s' % words.show(missing)))
    if extra:
        out.append(('extra', 'the PDF has words that are not in the text output: %s' % words.show(extra)))
    return out


def main():
    trovix_bin = os.path.abspath(sys.argv[1])
    if not common.tool('pdflatex'):
        common.skip('pdflatex is not installed')
    pdftotext = common.tool('pdftotext')
    report = common.Report('hostile documents through pdflatex')
    if not pdftotext:
        report.note('pdftotext is not installed: the words of the PDF are not compared')
    work = tempfile.mkdtemp(prefix='trovix-latex-')
    try:
        docs = common.documents() + generated(work)
        jobs = [(d, m) for d in docs for m in MODES]
        for d in docs:
            report.checked(d)
        with concurrent.futures.ThreadPoolExecutor(6) as pool:
            results = pool.map(lambda j: (j, check_one(trovix_bin, pdftotext, j[0], j[1], work)), jobs)
            for (doc, mode), failures in results:
                for key, message, *item in failures:
                    report.fail(doc, mode, key, message, item=item[0] if item else None)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return report.finish()


if __name__ == '__main__':
    sys.exit(main())
