"""Hostile documents that make the output, the pictures or the time grow:
--debug dumps each font table's own fonts once (not every font seen so far),
the pictures of one document are capped (10,000) with the rest reported as
dropped, and a group end that changes the encoding costs about what any
other group end costs.

usage: python3 -m hostile.check_limits path/to/trovix
"""

import os
import re
import shutil
import sys
import tempfile
import time

from . import common

PERSONALITIES = ('html', 'text', 'latex', 'rtf', 'md', 'vt')
PICTURE_CAP = 10000
FONTS = r'{\fonttbl{\f0 Times;}{\f1\fcharset238 Arial CE;}{\f2\fcharset204 Arial Cyr;}}'


def write(path, text):
    with open(path, 'w', encoding='latin-1') as f:
        f.write(text)
    return path


def font_tables(work, tables):
    body = ''.join(r'{\fonttbl{\f%d\fswiss Face%05d;}}' % (t + 1, t + 1) for t in range(tables))
    return write(os.path.join(work, 'tables-%d.rtf' % tables),
                 r'{\rtf1\ansi\deff0{\fonttbl{\f0 Times;}}' + body + r'\pard Words.\par}')


def check_font_dump(report, trovix_bin, work):
    """Each font of the small document's five tables once in the dump, and
    the output growing with the number of tables, not with its square."""
    doc = next(d for d in common.documents() if d.name == 'faults/debug-font-tables.rtf')
    report.checked(doc)
    def counts(data):
        found = {}
        for name in re.findall(rb'Dumpface\d\d', data):
            found[name.decode()] = found.get(name.decode(), 0) + 1
        return found

    for p in PERSONALITIES:
        # What --debug adds to the output: the output without it names the
        # fonts too (the rtf output has its own font table).
        plain = counts(common.trovix(trovix_bin, doc.path, p, cwd=work).out)
        debug = counts(common.trovix(trovix_bin, doc.path, p, 'debug', cwd=work).out)
        dumped = {n: c - plain.get(n, 0) for n, c in debug.items()}
        repeated = sorted(n for n, c in dumped.items() if c > 1)
        if repeated:
            report.fail(doc, 'debug', 'dump-' + p, '%s: fonts dumped more than once: %s (%s times)' % (
                p, ' '.join(repeated[:4]), '/'.join(str(dumped[n]) for n in repeated[:4])))
    generated = common.Doc(font_tables(work, 0), 7, 'font tables', 'generated/font-tables.rtf')
    sizes = {}
    for n in (0, 400, 800):
        run = common.trovix(trovix_bin, font_tables(work, n), 'html', 'debug', cwd=work, timeout=120)
        sizes[n] = len(run.out)
    first, second = sizes[400] - sizes[0], sizes[800] - sizes[400]
    # Linear: the second 400 tables add what the first 400 added.
    if second > 1.5 * first + 4096:
        report.fail(generated, 'debug', 'dump-growth',
                    'html: 400 font tables write %d bytes, 400 more %d bytes more' % (first, second))


def check_picture_cap(report, trovix_bin, work):
    n = PICTURE_CAP + 50
    path = write(os.path.join(work, 'pictures.rtf'),
                 r'{\rtf1\ansi ' + r'{\pict\pngblip\picw1\pich1 89504e47}' * n + r' Words after.\par}')
    doc = common.Doc(path, 7, 'too many pictures', 'generated/%d-pictures.rtf' % n)
    report.checked(doc)
    out_dir = os.path.join(work, 'pictures')
    os.makedirs(out_dir)
    run = common.trovix(trovix_bin, path, 'text', cwd=out_dir, timeout=120)
    written = len(os.listdir(out_dir))
    if run.timed_out or run.status != 0:
        report.fail(doc, 'default', 'cap-run', 'trovix exited with %d' % run.status)
    if written > PICTURE_CAP:
        report.fail(doc, 'default', 'cap', '%d picture files written for %d pictures (cap %d)'
                    % (written, n, PICTURE_CAP))
    if written < n and 'picture' not in run.err:
        report.fail(doc, 'default', 'cap-report', 'the dropped pictures are not reported: %r' % run.err[:200])
    if b'Words after.' not in run.out:
        report.fail(doc, 'default', 'cap-text', 'the text after the pictures is lost')


def best_time(trovix_bin, path, work, runs=3):
    best = None
    for _ in range(runs):
        start = time.monotonic()
        common.trovix(trovix_bin, path, 'text', cwd=work, timeout=120)
        t = time.monotonic() - start
        best = t if best is None else min(best, t)
    return best


def check_encoding_switches(report, trovix_bin, work):
    groups = 500000
    switching = write(os.path.join(work, 'switching.rtf'),
                      r'{\rtf1\ansi\deff0' + FONTS + r"{\f1 a\'e9}{\f2 b\'e9}" * (groups // 2) + '}')
    plain = write(os.path.join(work, 'plain.rtf'),
                  r'{\rtf1\ansi\deff0' + FONTS + r"{\b a\'e9}{\i b\'e9}" * (groups // 2) + '}')
    doc = common.Doc(switching, 8, 'encoding switches', 'generated/%d-encoding-switches.rtf' % groups)
    report.checked(doc)
    t_switch = best_time(trovix_bin, switching, work)
    t_plain = best_time(trovix_bin, plain, work)
    # Sanitizer builds run slower, but both documents alike.
    report.note('%d group ends: %.2f s with a change of encoding, %.2f s without' % (groups, t_switch, t_plain))
    if t_switch > 8 * t_plain + 1.0:
        report.fail(doc, 'default', 'switch', '%d group ends that change the encoding take %.2f s, '
                    'the same without the change %.2f s' % (groups, t_switch, t_plain))


def main():
    trovix_bin = os.path.abspath(sys.argv[1])
    report = common.Report('hostile documents that make the output grow')
    work = tempfile.mkdtemp(prefix='trovix-limits-')
    try:
        check_font_dump(report, trovix_bin, work)
        check_picture_cap(report, trovix_bin, work)
        check_encoding_switches(report, trovix_bin, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return report.finish()


if __name__ == '__main__':
    sys.exit(main())
