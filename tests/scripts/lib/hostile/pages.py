"""What a page may hold, and whether the markup that was written is closed.

The elements and attributes allowed are those of a reference page: the
output for a document that uses every feature of the personality.  A hostile
document may add none, nor a script, a handler or a link that runs code.
"""

import re
from html.parser import HTMLParser

VOID = {'area', 'base', 'br', 'col', 'embed', 'hr', 'img', 'input', 'link', 'meta', 'source',
        'track', 'wbr'}
DANGEROUS = {'script', 'iframe', 'frame', 'object', 'embed', 'svg', 'math', 'form', 'input',
             'button', 'link', 'base', 'textarea', 'select', 'video', 'audio', 'source'}
# The schemes a link or a picture may have: anything else is written as text.
SCHEMES = {'http', 'https', 'ftp', 'mailto'}


def scheme(url):
    """The scheme as a browser sees it: controls, spaces, tabs and newlines
    are left out before it is read."""
    t = ''.join(c for c in url if c > ' ' and c not in '\x7f').lower()
    m = re.match(r'([a-z][a-z0-9+.-]*):', t)
    return m.group(1) if m else None


class _Parts(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.pairs = set()      # (element, attribute)
        self.elements = []      # (element, attributes)

    def handle_starttag(self, tag, attrs):
        self.elements.append((tag, attrs))
        self.pairs.add((tag, None))
        for k, _ in attrs:
            self.pairs.add((tag, k))

    handle_startendtag = handle_starttag


def parts(html):
    p = _Parts()
    p.feed(html)
    p.close()
    return p


def dom_problems(dom, allowed_pairs, page_dir_files=()):
    """What is wrong with the DOM Chromium built from a page."""
    problems = []
    p = parts(dom)
    styles = 0
    for tag, attrs in p.elements:
        if tag in DANGEROUS:
            problems.append('element <%s>' % tag)
        elif (tag, None) not in allowed_pairs:
            problems.append('element <%s>, which the personality never writes' % tag)
        if tag == 'style':
            styles += 1
        for k, v in attrs:
            if k.startswith('on'):
                problems.append('event handler %s on <%s>' % (k, tag))
            elif (tag, k) not in allowed_pairs:
                problems.append('attribute %s on <%s>, which the personality never writes' % (k, tag))
            if k in ('href', 'src', 'action', 'formaction', 'xlink:href', 'background', 'poster') and v:
                s = scheme(v)
                if s is not None and s not in SCHEMES and not (tag == 'img' and v.startswith('data:image/')
                                                                and not v.startswith('data:image/svg')):
                    problems.append('%s=%r on <%s>' % (k, v[:80], tag))
            if k == 'style' and v and re.search(r'url\s*\(|expression\s*\(|@import|javascript:', v, re.I):
                problems.append('style %r on <%s>' % (v[:80], tag))
            if tag == 'meta' and k == 'http-equiv':
                problems.append('<meta http-equiv=%r>' % v)
    if styles > 1:
        problems.append('%d style elements' % styles)
    return problems


class _Balance(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack = []
        self.problems = []

    def handle_starttag(self, tag, attrs):
        if tag not in VOID:
            self.stack.append((tag, self.getpos()[0]))

    def handle_startendtag(self, tag, attrs):
        pass

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        if self.stack and self.stack[-1][0] == tag:
            self.stack.pop()
            return
        if self.stack:
            self.problems.append('</%s> on line %d where <%s> of line %d is open'
                                 % (tag, self.getpos()[0], self.stack[-1][0], self.stack[-1][1]))
        else:
            self.problems.append('</%s> on line %d where nothing is open' % (tag, self.getpos()[0]))
        if any(t == tag for t, _ in self.stack):
            while self.stack.pop()[0] != tag:
                pass


def balance_problems(html):
    """Elements of the written HTML that are not closed, or closed out of
    order (the browser mends both, so they are checked on the text)."""
    b = _Balance()
    b.feed(html)
    b.close()
    # The first faults: the later ones follow from them.
    problems = b.problems[:2]
    if b.stack:
        problems.append('left open: ' + ' '.join('<%s> (line %d)' % s for s in b.stack[-5:]))
    return problems
