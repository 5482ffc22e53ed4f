"""Hostile documents through the text and vt outputs: valid UTF-8 with no
raw control character but those the personality writes itself (for vt only
its own escape sequences), no bidirectional override or isolate left raw in
vt (a terminal does not isolate them: they are shown visibly), and code
points above U+FFFF written as UTF-8 (also in md).

usage: python3 -m hostile.check_terminal path/to/trovix
"""

import os
import re
import shutil
import sys
import tempfile
import unicodedata

from . import common

MODES = ('default', 'noremap', 'inline', 'simple')
REFERENCE = os.path.join(common.REPO, 'tests', 'data', 'personalities', 'rich.rtf')
ESCAPE = re.compile(r'\x1b(\[[0-?]*[ -/]*[@-~]|[@-Z\\-_])')
BIDI = set(range(0x202A, 0x202F)) | set(range(0x2066, 0x206A))
# Characters a document asks for that each of these outputs must hold.
WANTED = {
    'faults/astral.rtf': (('text', 'vt', 'md'), (0x1F600, 0x1D11E, 0x20000)),
}
BIDI_ITEM = 9


def controls(text):
    return {c for c in text if unicodedata.category(c) == 'Cc'}


def own_marks(trovix_bin, personality):
    """The controls and escape sequences the personality writes for a
    document that uses every feature."""
    run = common.trovix(trovix_bin, REFERENCE, personality)
    text = run.out.decode('utf-8', errors='replace')
    sequences = set(m.group(0) for m in ESCAPE.finditer(text))
    return controls(ESCAPE.sub('', text)), sequences


def name(c):
    return 'U+%04X %s' % (ord(c), unicodedata.name(c, ''))


def problems(data, personality, allowed, sequences):
    """(key, message, item or None) for one output."""
    out = []
    try:
        text = data.decode('utf-8')
    except UnicodeDecodeError as e:
        out.append(('utf8', 'not UTF-8: byte 0x%02x at %d' % (data[e.start], e.start), None))
        text = data.decode('utf-8', errors='replace')
    if personality == 'vt':
        foreign = sorted(set(m.group(0) for m in ESCAPE.finditer(text)) - sequences)
        if foreign:
            out.append(('escape', 'escape sequences the personality never writes: %s'
                        % ' '.join(repr(s) for s in foreign[:6]), None))
        text = ESCAPE.sub('', text)
    raw = sorted(controls(text) - allowed)
    if raw:
        out.append(('control', 'raw controls: %s' % ', '.join(name(c) for c in raw[:6]), None))
    if personality == 'vt':
        bidi = sorted({c for c in text if ord(c) in BIDI})
        if bidi:
            out.append(('bidi', 'bidirectional controls written raw: %s' % ' '.join('U+%04X' % ord(c) for c in bidi),
                        BIDI_ITEM))
    return out


def main():
    trovix_bin = os.path.abspath(sys.argv[1])
    report = common.Report('hostile documents in text and on a terminal')
    marks = {p: own_marks(trovix_bin, p) for p in ('text', 'vt')}
    work = tempfile.mkdtemp(prefix='trovix-terminal-')
    try:
        for doc in common.documents():
            report.checked(doc)
            for personality in ('text', 'vt'):
                allowed, sequences = marks[personality]
                for mode in MODES:
                    run = common.trovix(trovix_bin, doc.path, personality, mode, cwd=work)
                    if run.timed_out or run.status != 0:
                        report.fail(doc, mode, 'run', '%s: trovix exited with %d' % (personality, run.status))
                        continue
                    for key, message, item in problems(run.out, personality, allowed, sequences):
                        report.fail(doc, mode, personality + '-' + key, '%s: %s' % (personality, message),
                                    item=item)
            personalities, wanted = WANTED.get(doc.name, ((), ()))
            for personality in personalities:
                run = common.trovix(trovix_bin, doc.path, personality, cwd=work)
                text = run.out.decode('utf-8', errors='replace')
                lacking = [chr(c) for c in wanted if chr(c) not in text]
                if lacking:
                    report.fail(doc, 'default', personality + '-wanted', '%s: lacks %s' % (
                        personality, ', '.join(name(c) for c in lacking)))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return report.finish()


if __name__ == '__main__':
    sys.exit(main())
