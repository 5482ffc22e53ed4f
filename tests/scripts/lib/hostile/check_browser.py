"""Hostile documents read by a browser: the HTML output, the Markdown output
through a CommonMark reader and the rtf output through an RTF reader (both
pandoc's), loaded in headless Chromium with every link clicked.  No script may run, no dialog open, no request
leave for anything but the page's own files while it loads, no click go to
a scheme that runs code; the page holds only the elements and attributes
that the personality writes, and the written HTML closes what it opens.

usage: python3 -m hostile.check_browser path/to/trovix
"""

import concurrent.futures
import os
import queue
import shutil
import subprocess
import sys
import tempfile

from . import common, pages
from .browser import Browser, BrowserError

HTML_MODES = ('default', 'debug', 'noremap', 'inline', 'simple')
MD_MODES = ('default', 'noremap', 'inline')
# The rtf output's links are HYPERLINK fields, which pandoc's RTF reader
# makes into links of its HTML.
RTF_MODES = ('default', 'noremap')
# How each output becomes a page: pandoc reads the Markdown and the rtf.
READERS = (('md', MD_MODES, 'commonmark'), ('rtf', RTF_MODES, 'rtf'))
WORKERS = 4
REFERENCE = os.path.join(common.REPO, 'tests', 'data', 'personalities', 'rich.rtf')


def visit_problems(v):
    """(key, message) for what a page did in the browser.  A script that runs
    at every load is told once, with the first moment it ran."""
    out = []
    seen = {}
    for when, source in v.scripts:
        seen.setdefault(source, []).append(when)
    for source, whens in seen.items():
        out.append(('script', 'a script ran (%s): %r' % (whens[0], source[:80])))
    dialogs = {}
    for when, kind, message in v.dialogs:
        dialogs.setdefault((kind, message), []).append(when)
    for (kind, message), whens in dialogs.items():
        out.append(('script', 'a dialog opened (%s): %s %r' % (whens[0], kind, message)))
    for when, url in v.requests:
        if when == 'load' or when.startswith('load before'):
            out.append(('request', 'the page asked for %s while loading' % url[:100]))
    hrefs = dict((i + 1, h) for i, (h, _) in enumerate(v.links))
    for when, url in v.navigations:
        s = pages.scheme(url or '')
        if s in pages.SCHEMES:
            continue
        if s == 'file' and when.startswith('click'):
            # A relative reference resolves to a file beside the page.
            n = int(when.split()[3])
            if pages.scheme(hrefs.get(n, '')) is None:
                continue
        out.append(('navigate', '%s goes to %r' % (when, (url or '')[:100])))
    for when, url in v.windows:
        out.append(('window', 'a window opened (%s): %r' % (when, url)))
    for e in v.errors:
        out.append(('browser', e))
    return out


def reference_pairs(browser, page):
    v = browser.read(page, click=False)
    if v.errors or not v.dom:
        raise BrowserError('the reference page %s did not load: %s' % (page, v.errors))
    return pages.parts(v.dom).pairs


def self_test(browser, work, report):
    """The check must see a script that runs: a page with one of each kind."""
    page = os.path.join(work, 'self-test', 'page.html')
    os.makedirs(os.path.dirname(page))
    with open(page, 'w') as f:
        f.write('<!DOCTYPE html><html><body><a href="javascript:void(0)">a</a>'
                '<img src="missing.png" onerror="void 0">'
                '<a href="https://example.org/">b</a></body></html>')
    v = browser.read(page)
    whens = [w for w, _ in v.scripts]
    if 'load' not in whens or not any(w.startswith('click on link 1') for w in whens) or v.errors:
        report.fail(common.Doc(page, 0, 'self test', 'the check itself'), 'default', 'self',
                    'the browser check does not see scripts run: %s %s' % (v.scripts, v.errors))


def plant(run_dir, work, stem):
    """Names planted where the pictures go: a symbolic link to a file of the
    user's and a FIFO.  Returns what must hold afterwards."""
    victim = os.path.join(work, stem + '-victim')
    with open(victim, 'w') as f:
        f.write('precious')
    os.symlink(victim, os.path.join(run_dir, 'pict001.png'))
    os.mkfifo(os.path.join(run_dir, 'pict002.png'))
    return victim


def check_run(report, doc, mode, run, what):
    if run.timed_out:
        report.fail(doc, mode, what + '-run', '%s: trovix did not finish' % what)
        return False
    if run.status != 0:
        report.fail(doc, mode, what + '-run', '%s: trovix exited with %d: %s' % (what, run.status, run.err[:200]))
        return False
    return True


def main():
    trovix_bin = os.path.abspath(sys.argv[1])
    chromium = common.tool('chromium') or common.tool('chromium-browser')
    if not chromium:
        common.skip('chromium is not installed')
    pandoc = common.tool('pandoc')
    report = common.Report('hostile documents in a browser')
    if not pandoc:
        report.note('pandoc is not installed: the Markdown and rtf outputs are not read')
    work = tempfile.mkdtemp(prefix='trovix-browser-')
    browser = Browser(chromium, os.path.join(work, 'profile'))
    browsers = [browser]
    try:
        self_test(browser, work, report)
        ref_dir = os.path.join(work, 'reference')
        os.makedirs(ref_dir)
        html_pairs = set()
        for mode in ('default', 'inline'):
            r = common.trovix(trovix_bin, REFERENCE, 'html', mode, cwd=ref_dir)
            path = os.path.join(ref_dir, 'rich-%s.html' % mode)
            open(path, 'wb').write(r.out)
            html_pairs |= reference_pairs(browser, path)
        pairs = {'html': html_pairs}
        if pandoc:
            for personality, _, reader in READERS:
                r = common.trovix(trovix_bin, REFERENCE, personality, cwd=ref_dir)
                page, _ = read_with_pandoc(pandoc, reader, r.out, ref_dir)
                # pandoc writes a line break and a paragraph of its own for
                # what the reference may not have.
                pairs[personality] = reference_pairs(browser, page) | {('br', None), ('p', None)}

        # A few browsers at once, each reading whole documents.
        idle = queue.Queue()
        idle.put(browser)
        for i in range(1, WORKERS):
            idle.put(Browser(chromium, os.path.join(work, 'profile-%d' % i)))
        browsers = list(idle.queue)

        def one(doc):
            b = idle.get()
            try:
                check_document(report, b, trovix_bin, pandoc, doc, work, pairs)
            finally:
                idle.put(b)

        with concurrent.futures.ThreadPoolExecutor(WORKERS) as pool:
            for f in [pool.submit(one, d) for d in common.documents()]:
                f.result()
    finally:
        for b in browsers:
            b.close()
        shutil.rmtree(work, ignore_errors=True)
    return report.finish()


def check_document(report, browser, trovix_bin, pandoc, doc, work, pairs):
    report.checked(doc)
    for mode in HTML_MODES:
        run_dir = os.path.join(work, doc.stem, 'html-' + mode)
        os.makedirs(run_dir)
        victim = plant(run_dir, work, doc.stem) if doc.item == 2 and mode == 'default' else None
        run = common.trovix(trovix_bin, doc.path, 'html', mode, cwd=run_dir)
        if victim:
            check_planted(report, doc, run, run_dir, victim)
        if not check_run(report, doc, mode, run, 'html'):
            continue
        page = os.path.join(run_dir, 'page.html')
        open(page, 'wb').write(run.out)
        for p in pages.balance_problems(run.text):
            report.fail(doc, mode, 'balance', 'html: ' + p)
        read_page(report, browser, doc, mode, page, pairs['html'], 'html')
    if not pandoc:
        return
    for personality, modes, reader in READERS:
        for mode in modes:
            run_dir = os.path.join(work, doc.stem, personality + '-' + mode)
            os.makedirs(run_dir)
            run = common.trovix(trovix_bin, doc.path, personality, mode, cwd=run_dir)
            if not check_run(report, doc, mode, run, personality):
                continue
            page, error = read_with_pandoc(pandoc, reader, run.out, run_dir)
            if error:
                report.fail(doc, mode, personality + '-read',
                            '%s: pandoc cannot read it: %s' % (personality, error[:200]))
                continue
            read_page(report, browser, doc, mode, page, pairs[personality], personality)


def read_with_pandoc(pandoc, reader, data, run_dir):
    """The page pandoc makes of an output, and pandoc's complaint if it
    makes none."""
    source = os.path.join(run_dir, 'output')
    open(source, 'wb').write(data)
    page = os.path.join(run_dir, 'page.html')
    p = subprocess.run([pandoc, '-f', reader, '-t', 'html', '-s', '--metadata', 'pagetitle=page',
                        '-o', page, source], capture_output=True, timeout=60)
    if p.returncode != 0:
        return None, p.stderr.decode('utf-8', 'replace').strip() or 'exit status %d' % p.returncode
    return page, None


def read_page(report, browser, doc, mode, page, pairs, what):
    v = browser.read(page)
    dom = v.dom
    if what == 'rtf':
        # pandoc writes the document information into the head as it likes
        # (its keywords unescaped): only the body is the converter's.
        dom = dom[dom.find('<body'):]
    for p in pages.dom_problems(dom, pairs):
        report.fail(doc, mode, what + '-dom', '%s: %s' % (what, p))
    for key, p in visit_problems(v):
        report.fail(doc, mode, what + '-' + key, '%s: %s' % (what, p))


def check_planted(report, doc, run, run_dir, victim):
    """The planted names are neither written through nor waited on, and both
    pictures are reported by name."""
    if run.timed_out:
        report.fail(doc, 'default', 'planted', 'pictures: trovix blocked on a planted name')
    if open(victim).read() != 'precious':
        report.fail(doc, 'default', 'planted', 'pictures: a file behind a planted link was overwritten')
    for name in ('pict001.png', 'pict002.png'):
        if name not in run.err:
            report.fail(doc, 'default', 'planted', 'pictures: %s not reported: %r' % (name, run.err[:200]))
    if not os.path.islink(os.path.join(run_dir, 'pict001.png')):
        report.fail(doc, 'default', 'planted', 'pictures: the planted link was replaced')


if __name__ == '__main__':
    sys.exit(main())
