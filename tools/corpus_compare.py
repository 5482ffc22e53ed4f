#!/usr/bin/env python3
"""Compare trovix's output on the RTF corpus with LibreOffice's exports.

Usage: tools/corpus_compare.py [options] path/to/trovix

For every .rtf file of the corpus this
  1. has LibreOffice export it as HTML and as text (cached, keyed by the
     file's sha256 and the LibreOffice version);
  2. converts it with trovix (--html, --text, and --md/--latex when asked),
     each run in a scratch directory of its own, where pictures land;
  3. compares the words of trovix's text with those of LibreOffice's text
     export and, separately, with the words only LibreOffice's HTML export
     holds (headers, footers, notes and text boxes, which its text export
     leaves out);
  4. counts structure in both HTML files: headings, list items, tables,
     spans, links, note marks and pictures;
  5. optionally reads trovix's Markdown back with pandoc and compiles its
     LaTeX with pdflatex.
It prints a Markdown report and, with --json, writes every figure to a file
that a later run can take as --baseline to show what changed.

Words are runs of Unicode letters, marks and digits after NFKC normalisation,
case-folded; every Han, kana or Thai character is a word of its own, since
those scripts put no spaces between words; format characters (soft hyphen,
zero-width joiners, direction marks) are dropped without splitting a word.
Comparisons are of multisets: a word LibreOffice has three times and trovix
twice is one word lost.

trovix's text output carries what the converter says about the document (the
banner, font counts, title, author, warnings) as comments.  They are cut out
before counting: the text personality's comment_begin and comment_end tags
are read from share/text.conf and every span from a comment_begin up to (not
including) the next comment_end is removed, so the comment's words are not
counted as added.  The references to pictures (from imagelink_begin to
imagelink_end: "[picture: pict001.png]") are cut out the same way: a reader
sees the picture, not its name.  The report gives how many words went each
way.

Files whose line in the corpus MANIFEST.tsv calls them fuzzed or not RTF are
counted apart, as "fuzzed", besides the totals over all files.
"""

import argparse
import concurrent.futures
import hashlib
import html.parser
import json
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import unicodedata
from collections import Counter
from pathlib import Path

CACHE_FORMAT = 1
ROOT = Path(__file__).resolve().parent.parent
FUZZED = re.compile(r"\bfuzz|not RTF at all", re.I)


# ---------------------------------------------------------------- processes

def run(cmd, cwd, timeout, stdout=subprocess.PIPE, env=None):
    """Run cmd in its own process group; kill the whole group on timeout.

    Returns (status, stdout bytes, stderr bytes); status is the exit code,
    or "timeout"."""
    proc = subprocess.Popen(cmd, cwd=cwd, stdout=stdout, stderr=subprocess.PIPE,
                            stdin=subprocess.DEVNULL, env=env, start_new_session=True)
    try:
        out, err = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        out, err = proc.communicate()
        return "timeout", out or b"", err or b""
    return proc.returncode, out or b"", err or b""


def describe(status):
    if not isinstance(status, int):
        return status
    if status == 0:
        return "ok"
    if status < 0:
        return "signal %s" % signal.Signals(-status).name
    return "exit %s" % status


def file_kind(path):
    status, out, _ = run(["file", "-b", str(path)], None, 30)
    return out.decode("utf-8", "replace").strip() if status == 0 else "?"


# ---------------------------------------------------------------- words

def is_cjk(cp):
    return (0x3040 <= cp <= 0x30FF or 0x3400 <= cp <= 0x4DBF or 0x4E00 <= cp <= 0x9FFF
            or 0xF900 <= cp <= 0xFAFF or 0x0E00 <= cp <= 0x0E7F or 0x20000 <= cp <= 0x3FFFF)


def words(text):
    """The multiset of normalised words of text."""
    found = Counter()
    current = []
    for ch in unicodedata.normalize("NFKC", text):
        cat = unicodedata.category(ch)
        if cat == "Cf":
            continue
        if is_cjk(ord(ch)):
            if current:
                found["".join(current).casefold()] += 1
                current = []
            found[ch] += 1
        elif cat[0] in "LMN":
            current.append(ch)
        elif current:
            found["".join(current).casefold()] += 1
            current = []
    if current:
        found["".join(current).casefold()] += 1
    return found


def top(counter, n=8):
    return " ".join(w if c == 1 else "%s×%d" % (w, c) for w, c in counter.most_common(n))


# ---------------------------------------------------------------- personality comments

def decode_tag(lines):
    """A tag's value from its indented lines in a personality file."""
    def one(line):
        line = re.sub(r"<U([0-9A-Fa-f]+)>", lambda m: chr(int(m.group(1), 16)), line)
        return re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), line)
    return "\n".join(one(l) for l in lines)


def personality_tags(conf, names):
    tags, name = {}, None
    for line in conf.read_text(encoding="utf-8").splitlines():
        if line.startswith("\t") and name in names:
            tags.setdefault(name, []).append(line[1:])
        elif line and not line.startswith(("\t", "#")):
            name = line.strip()
    return {n: decode_tag(v) for n, v in tags.items()}


def span_stripper(conf, kind):
    """A function cutting the personality's spans of a kind (its KIND_begin up to KIND_end: the
    converter's comments, the references to pictures) out of its output."""
    tags = personality_tags(conf, {kind + "_begin", kind + "_end"})
    begin, end = tags.get(kind + "_begin", ""), tags.get(kind + "_end", "")
    if not begin:
        return lambda text: (text, Counter())
    body = r"(?:(?!%s).)*" % re.escape(end) if end else r"[^\n]*"
    return pattern_stripper(re.compile(re.escape(begin) + body + (r"(?=%s)" % re.escape(end) if end else ""), re.S))


def pattern_stripper(pattern):
    """A function cutting what the pattern matches out of a text, with the words it cut."""
    def strip(text):
        cut = Counter()
        for m in pattern.finditer(text):
            cut.update(words(m.group(0)))
        return pattern.sub("", text), cut
    return strip


def link_target_stripper(conf):
    """A function cutting the link targets that the personality's link_end writes after a
    link's text (" <http://...>") out of its output: a reader sees them as the link itself,
    not as words of the document."""
    end = personality_tags(conf, {"link_end"}).get("link_end", "")
    if "%1" not in end:
        return lambda text: (text, Counter())
    pre, post = end.split("%1", 1)
    return pattern_stripper(re.compile(re.escape(pre) + r"[^\s<>]+" + re.escape(post)))


# ---------------------------------------------------------------- HTML

BLOCKS = {"p", "div", "br", "li", "td", "th", "tr", "table", "ul", "ol", "dl", "dt", "dd",
          "h1", "h2", "h3", "h4", "h5", "h6", "blockquote", "pre", "hr", "section", "article",
          "header", "footer", "aside", "nav", "caption", "tbody", "thead", "tfoot", "img",
          "center", "address", "figure", "figcaption", "body"}
HIDDEN = {"style", "script", "title", "head", "template"}
NOTE_TARGET = re.compile(r"note|fn", re.I)
NOTE_BACK = re.compile(r"anc|ref|back", re.I)


def region_of(tag, attrs):
    """Which part of a LibreOffice document a div or span holds, if any."""
    title = (attrs.get("title") or "").lower()
    ident = (attrs.get("id") or "").lower()
    if title in ("header", "footer"):
        return title
    m = re.match(r"sd(foot|end)note\d", ident)
    if m:
        return m.group(1) + "note"
    if ident.startswith("frame") or ident.startswith("shape"):
        return "frame"
    return None


class HtmlFacts(html.parser.HTMLParser):
    """Visible text by region, and structure counts, of an HTML file."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.text = {}            # region -> list of strings
        self.counts = Counter()
        self.images = []
        self.link_texts = []
        self.mark_texts = []      # the texts of marks that lead to notes
        self.regions = [("main", None)]   # (region, tag) for open div/span
        self.hidden = 0
        self.in_body = False
        self.link = None          # list collecting the text of an open <a href>
        self.note_mark = None     # the same for an open link to or from a note
        self.note_forward = False # whether that link goes from the text to the note

    def region(self):
        return self.regions[-1][0]

    def add(self, s):
        self.text.setdefault(self.region(), []).append(s)

    def handle_starttag(self, tag, attr_list):
        attrs = {k: (v or "") for k, v in attr_list}
        if tag == "body":
            self.in_body = True
        if tag in HIDDEN:
            self.hidden += 1
        if tag in ("div", "span"):
            self.regions.append((region_of(tag, attrs) or self.region(), tag))
        if tag in BLOCKS:
            self.add("\n")
        self.count(tag, attrs)

    def count(self, tag, attrs):
        if re.fullmatch(r"h[1-6]", tag):
            self.counts["h"] += 1
            self.counts[tag] += 1
        elif tag in ("li", "table"):
            self.counts[tag] += 1
        elif tag in ("td", "th"):
            for span in ("colspan", "rowspan"):
                if attrs.get(span, "1").strip() not in ("", "1"):
                    self.counts[span] += 1
        elif tag == "img":
            self.counts["img"] += 1
            self.images.append(attrs.get("src", ""))
        elif tag == "a" and "href" in attrs:
            self.start_link(attrs)

    def start_link(self, attrs):
        href, cls = attrs["href"], attrs.get("class", "")
        target = href[1:] if href.startswith("#") else ""
        if re.search(r"sd(foot|end)note", cls) or (target and NOTE_TARGET.search(target)):
            self.add("\n")     # a note's number is not part of the word beside it
            self.note_mark = []
            self.note_forward = bool(target) and not NOTE_BACK.search(target)
            return
        self.link = [href]

    def handle_endtag(self, tag):
        if tag in HIDDEN and self.hidden:
            self.hidden -= 1
        if tag in ("div", "span"):
            for i in range(len(self.regions) - 1, 0, -1):
                if self.regions[i][1] == tag:
                    del self.regions[i:]
                    break
        if tag in BLOCKS:
            self.add("\n")
        if tag == "a":
            self.end_link()

    def end_link(self):
        if self.link is not None:
            text = "".join(self.link[1:])
            if words(text):
                self.counts["links"] += 1
                if self.link[0].startswith("#"):
                    self.counts["internal_links"] += 1
                self.link_texts.append(text)
            self.link = None
        if self.note_mark is not None:
            self.add("\n")
            if self.note_forward and "".join(self.note_mark).strip():
                self.counts["note_marks"] += 1
                self.mark_texts.append("".join(self.note_mark))
            self.note_mark = None

    def handle_data(self, data):
        if self.hidden or not self.in_body:
            return
        self.add(data)
        if self.link is not None:
            self.link.append(data)
        if self.note_mark is not None:
            self.note_mark.append(data)

    def words_by_region(self):
        return {r: words("".join(parts)) for r, parts in self.text.items()}


def html_facts(data):
    parser = HtmlFacts()
    parser.feed(data)
    parser.close()
    return parser


def decode_html(raw):
    m = re.search(rb'charset=["\']?([A-Za-z0-9_-]+)', raw[:2000])
    try:
        return raw.decode(m.group(1).decode() if m else "utf-8", "replace")
    except LookupError:
        return raw.decode("utf-8", "replace")


# ---------------------------------------------------------------- LibreOffice

class LibreOffice:
    """LibreOffice exports of corpus files, cached by sha256."""

    def __init__(self, cache, jobs, timeout, refresh):
        self.cache = Path(cache)
        self.cache.mkdir(parents=True, exist_ok=True)
        self.timeout = timeout
        self.refresh = refresh
        self.scratch = Path(tempfile.mkdtemp(prefix="trovix-lo-", dir="/tmp"))
        self.profiles = queue.Queue()
        for i in range(jobs):
            self.profiles.put(self.scratch / ("profile%d" % i))
        self.env = dict(os.environ, LC_ALL="C.UTF-8")
        self._version = None
        self.lock = threading.Lock()

    def version(self):
        with self.lock:
            if self._version is None:
                status, out, _ = run(["soffice", "--version"], None, 120, env=self.env)
                self._version = out.decode("utf-8", "replace").strip() if status == 0 else "?"
            return self._version

    def close(self):
        shutil.rmtree(self.scratch, ignore_errors=True)

    def export(self, path, sha):
        """{'html': (status, Path or None), 'txt': ...} for the file, from the cache if it can."""
        entry = self.cache / sha
        meta = self.read_meta(entry)
        if meta is None:
            meta = self.convert(path, sha, entry)
        return {fmt: (meta[fmt], entry / fmt / meta[fmt + "_file"] if meta.get(fmt + "_file") else None)
                for fmt in ("html", "txt")}

    def read_meta(self, entry):
        try:
            meta = json.loads((entry / "meta.json").read_text())
        except (OSError, ValueError):
            return None
        if self.refresh or meta.get("format") != CACHE_FORMAT or meta.get("lo") != self.version():
            return None
        return meta

    def convert(self, path, sha, entry):
        build = Path(tempfile.mkdtemp(prefix=sha[:12] + ".", dir=self.cache))
        meta = {"format": CACHE_FORMAT, "lo": self.version(), "source": str(path)}
        src = build / "doc.rtf"
        shutil.copyfile(path, src)
        for fmt, filt in (("html", "html"), ("txt", "txt:Text")):
            status, name, err = self.convert_one(src, filt, build / fmt)
            meta[fmt], meta[fmt + "_file"] = status, name
            meta[fmt + "_stderr"] = err[-600:]
        src.unlink()
        (build / "meta.json").write_text(json.dumps(meta, indent=1))
        if entry.exists():
            shutil.rmtree(entry, ignore_errors=True)
        try:
            build.rename(entry)
        except OSError:        # another run cached it first
            shutil.rmtree(build, ignore_errors=True)
        return meta

    def convert_one(self, src, filt, outdir):
        outdir.mkdir()
        profile = self.profiles.get()
        status = None
        try:
            status, out, err = run(["soffice", "-env:UserInstallation=" + profile.as_uri(),
                                    "--headless", "--norestore", "--convert-to", filt,
                                    "--outdir", str(outdir), str(src)],
                                   outdir, self.timeout, env=self.env)
        finally:
            if status != 0:     # a killed or crashed run may leave the profile locked
                shutil.rmtree(profile, ignore_errors=True)
            self.profiles.put(profile)
        made = [p.name for p in outdir.iterdir() if p.suffix in (".html", ".txt")]
        text = (out + err).decode("utf-8", "replace")
        text = "\n".join(l for l in text.splitlines() if "javaldx" not in l)
        if status == 0 and made:
            return "ok", made[0], text
        if status == 0:
            status = "no output" + (" (could not load)" if "could not be loaded" in text else "")
        return describe(status), made[0] if made else None, text


# ---------------------------------------------------------------- trovix

class Trovix:
    def __init__(self, binary, share, timeout, scratch):
        self.binary = str(Path(binary).resolve())
        self.share = str(Path(share).resolve()) + "/"
        self.timeout = timeout
        self.scratch = scratch

    def convert(self, path, name, personality):
        """(status, output text, directory where it ran)."""
        work = self.scratch / name / personality
        work.mkdir(parents=True, exist_ok=True)
        status, out, _ = run([self.binary, "-P", self.share, "--" + personality, str(path)],
                             work, self.timeout)
        (work / ("out." + {"text": "txt"}.get(personality, personality))).write_bytes(out)
        return describe(status), out.decode("utf-8", "replace"), work


def pictures_in(work):
    return sorted(p for p in work.iterdir() if p.name.startswith("pict"))


# ---------------------------------------------------------------- optional checks

def pandoc_counts(md_file, timeout):
    status, out, err = run(["pandoc", "-f", "gfm", "-t", "json", str(md_file)], None, timeout)
    if status != 0:
        return {"status": describe(status), "error": err.decode("utf-8", "replace")[-300:]}
    counts = Counter()

    def walk(node):
        if isinstance(node, dict):
            kind = node.get("t")
            if kind == "Header":
                counts["h"] += 1
            elif kind == "Table":
                counts["table"] += 1
            elif kind == "BulletList":
                counts["li"] += len(node["c"])
            elif kind == "OrderedList":
                counts["li"] += len(node["c"][1])
            for v in node.values():
                walk(v)
        elif isinstance(node, list):
            for v in node:
                walk(v)
    walk(json.loads(out))
    return {"status": "ok", "h": counts["h"], "table": counts["table"], "li": counts["li"]}


def pdflatex(work, timeout):
    status, _, _ = run(["pdflatex", "-no-shell-escape", "-halt-on-error",
                        "-interaction=nonstopmode", "out.latex"], work, timeout,
                       stdout=subprocess.DEVNULL)
    log = work / "out.log"
    error = ""
    if status != 0 and log.exists():
        lines = log.read_text("latin-1").splitlines()
        bad = [i for i, l in enumerate(lines) if l.startswith("!")]
        if bad:
            error = " ".join(l.strip() for l in lines[bad[0]:bad[0] + 3])[:200]
    return {"status": describe(status), "error": error}


# ---------------------------------------------------------------- one file

def compare_file(path, rel, fuzzed, lo, trovix, strip, opts):
    data = path.read_bytes()
    sha = hashlib.sha256(data).hexdigest()
    rec = {"file": rel, "sha256": sha, "fuzzed": fuzzed}
    exports = lo.export(path, sha)
    rec["lo_html"], rec["lo_txt"] = exports["html"][0], exports["txt"][0]

    runs = {}
    for personality in ["html", "text"] + [p for p in ("md", "latex") if getattr(opts, p)]:
        runs[personality] = trovix.convert(path, rel.replace("/", "__"), personality)
        rec["trovix_" + personality] = runs[personality][0]

    lo_html = html_facts(decode_html(exports["html"][1].read_bytes())) if exports["html"][1] else None
    lo_txt = exports["txt"][1].read_text("utf-8-sig", "replace") if exports["txt"][1] else None
    tv_html = html_facts(runs["html"][1])
    text, cut = strip["comment"](runs["text"][1])
    rec["comment_words"] = sum(cut.values())
    text, cut = strip["imagelink"](text)
    rec["picture_words"] = sum(cut.values())
    text, cut = strip["link"](text)
    rec["link_target_words"] = sum(cut.values())
    lost = compare_words(rec, lo_txt, lo_html, words(text))
    compare_structure(rec, lo_html, tv_html, words(text), lost)
    compare_pictures(rec, exports["html"][1], lo_html, runs["html"][2])
    if opts.md:
        rec["md"] = pandoc_counts(runs["md"][2] / "out.md", opts.timeout)
    if opts.latex:
        rec["latex"] = pdflatex(runs["latex"][2], opts.timeout * 2)
    return rec


def compare_words(rec, lo_txt, lo_html, tv):
    """Fill in the word figures; return the words lost against both exports, or None."""
    rec["trovix_words"] = sum(tv.values())
    if lo_txt is None:
        rec["reference"] = False
        return None
    rec["reference"] = True
    by_region = lo_html.words_by_region() if lo_html else {}
    ref_html = sum(by_region.values(), Counter())
    marks = words(" ".join(lo_html.mark_texts)) if lo_html else Counter()
    ref_txt, unglued = unglue(words(lo_txt), ref_html, marks)
    rec["unglued"] = unglued
    ref_all = ref_txt | ref_html
    lost_txt = ref_txt - tv
    lost_all = ref_all - tv
    lost_html = lost_all - lost_txt
    added = tv - ref_all
    rec.update({
        "lo_txt_words": sum(ref_txt.values()),
        "lo_html_only_words": sum((ref_html - ref_txt).values()),
        "lost": sum(lost_txt.values()), "lost_words": dict(lost_txt.most_common()),
        "lost_html": sum(lost_html.values()), "lost_html_words": dict(lost_html.most_common()),
        "added": sum(added.values()), "added_words": dict(added.most_common()),
        "lost_html_by_region": attribute(lost_html, by_region),
    })
    return lost_all


def unglue(ref_txt, ref_html, marks):
    """Split the note marks off the words LibreOffice's text export glues them to.

    The text export writes a note's mark straight after the word before it
    ("here1" for "here" and mark 1), where its HTML export keeps them apart.
    A text-export word that the HTML export has fewer times, and that is made
    of HTML words of which at least one is a note mark, is counted as those
    words.  Returns the corrected multiset and the words so split."""
    if not marks:
        return ref_txt, {}
    out, split = Counter(ref_txt), {}
    for word, n in ref_txt.items():
        extra = n - ref_html[word]
        parts = extra > 0 and segment(word, ref_html, marks)
        if parts:
            out[word] -= extra
            for part in parts:
                out[part] += extra
            split[word] = " ".join(parts)
    return +out, split


def segment(word, vocabulary, marks):
    """word as a run of vocabulary words, one or more of them marks, in as few pieces as can be."""
    best = {0: ()}
    for end in range(1, len(word) + 1):
        for start in range(end):
            piece = word[start:end]
            if start in best and piece in vocabulary and piece != word:
                cand = best[start] + (piece,)
                if end not in best or len(cand) < len(best[end]):
                    best[end] = cand
    parts = best.get(len(word))
    return parts if parts and any(p in marks for p in parts) else None


def attribute(lost, by_region):
    """Spread the lost words over the parts of the document that hold them, others before main."""
    order = sorted(by_region, key=lambda r: r == "main")
    left = {r: Counter(c) for r, c in by_region.items()}
    out = Counter()
    for word, n in lost.items():
        for r in order:
            take = min(n, left[r][word])
            if take:
                out[r] += take
                left[r][word] -= take
                n -= take
        if n:
            out["main"] += n
    return dict(out)


STRUCTURE = ("h", "li", "table", "colspan", "rowspan", "links", "internal_links", "note_marks", "img")


def compare_structure(rec, lo_html, tv_html, tv_words, lost):
    rec["trovix_structure"] = {k: tv_html.counts[k] for k in STRUCTURE}
    if lo_html is None:
        return
    rec["lo_structure"] = {k: lo_html.counts[k] for k in STRUCTURE}
    by_region = lo_html.words_by_region()
    notes = by_region.get("footnote", Counter()) + by_region.get("endnote", Counter())
    links = words(" ".join(lo_html.link_texts))
    # A word of a link or a note is missing when trovix lacks it anywhere in the document:
    # the lost words are laid to the links' and notes' account first.
    for name, part in (("link", links), ("note", notes)):
        missing = part & lost if lost is not None else part - tv_words
        rec[name + "_words"] = sum(part.values())
        rec[name + "_words_found"] = sum((part - missing).values())


def compare_pictures(rec, lo_html_file, lo_html, tv_work):
    lo_pics = []
    if lo_html is not None:
        for src in dict.fromkeys(lo_html.images):
            p = lo_html_file.parent / src
            if src and "/" not in src and p.is_file():
                lo_pics.append({"name": src, "file": file_kind(p)})
    rec["lo_pictures"] = lo_pics
    rec["trovix_pictures"] = []
    for p in pictures_in(tv_work):
        kind = file_kind(p)
        rec["trovix_pictures"].append({"name": p.name, "bytes": p.stat().st_size, "file": kind,
                                       "recognised": bool(PICTURE_KIND.search(kind)),
                                       "matches": kind_matches(p.suffix, kind)})


# What `file` says of a picture it recognises ("PNG image data", "Windows metafile", "PC bitmap",
# "Macintosh PICT"), not of bytes it takes for text or data.
PICTURE_KIND = re.compile(r"image|metafile|bitmap|PICT", re.I)

# What `file` says of each kind of picture trovix names by extension.
KINDS = {".png": "PNG", ".jpg": "JPEG", ".emf": "Enhanced Metafile", ".wmf": "metafile",
         ".bmp": "bitmap", ".gif": "GIF", ".pict": "PICT"}


def kind_matches(suffix, kind):
    expect = KINDS.get(suffix.lower())
    return expect is None or expect.lower() in kind.lower()


# ---------------------------------------------------------------- totals and report

def totals(files):
    t = Counter()
    for r in files:
        t["files"] += 1
        for k in ("lo_txt_words", "lo_html_only_words", "trovix_words", "lost", "lost_html",
                  "added", "comment_words", "picture_words", "link_words", "link_words_found", "note_words",
                  "note_words_found"):
            t[k] += r.get(k, 0)
        for k in ("lost", "lost_html", "added"):
            t["files_" + k] += 1 if r.get(k) else 0
        for side in ("lo", "trovix"):
            for k, v in r.get(side + "_structure", {}).items():
                if side == "trovix" and "lo_structure" not in r:
                    continue    # compare like with like: only files LibreOffice read
                t["%s_%s" % (side, k)] += v
            pics = r.get(side + "_pictures", [])
            t[side + "_pictures"] += len(pics)
            t[side + "_picture_files"] += 1 if pics else 0
        for p in r.get("trovix_pictures", []):
            t["pictures_unrecognised"] += 0 if p["recognised"] else 1
            t["pictures_misnamed"] += 0 if p["matches"] else 1
        for region, n in r.get("lost_html_by_region", {}).items():
            t["lost_html_" + region] += n
    return dict(t)


def table(head, rows):
    if not rows:
        return "(none)"
    out = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    out += ["| " + " | ".join(str(c).replace("|", "\\|") for c in row) + " |" for row in rows]
    return "\n".join(out)


def report(result, baseline):
    files = result["files"]
    t_all, t_real = result["totals"]["all"], result["totals"]["real"]
    say = print
    say("# trovix against LibreOffice on the corpus\n")
    say("LibreOffice: %s; trovix: %s; %d files (%d fuzzed).\n"
        % (result["lo_version"], result["trovix"], len(files), sum(r["fuzzed"] for r in files)))

    bad_lo = [r for r in files if r["lo_html"] != "ok" or r["lo_txt"] != "ok"]
    if bad_lo:
        say("## LibreOffice failures\n")
        say(table(["file", "html", "txt"], [[r["file"], r["lo_html"], r["lo_txt"]] for r in bad_lo]))
        say()
    bad_tv = [r for r in files if any(r.get("trovix_" + p, "ok") != "ok" for p in ("html", "text", "md", "latex"))]
    if bad_tv:
        say("## trovix failures\n")
        say(table(["file", "html", "text", "md", "latex"],
                  [[r["file"]] + [r.get("trovix_" + p, "-") for p in ("html", "text", "md", "latex")] for r in bad_tv]))
        say()

    say("## Words\n")
    say("Lost: in LibreOffice's text export, not in trovix's text. HTML-only lost: in its HTML export "
        "but not its text export, and not in trovix's text. Added: in trovix's text, in neither export. "
        "Comment words: cut out of trovix's text as converter comments; picture words: the "
        "references to pictures (the text personality's imagelink tags), cut out too.\n")
    rows = []
    for name, t in (("all files", t_all), ("not fuzzed", t_real)):
        rows.append([name, t.get("lo_txt_words", 0), t.get("lo_html_only_words", 0), t.get("trovix_words", 0),
                     "%d in %d files" % (t.get("lost", 0), t.get("files_lost", 0)),
                     "%d in %d files" % (t.get("lost_html", 0), t.get("files_lost_html", 0)),
                     "%d in %d files" % (t.get("added", 0), t.get("files_added", 0)),
                     t.get("comment_words", 0), t.get("picture_words", 0)])
    say(table(["", "LO text words", "LO HTML-only words", "trovix words", "lost", "HTML-only lost",
               "added", "comment words", "picture words"], rows))
    say()
    for name, t in (("all files", t_all), ("not fuzzed", t_real)):
        regions = sorted(k[len("lost_html_"):] for k in t if k.startswith("lost_html_"))
        if regions:
            say("HTML-only lost words (%s) by the part of LibreOffice's HTML that holds them: " % name
                + ", ".join("%s %d" % (r, t["lost_html_" + r]) for r in regions) + ".\n")
    diff = [r for r in files if r.get("lost") or r.get("lost_html") or r.get("added")]
    diff.sort(key=lambda r: -(r["lost"] + r["lost_html"] + r["added"]))
    say(table(["file", "LO words", "trovix", "lost", "HTML-only lost", "where", "added", "lost words",
               "HTML-only lost words", "added words"],
              [[r["file"] + (" (fuzzed)" if r["fuzzed"] else ""), r["lo_txt_words"], r["trovix_words"],
                r["lost"], r["lost_html"],
                ", ".join("%s %d" % kv for kv in sorted(r["lost_html_by_region"].items())),
                r["added"], top(Counter(r["lost_words"])),
                top(Counter(r["lost_html_words"])), top(Counter(r["added_words"]))] for r in diff]))
    say()
    noref = [r["file"] for r in files if not r.get("reference")]
    if noref:
        say("No text export to compare with: " + ", ".join(noref) + ".\n")

    say("## Structure (LibreOffice HTML / trovix HTML)\n")
    say("Counted over the files LibreOffice reads. links: <a href> with words in its text, "
        "not a note mark; internal_links: those whose href begins with '#'. note_marks: <a href=\"#X\"> "
        "with text, X naming a note (matches /note|fn/) and not a way back (/anc|ref|back/).\n")
    say(table(["", "LO", "trovix", "LO, not fuzzed", "trovix, not fuzzed"],
              [[k, t_all.get("lo_" + k, 0), t_all.get("trovix_" + k, 0), t_real.get("lo_" + k, 0),
                t_real.get("trovix_" + k, 0)] for k in STRUCTURE]))
    say()
    say("Words of LibreOffice's link texts found in trovix's text: %d of %d; words of its notes: %d of %d.\n"
        % (t_all.get("link_words_found", 0), t_all.get("link_words", 0),
           t_all.get("note_words_found", 0), t_all.get("note_words", 0)))
    rows = []
    for r in files:
        lo_s, tv_s = r.get("lo_structure"), r["trovix_structure"]
        if lo_s and lo_s != tv_s:
            rows.append([r["file"]] + ["%d/%d" % (lo_s[k], tv_s[k]) if lo_s[k] != tv_s[k] else str(lo_s[k])
                                        for k in STRUCTURE])
    say(table(["file"] + list(STRUCTURE), rows))
    say()

    say("## Pictures\n")
    say("LibreOffice's HTML export: %d <img> referring to %d picture files, in %d documents; "
        "trovix: %d picture files in %d documents, %d of them not recognised by `file` "
        "and %d whose kind does not match their extension.\n"
        % (t_all.get("lo_img", 0), t_all.get("lo_pictures", 0), t_all.get("lo_picture_files", 0),
           t_all.get("trovix_pictures", 0), t_all.get("trovix_picture_files", 0),
           t_all.get("pictures_unrecognised", 0), t_all.get("pictures_misnamed", 0)))
    rows = [[r["file"], len(r["lo_pictures"]), " ".join(p["name"].rsplit(".", 1)[-1] for p in r["lo_pictures"]) or "-",
             len(r["trovix_pictures"]),
             "<br>".join("%s: %s%s" % (p["name"], p["file"][:60], "" if p["matches"] else " (**kind ≠ extension**)")
                         for p in r["trovix_pictures"]) or "-"]
            for r in files if r["lo_pictures"] or r["trovix_pictures"]]
    say(table(["file", "LO", "LO kinds", "trovix", "trovix pictures (`file`)"], rows))
    say()

    if any("md" in r for r in files):
        say("## Markdown read back by pandoc -f gfm (pandoc / trovix HTML)\n")
        rows = []
        for r in files:
            md, tv = r["md"], r["trovix_structure"]
            if md["status"] != "ok":
                rows.append([r["file"], md["status"], "", "", ""])
            elif any(md[k] != tv[k] for k in ("h", "table", "li")):
                rows.append([r["file"], "ok"] + ["%d/%d" % (md[k], tv[k]) for k in ("h", "table", "li")])
        say("%d of %d files agree.\n" % (len(files) - len(rows), len(files)))
        if rows:
            say(table(["file", "pandoc", "headings", "tables", "list items"], rows))
            say()
    if any("latex" in r for r in files):
        say("## LaTeX compiled with pdflatex\n")
        bad = [r for r in files if r["latex"]["status"] != "ok"]
        say("%d of %d files compile.\n" % (len(files) - len(bad), len(files)))
        if bad:
            say(table(["file", "pdflatex", "first error"],
                      [[r["file"], r["latex"]["status"], r["latex"]["error"]] for r in bad]))
            say()
    if baseline:
        report_baseline(result, baseline)


def report_baseline(result, baseline):
    print("## Against the baseline\n")
    for name in ("all", "real"):
        old_t, new_t = baseline["totals"][name], result["totals"][name]
        keys = sorted(set(old_t) | set(new_t))
        print("Totals over %s files that changed:\n" % ("all" if name == "all" else "not fuzzed"))
        print(table(["total", "before", "after"],
                    [[k, old_t.get(k, 0), new_t.get(k, 0)] for k in keys if old_t.get(k, 0) != new_t.get(k, 0)]))
        print()
    old = {r["file"]: r for r in baseline["files"]}
    rows = []
    for r in result["files"]:
        o = old.get(r["file"], {})
        if any(o.get(k, 0) != r.get(k, 0) for k in ("lost", "lost_html", "added")):
            rows.append([r["file"]] + ["%s → %s" % (o.get(k, 0), r.get(k, 0)) for k in ("lost", "lost_html", "added")])
    print(table(["file", "lost", "HTML-only lost", "added"], rows))
    print()


# ---------------------------------------------------------------- expectations

EXPECTED = ("lost", "lost_html", "added")


def read_expected(path):
    """{file: {"lost": n, "lost_html": n, "added": n, "pictures": n}} from a table whose lines are
    file, lost, HTML-only lost, added and pictures, separated by tabs ('#' starts a comment)."""
    table = {}
    for line in Path(path).read_text(encoding="utf-8").splitlines():
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        name, *figures = line.split()
        table[name] = dict(zip(EXPECTED + ("pictures",), map(int, figures)))
    return table


def check_expected(result, expected):
    """The lines that say where a file loses or adds more words than the table allows, or gives
    fewer pictures that `file` recognises; empty when all keep to it."""
    bad = []
    seen = {r["file"]: r for r in result["files"]}
    for name, want in sorted(expected.items()):
        r = seen.get(name)
        if r is None:
            bad.append("%s: not in the corpus" % name)
            continue
        if not r.get("reference"):
            bad.append("%s: LibreOffice gave no text export to compare with" % name)
            continue
        for k in EXPECTED:
            if r.get(k, 0) > want[k]:
                words = r.get(k + "_words", {})
                bad.append("%s: %s %d, at most %d (%s)" % (name, k, r[k], want[k], top(Counter(words))))
        good = [p for p in r["trovix_pictures"] if p["recognised"]]
        if len(good) < want["pictures"]:
            bad.append("%s: %d pictures recognised, at least %d (%s)" % (
                name, len(good), want["pictures"],
                ", ".join("%s: %s" % (p["name"], p["file"]) for p in r["trovix_pictures"]) or "none"))
    return bad


# ---------------------------------------------------------------- main

def corpus_files(corpus, only):
    fuzzed = {}
    manifest = corpus / "MANIFEST.tsv"
    if manifest.exists():
        lines = manifest.read_text("utf-8", "replace").splitlines()
        head = lines[0].split("\t")
        for line in lines[1:]:
            row = dict(zip(head, line.split("\t")))
            fuzzed[row.get("file")] = bool(FUZZED.search(row.get("exercises", "")))
    found = sorted(p for p in corpus.rglob("*.rtf") if p.is_file())
    rels = [(p, p.relative_to(corpus).as_posix()) for p in found]
    return [(p, rel, fuzzed.get(rel, False)) for p, rel in rels if not only or any(o in rel for o in only)]


def default_corpus():
    """shared/corpus beside the checkout, or beside the folder of worktrees it is in."""
    for up in (ROOT.parent, ROOT.parent.parent):
        if (up / "shared" / "corpus").is_dir():
            return up / "shared" / "corpus"
    return ROOT.parent / "shared" / "corpus"


def parse_args():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("trovix", help="the trovix binary to measure")
    ap.add_argument("--corpus", default=os.environ.get("TROVIX_CORPUS", str(default_corpus())),
                    help="corpus directory (default $TROVIX_CORPUS, or shared/corpus beside the checkout)")
    ap.add_argument("--share", default=str(ROOT / "share"), help="personality directory given to -P")
    ap.add_argument("--cache", default=os.environ.get("TROVIX_LO_CACHE", str(ROOT / "build" / "lo-cache")),
                    help="LibreOffice export cache (default $TROVIX_LO_CACHE or build/lo-cache)")
    ap.add_argument("--refresh", action="store_true", help="export again even what is cached")
    ap.add_argument("-j", "--jobs", type=int, default=4, help="files handled at once (default 4)")
    ap.add_argument("--lo-timeout", type=float, default=120, help="seconds per LibreOffice export")
    ap.add_argument("--timeout", type=float, default=60, help="seconds per trovix or pandoc run")
    ap.add_argument("--md", action="store_true", help="read trovix --md back with pandoc -f gfm")
    ap.add_argument("--latex", action="store_true", help="compile trovix --latex with pdflatex")
    ap.add_argument("--json", help="write every figure to this file")
    ap.add_argument("--baseline", help="a JSON file of an earlier run to compare with")
    ap.add_argument("--keep", help="keep trovix's outputs in this directory")
    ap.add_argument("--only", action="append", help="only files whose path holds this (repeatable)")
    ap.add_argument("--expect", help="a table of the most words each file may lose or add and the "
                    "fewest pictures it must give (see check_expected); only its files are run, "
                    "and the exit status says whether they keep to it")
    return ap.parse_args()


def main():
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)   # quiet when the report is piped to head
    opts = parse_args()
    corpus = Path(opts.corpus)
    if not corpus.is_dir():
        sys.exit("corpus_compare: no corpus at %s" % corpus)
    for tool in ["soffice", "file"] + (["pandoc"] if opts.md else []) + (["pdflatex"] if opts.latex else []):
        if not shutil.which(tool):
            sys.exit("corpus_compare: %s is not installed" % tool)
    baseline = json.loads(Path(opts.baseline).read_text()) if opts.baseline else None
    expected = read_expected(opts.expect) if opts.expect else None
    if expected is not None:
        opts.only = (opts.only or []) + list(expected)
    scratch = Path(opts.keep) if opts.keep else Path(tempfile.mkdtemp(prefix="trovix-cmp-", dir="/tmp"))
    scratch.mkdir(parents=True, exist_ok=True)
    lo = LibreOffice(opts.cache, opts.jobs, opts.lo_timeout, opts.refresh)
    trovix = Trovix(opts.trovix, opts.share, opts.timeout, scratch)
    strip = {kind: span_stripper(Path(opts.share) / "text.conf", kind) for kind in ("comment", "imagelink")}
    strip["link"] = link_target_stripper(Path(opts.share) / "text.conf")
    try:
        with concurrent.futures.ThreadPoolExecutor(opts.jobs) as pool:
            jobs = [pool.submit(compare_file, p, rel, fz, lo, trovix, strip, opts)
                    for p, rel, fz in corpus_files(corpus, opts.only)]
            files = [j.result() for j in jobs]
    finally:
        lo.close()
        if not opts.keep:
            shutil.rmtree(scratch, ignore_errors=True)
    result = {"lo_version": lo.version(), "trovix": opts.trovix, "corpus": str(corpus),
              "files": files,
              "totals": {"all": totals(files), "real": totals([r for r in files if not r["fuzzed"]])}}
    if opts.json:
        Path(opts.json).write_text(json.dumps(result, indent=1, ensure_ascii=False) + "\n")
    report(result, baseline)
    if expected is not None:
        bad = check_expected(result, expected)
        for line in bad:
            print("corpus_compare: " + line, file=sys.stderr)
        sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
