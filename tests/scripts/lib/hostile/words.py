"""The words of a document, as trovix's text output has them, and as a reader
found them.

The text output is made with the overlay tests/data/hostile/words.conf,
which puts the converter's comments and the keywords between ⟦ ⟧, the title
and author between ⦃ ⦄, link targets between ⟪ ⟫ and picture names between
⟬ ⟭, so that the body text can be told from the rest.
"""

import collections
import re
import unicodedata

from . import common

TOKEN = re.compile(r'[^\W_]+')


def tokens(text):
    return [t.lower() for t in TOKEN.findall(unicodedata.normalize('NFKC', text))]


class Expected:
    def __init__(self, text):
        self.text = text
        self.hidden = []
        self.info = []
        self.links = []
        self.pictures = []

        def keep(kind):
            def repl(m):
                getattr(self, kind).append(m.group(1))
                return ' '
            return repl

        t = re.sub(r'⟦(.*?)⟧', keep('hidden'), text, flags=re.S)
        t = re.sub(r'⦃(.*?)⦄', keep('info'), t, flags=re.S)
        # What the LaTeX output shows: a link's text (not its target) and
        # a picture's name.
        self.latex_words = re.sub(r'⟪(.*?)⟫', ' ', t, flags=re.S)
        self.latex_words = re.sub(r'⟬(.*?)⟭', r' \1 ', self.latex_words, flags=re.S)
        # What the rtf output shows of a link (the field's result, its
        # text) and a picture (nothing).
        self.link_words = re.sub(r'⟪(.*?)⟫', ' ', t, flags=re.S)
        self.link_words = re.sub(r'⟬(.*?)⟭', ' ', self.link_words, flags=re.S)
        for kind, mark in (('links', '⟪(.*?)⟫'), ('pictures', '⟬(.*?)⟭')):
            setattr(self, kind, re.findall(mark, t, flags=re.S))


def expected(binary, doc_path, mode, cwd=None):
    run = common.trovix(binary, doc_path, 'text', mode, cwd=cwd, extra=['-t', 'words'],
                        search=common.words_overlay_search())
    return Expected(run.text), run


def compare(want, found, optional=()):
    """Words of want that found lacks, and words of found that want lacks
    (less the optional ones), as Counters."""
    w, f = collections.Counter(want), collections.Counter(found)
    missing = w - f
    extra = f - w
    for o in optional:
        extra.pop(o, None)
    return missing, extra


def show(counter, limit=8):
    words = sorted(counter, key=lambda x: (-counter[x], x))
    text = ' '.join(words[:limit])
    if len(words) > limit:
        text += ' ...'
    return '%d (%s)' % (sum(counter.values()), text)
