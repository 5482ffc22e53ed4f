"""Hostile documents through the rtf output, read back by pandoc and by
LibreOffice: the output is one group that closes at its end, both readers
take it, and they find the words of the text output, no more and no fewer
(a raw backslash or brace would end the document early or turn text into
control words).

usage: python3 -m hostile.check_rtf path/to/trovix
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
# --inline leaves out the document's frame: only its groups are checked.
FRAGMENT_MODES = ('inline',)


def structure_problems(data, whole=True):
    """Braces of RTF: every group closed, none closed that was not opened, and
    for a whole document nothing after the group that holds it."""
    depth, i, n = 0, 0, len(data)
    ended = None
    while i < n:
        c = data[i:i + 1]
        if c == b'\\':
            m = re.match(rb'\\([a-zA-Z]+)(-?\d+)? ?', data[i:i + 64])
            if m:
                i += len(m.group(0))
                if m.group(1) == b'bin' and m.group(2):
                    i += max(0, int(m.group(2)))
                continue
            i += 4 if data[i + 1:i + 2] == b"'" else 2
            continue
        if c == b'{':
            if ended is not None and whole:
                return ['text after the end of the document (byte %d of %d)' % (ended, n)]
            depth += 1
        elif c == b'}':
            depth -= 1
            if depth < 0:
                return ['a } at byte %d closes a group that was never opened' % i]
            if depth == 0:
                ended = i + 1
        elif ended is not None and whole and not c.isspace():
            return ['text after the end of the document (byte %d of %d)' % (ended, n)]
        i += 1
    if depth:
        return ['%d group%s left open at the end' % (depth, '' if depth == 1 else 's')]
    if whole and not data.lstrip().startswith(b'{\\rtf'):
        return ['the output does not begin with {\\rtf']
    return []


def main():
    trovix_bin = os.path.abspath(sys.argv[1])
    pandoc = common.tool('pandoc')
    soffice = common.tool('soffice') or common.tool('libreoffice')
    if not pandoc and not soffice:
        common.skip('neither pandoc nor LibreOffice is installed')
    report = common.Report('hostile documents read back from rtf')
    for name, have in (('pandoc', pandoc), ('LibreOffice', soffice)):
        if not have:
            report.note('%s is not installed: it does not read the output back' % name)
    work = tempfile.mkdtemp(prefix='trovix-rtf-')
    try:
        jobs = []
        for doc in common.documents():
            report.checked(doc)
            for mode in MODES + FRAGMENT_MODES:
                run_dir = os.path.join(work, 'runs', doc.stem + '-' + mode)
                os.makedirs(run_dir)
                run = common.trovix(trovix_bin, doc.path, 'rtf', mode, cwd=run_dir)
                if run.timed_out or run.status != 0:
                    report.fail(doc, mode, 'run', 'trovix exited with %d: %s' % (run.status, run.err[:200]))
                    continue
                for p in structure_problems(run.out, whole=mode not in FRAGMENT_MODES):
                    report.fail(doc, mode, 'structure', 'rtf: ' + p)
                if mode in FRAGMENT_MODES:
                    continue
                path = os.path.join(work, 'out', '%s-%s.rtf' % (doc.stem, mode))
                os.makedirs(os.path.dirname(path), exist_ok=True)
                open(path, 'wb').write(run.out)
                want, _ = words.expected(trovix_bin, doc.path, mode, cwd=run_dir)
                jobs.append((doc, mode, path, want))

        def read_pandoc(job):
            doc, mode, path, want = job
            p = subprocess.run([pandoc, '-f', 'rtf', '-t', 'plain', '--wrap=none', path],
                               capture_output=True, timeout=60)
            if p.returncode != 0:
                return job, None, p.stderr.decode('utf-8', 'replace').strip()[:160]
            return job, p.stdout.decode('utf-8', 'replace'), None

        results = {}
        if pandoc:
            with concurrent.futures.ThreadPoolExecutor(4) as pool:
                for job, text, error in pool.map(read_pandoc, jobs):
                    results[('pandoc', job[2])] = (text, error)
        if soffice:
            # One LibreOffice for all, with a profile of its own.
            out_dir = os.path.join(work, 'office')
            subprocess.run([soffice, '-env:UserInstallation=file://' + os.path.join(work, 'office-profile'),
                            '--headless', '--convert-to', 'txt:Text (encoded):UTF8', '--outdir', out_dir]
                           + [j[2] for j in jobs], stdin=subprocess.DEVNULL, capture_output=True, timeout=240)
            for job in jobs:
                txt = os.path.join(out_dir, os.path.basename(job[2])[:-4] + '.txt')
                if os.path.exists(txt):
                    results[('LibreOffice', job[2])] = (open(txt, encoding='utf-8-sig', errors='replace').read(), None)
                else:
                    results[('LibreOffice', job[2])] = (None, 'no text came out')

        for doc, mode, path, want in jobs:
            for reader in ('pandoc', 'LibreOffice'):
                if (reader, path) not in results:
                    continue
                text, error = results[(reader, path)]
                if text is None:
                    report.fail(doc, mode, reader, '%s cannot read the rtf output: %s' % (reader, error))
                    continue
                missing, extra = words.compare(words.tokens(want.link_words), words.tokens(text),
                                               optional=('picture',))
                if reader == 'pandoc':
                    # pandoc reads each half of a \u surrogate pair alone (LibreOffice
                    # joins them): characters above U+FFFF are LibreOffice's to check.
                    for w in [w for w in missing if any(ord(ch) > 0xFFFF for ch in w)]:
                        del missing[w]
                if missing:
                    report.fail(doc, mode, reader + '-missing',
                                '%s misses words of the text output: %s' % (reader, words.show(missing)))
                if extra:
                    report.fail(doc, mode, reader + '-extra',
                                '%s finds words that are not in the text output: %s' % (reader, words.show(extra)))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return report.finish()


if __name__ == '__main__':
    sys.exit(main())
