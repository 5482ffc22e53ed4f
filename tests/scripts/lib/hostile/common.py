"""What the real-reader checks of hostile documents share.

The documents are listed in tests/data/hostile/cases.tsv with the fault that
each attacks (an item of the list of faults of the hostile-input review; 0
for the faults mended before it).  A check reports every failure under its
item, and fails only for the items whose fault is mended: 0 to 8 unless
TROVIX_HOSTILE_FIXED names others, every item when TROVIX_HOSTILE_STRICT=1.
"""

import collections
import os
import re
import subprocess
import sys
import tempfile

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '../../../..'))
HOSTILE = os.path.join(REPO, 'tests', 'data', 'hostile')
SHARE = os.environ.get('TROVIX_SHARE', os.path.join(REPO, 'share')).rstrip('/') + '/'
FIXED_BY_DEFAULT = '0 1 2 3 4 5 6 7 8'

# The modes a document is converted in, with their options.  A failure that
# only one of the modes that change the writing of characters shows belongs
# to item 5: characters that would be markup are escaped in every mode.
MODES = {
    'default': [],
    'debug': ['--debug'],
    'noremap': ['--noremap'],
    'inline': ['--inline'],
    'simple': ['--simple'],
}
ESCAPING_MODES = ('noremap', 'inline', 'simple')
ESCAPING_ITEM = 5


class Doc:
    def __init__(self, path, item, about, name=None):
        self.path = path
        self.item = item
        self.about = about
        self.name = name or os.path.relpath(path, HOSTILE)

    @property
    def stem(self):
        return re.sub(r'[^A-Za-z0-9]+', '-', os.path.splitext(self.name)[0])


def documents():
    """The listed documents; one under tests/data/hostile not listed is item 0."""
    docs, listed = [], set()
    with open(os.path.join(HOSTILE, 'cases.tsv'), encoding='utf-8') as f:
        for line in f:
            if line.startswith('#') or not line.strip():
                continue
            name, item, about = line.rstrip('\n').split('\t')
            docs.append(Doc(os.path.join(HOSTILE, name), int(item), about, name))
            listed.add(name)
    for root, _, files in os.walk(HOSTILE):
        for f in sorted(files):
            name = os.path.relpath(os.path.join(root, f), HOSTILE)
            if f.endswith('.rtf') and name not in listed:
                docs.append(Doc(os.path.join(root, f), 0, 'not listed in cases.tsv', name))
    return docs


class Run:
    def __init__(self, status, out, err, timed_out):
        self.status, self.out, self.err, self.timed_out = status, out, err, timed_out

    @property
    def text(self):
        return self.out.decode('utf-8', errors='replace')


def trovix(binary, doc_path, personality, mode='default', cwd=None, extra=(), timeout=30,
           search=None):
    """Converts a document; pictures land in cwd (a fresh directory if None)."""
    args = [binary, '-P', search or SHARE, '--' + personality] + MODES[mode] + list(extra) + [doc_path]
    own_dir = cwd is None
    if own_dir:
        cwd = tempfile.mkdtemp(prefix='trovix-run-')
    try:
        p = subprocess.run(args, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
        err = p.stderr.decode('utf-8', errors='replace')
        # Status 4: the document was converted whole, but a picture could not
        # be written (a planted name in the way, as the pictures document
        # arranges); the run itself went well.
        status = 0 if p.returncode == 4 and 'cannot write picture' in err else p.returncode
        return Run(status, p.stdout, err, False)
    except subprocess.TimeoutExpired as e:
        return Run(-1, e.stdout or b'', (e.stderr or b'').decode('utf-8', errors='replace'), True)
    finally:
        if own_dir:
            subprocess.run(['rm', '-rf', cwd])


def words_overlay_search():
    """The search path that finds the words overlay (tests/data/hostile/words.conf)."""
    return SHARE + ':' + HOSTILE + '/'


class Report:
    """Failures by item; prints them and gives the exit status."""

    def __init__(self, title):
        self.title = title
        self.failures = []  # (doc or None, item, mode, key, message)
        self.notes = []
        self.items_checked = set()

    def checked(self, doc):
        self.items_checked.add(doc.item)

    def fail(self, doc, mode, key, message, item=None):
        """A failure of doc in mode; key names the check, so that the same
        check's failure in another mode can be told apart."""
        self.failures.append((doc, doc.item if item is None else item, mode, key, message))

    def note(self, message):
        self.notes.append(message)

    def enforced(self):
        if os.environ.get('TROVIX_HOSTILE_STRICT') == '1':
            return None  # every item
        return {int(i) for i in os.environ.get('TROVIX_HOSTILE_FIXED', FIXED_BY_DEFAULT).split()}

    def attributed(self):
        """Each failure with its item: one that a mode of escaping alone shows
        belongs to item 5, unless the document's default run fails the same check."""
        default = {(d.name, key) for d, _, mode, key, _ in self.failures if d and mode == 'default'}
        out = []
        for doc, item, mode, key, message in self.failures:
            if doc and mode in ESCAPING_MODES and (doc.name, key) not in default and item == doc.item:
                item = ESCAPING_ITEM
            out.append((item, doc, mode, message))
        return out

    def finish(self):
        enforced = self.enforced()
        # One line for a document's failure, with the modes that show it.
        grouped = collections.OrderedDict()
        for item, doc, mode, message in self.attributed():
            key = (item, doc.name if doc else '', message)
            grouped.setdefault(key, []).append(mode)
        by_item = collections.defaultdict(list)
        for (item, name, message), modes in sorted(grouped.items()):
            order = [m for m in MODES if m in modes] + sorted(set(modes) - set(MODES))
            by_item[item].append('%s (%s): %s' % (name, ', '.join(order), message))
        for n in self.notes:
            print('note: ' + n)
        status = 0
        for item in sorted(by_item):
            lines = by_item[item]
            counted = enforced is None or item in enforced
            print('item %d %s: %d failure%s' % (item, 'FAIL' if counted else 'fails (not yet enforced)',
                                               len(lines), '' if len(lines) == 1 else 's'))
            for line in lines[:60]:
                print('    ' + line)
            if len(lines) > 60:
                print('    ... and %d more' % (len(lines) - 60))
            if counted:
                status = 1
        clean = sorted(self.items_checked - set(by_item))
        if clean:
            print('items without failures: ' + ' '.join(str(i) for i in clean))
        if enforced is not None:
            waiting = sorted(i for i in by_item if i not in enforced)
            if waiting:
                print('%s: items %s fail; they are reported only (TROVIX_HOSTILE_STRICT=1 or '
                      'TROVIX_HOSTILE_FIXED="%s" makes them count)'
                      % (self.title, ' '.join(map(str, waiting)),
                         ' '.join(map(str, sorted(enforced | set(waiting))))))
        print('%s: %s' % (self.title, 'failed' if status else 'passed'))
        return status


def tool(name):
    for d in os.environ.get('PATH', '').split(':'):
        p = os.path.join(d, name)
        if os.access(p, os.X_OK):
            return p
    return None


def skip(message):
    print('skipped: ' + message)
    sys.exit(77)
