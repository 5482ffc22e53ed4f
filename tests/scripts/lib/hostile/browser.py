"""Headless Chromium driven over its DevTools pipe, as a reader of pages.

A page is loaded, its DOM taken, then every link on it clicked (a fresh load
before each click).  What the page did is recorded: every script that V8
compiled other than the check's own (an inline script, an event handler, a
javascript: URL), every dialog (alert, confirm, prompt), every request for
anything but a file of the page's own directory (refused, so nothing leaves
the machine), every navigation and every window opened.
"""

import fcntl
import json
import os
import select
import subprocess
import time

OWN = 'trovix-check.js'  # the sourceURL of the check's own scripts


class BrowserError(Exception):
    pass


class Visit:
    """What one page did while it was loaded and its links clicked."""

    def __init__(self):
        self.dom = ''
        self.links = []        # (href attribute, resolved URL)
        self.scripts = []      # (when, first characters of the source)
        self.dialogs = []      # (when, type, message)
        self.requests = []     # (when, URL) refused
        self.navigations = []  # (when, URL)
        self.windows = []      # (when, URL)
        self.errors = []       # the check could not do what it meant to


class Browser:
    def __init__(self, chromium, profile, timeout=10.0):
        self.timeout = timeout
        to_r, to_w = os.pipe()      # commands: we write, Chromium reads fd 3
        from_r, from_w = os.pipe()  # answers: Chromium writes fd 4
        # Kept above 4 so that the dup2 calls in the child cannot clobber them.
        a = fcntl.fcntl(to_r, fcntl.F_DUPFD, 10)
        b = fcntl.fcntl(from_w, fcntl.F_DUPFD, 10)

        def child_fds():
            os.dup2(a, 3)
            os.dup2(b, 4)

        flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                 '--disable-background-networking', '--disable-component-update',
                 '--disable-sync', '--user-data-dir=' + profile, '--remote-debugging-pipe',
                 '--disable-extensions', '--mute-audio', '--window-size=1000,2000']
        # Chromium refuses to start as root without this; users are not root.
        if os.getuid() == 0:
            flags.append('--no-sandbox')
        self.proc = subprocess.Popen([chromium] + flags + ['about:blank'], preexec_fn=child_fds,
                                     pass_fds=(3, 4), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for fd in (to_r, from_w, a, b):
            os.close(fd)
        self.out, self.inp = to_w, from_r
        self.buf = b''
        self.next_id = 0
        self.answers = {}
        self.visit = None
        self.phase = 'start'
        self.page_url = None
        # The pages loaded before this one: a load of one of them that ends
        # late (under a busy machine's load) is not the new page's doing.
        self.earlier_pages = set()
        self.loaded = set()
        self.dirty = True
        self.allowed_dir = None
        targets = self.call('Target.getTargets')['targetInfos']
        page = [t for t in targets if t['type'] == 'page']
        target = page[0]['targetId'] if page else self.call('Target.createTarget', url='about:blank')['targetId']
        self.session = self.call('Target.attachToTarget', targetId=target, flatten=True)['sessionId']
        for domain in ('Page.enable', 'Runtime.enable', 'Debugger.enable'):
            self.call(domain, session=True)
        self.call('Page.setLifecycleEventsEnabled', session=True, enabled=True)
        self.call('Fetch.enable', session=True, patterns=[{'urlPattern': '*'}])
        self.call('Target.setDiscoverTargets', discover=True)

    def close(self):
        try:
            self.call('Browser.close')
        except BrowserError:
            pass
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        os.close(self.out)
        os.close(self.inp)

    # -- the protocol -----------------------------------------------------

    def send(self, method, session=False, **params):
        self.next_id += 1
        msg = {'id': self.next_id, 'method': method, 'params': params}
        if session:
            msg['sessionId'] = self.session
        os.write(self.out, json.dumps(msg).encode() + b'\0')
        return self.next_id

    def receive(self, deadline):
        while b'\0' not in self.buf:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            ready, _, _ = select.select([self.inp], [], [], left)
            if not ready:
                return None
            data = os.read(self.inp, 1 << 20)
            if not data:
                raise BrowserError('Chromium closed its pipe')
            self.buf += data
        msg, self.buf = self.buf.split(b'\0', 1)
        return json.loads(msg)

    def call(self, method, session=False, **params):
        wanted = self.send(method, session, **params)
        deadline = time.monotonic() + self.timeout
        # Events handled meanwhile may make calls of their own, which may take
        # this call's answer off the pipe: answers are kept by number.
        while wanted not in self.answers:
            msg = self.receive(deadline)
            if msg is None:
                raise BrowserError('no answer to ' + method)
            if 'id' in msg:
                self.answers[msg['id']] = msg
            elif 'method' in msg:
                self.event(msg)
        msg = self.answers.pop(wanted)
        if 'error' in msg:
            raise BrowserError('%s: %s' % (method, msg['error'].get('message')))
        return msg.get('result', {})

    def pump(self, seconds, until=None):
        """Handles events for a while, or until until() holds."""
        deadline = time.monotonic() + seconds
        while not (until and until()):
            msg = self.receive(deadline)
            if msg is None:
                return False
            if 'id' in msg:
                self.answers[msg['id']] = msg
            elif 'method' in msg:
                self.event(msg)
        return True

    def event(self, msg):
        method, p = msg['method'], msg.get('params', {})
        v, when = self.visit, self.phase
        if method == 'Page.lifecycleEvent':
            if p.get('name') == 'load':
                self.loaded.add(p.get('loaderId'))
        elif method == 'Fetch.requestPaused':
            url = p['request']['url']
            if p.get('resourceType') == 'Document' and url != self.page_url:
                # A link followed: answered with "no content", so that the
                # page stays as it is for the next click.
                if v and url not in self.earlier_pages:
                    v.navigations.append((when, url))
                self.send('Fetch.fulfillRequest', True, requestId=p['requestId'], responseCode=204)
            elif url.startswith('file://') and self.allowed_dir and \
                    url[len('file://'):].split('#')[0].startswith(self.allowed_dir):
                self.send('Fetch.continueRequest', True, requestId=p['requestId'])
            else:
                if v:
                    v.requests.append((when, url))
                self.send('Fetch.failRequest', True, requestId=p['requestId'],
                          errorReason='BlockedByClient')
        elif method == 'Debugger.scriptParsed':
            # Chromium's own error page (a refused request) has scripts too.
            url = p.get('url', '')
            if url != OWN and not url.startswith(('chrome-error:', 'chrome:')) and v is not None:
                # Asked at once: the numbers of scripts start again on a new load.
                v.scripts.append((when, self.source(p['scriptId'])[:120]))
                self.dirty = True
        elif method == 'Page.javascriptDialogOpening':
            if v:
                v.dialogs.append((when, p.get('type'), p.get('message')))
            self.send('Page.handleJavaScriptDialog', True, accept=False)
        elif method == 'Page.navigatedWithinDocument':
            if v:
                v.navigations.append((when, p.get('url')))
        elif method == 'Page.frameNavigated':
            self.dirty = True
        elif method == 'Page.windowOpen':
            if v:
                v.windows.append((when, p.get('url')))
        elif method == 'Target.targetCreated':
            info = p.get('targetInfo', {})
            if v and info.get('type') == 'page' and info.get('openerId'):
                v.windows.append((when, info.get('url')))
                self.send('Target.closeTarget', targetId=info['targetId'])

    def evaluate(self, expression):
        r = self.call('Runtime.evaluate', session=True, returnByValue=True,
                      expression=expression + '\n//# sourceURL=' + OWN)
        if 'exceptionDetails' in r:
            raise BrowserError('evaluation failed: ' + json.dumps(r['exceptionDetails'])[:200])
        return r['result'].get('value')

    def source(self, script_id):
        try:
            return self.call('Debugger.getScriptSource', session=True, scriptId=script_id)['scriptSource']
        except BrowserError as e:
            return '(source not available: %s)' % e

    # -- reading a page ---------------------------------------------------

    def load(self, url):
        # The load of this navigation: an earlier one (a click's) may end late.
        self.loaded = set()
        loader = self.call('Page.navigate', session=True, url=url).get('loaderId')
        if not self.pump(self.timeout, lambda: loader in self.loaded):
            raise BrowserError('the page did not finish loading')
        # Timers and handlers that the load started.
        self.pump(0.05)
        self.dirty = False

    def read(self, path, click=True):
        """Loads the file at path, takes its DOM and clicks each of its links."""
        v = Visit()
        self.visit, self.phase, self.dirty = v, 'load', True
        self.allowed_dir = os.path.dirname(os.path.abspath(path)) + '/'
        url = 'file://' + os.path.abspath(path)
        if self.page_url:
            self.earlier_pages.add(self.page_url)
        self.earlier_pages.discard(url)
        self.page_url = url
        try:
            self.load(url)
            v.dom = self.evaluate('document.documentElement.outerHTML')
            v.links = self.evaluate(
                "Array.from(document.querySelectorAll('a[href], area[href]'))"
                ".map(a => [a.getAttribute('href'), a.href])") or []
            if click:
                clicked = set()
                for i, (href, _) in enumerate(v.links):
                    # Links to the same target do the same.
                    if href in clicked:
                        continue
                    clicked.add(href)
                    # A fresh load unless the last click left the page as it was.
                    if self.dirty:
                        self.phase = 'load before click %d' % (i + 1)
                        self.load(url)
                    self.phase = 'click on link %d (href %r)' % (i + 1, href)
                    self.click(i)
        except BrowserError as e:
            v.errors.append('%s: %s' % (self.phase, e))
        self.visit = None
        return v

    def click(self, index):
        box = self.evaluate(
            "(() => { const a = document.querySelectorAll('a[href], area[href]')[%d];"
            " if (!a) return null; a.scrollIntoView({block: 'center'});"
            " const r = a.getBoundingClientRect();"
            " return [r.left + r.width / 2, r.top + r.height / 2, r.width, r.height]; })()" % index)
        if box is None:
            return
        x, y, w, h = box
        if w > 0 and h > 0:
            # A real pointer: moving over the link fires its mouse handlers too.
            for kind in ('mouseMoved', 'mousePressed', 'mouseReleased'):
                self.call('Input.dispatchMouseEvent', session=True, type=kind, x=x, y=y,
                          button='left' if kind != 'mouseMoved' else 'none', clickCount=1)
        else:
            self.evaluate("document.querySelectorAll('a[href], area[href]')[%d].click()" % index)
        self.pump(0.15)
