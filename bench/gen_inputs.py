#!/usr/bin/env python3
"""Write the benchmark's RTF input documents.

Every document is generated from a fixed seed, so the same command writes
the same bytes on every run (with the same Python 3 release line; the
Mersenne Twister stream and random.choices have been stable for years).

    bench/gen_inputs.py                      # all documents into bench/data/
    bench/gen_inputs.py -o /tmp/d --only text-10MB --only pict-10MB
    bench/gen_inputs.py --sizes 1,10,100,300 # sizes of the text-NMB series
    bench/gen_inputs.py --list               # names only

Sizes are in MiB (2**20 bytes); a document stops at the first paragraph
that reaches its size, so it is a little larger than the name says.
Files are written under a temporary name and renamed when complete.
"""

import argparse
import os
import random
import struct
import sys
import zlib

MIB = 1 << 20
SEED = 20240611
LINE_MAX = 200          # Word keeps its RTF lines below about 255 bytes

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.join(HERE, "data")

LATIN_HEADER = (
    r"{\rtf1\ansi\ansicpg1252\deff0\deflang1033"
    r"{\fonttbl{\f0\froman\fcharset0\fprq2 Times New Roman;}"
    r"{\f1\fswiss\fcharset0\fprq2 Arial;}"
    r"{\f2\fmodern\fcharset0\fprq1 Courier New;}}" "\n"
    r"{\colortbl;\red255\green0\blue0;\red0\green0\blue255;"
    r"\red0\green128\blue0;\red128\green0\blue128;}" "\n"
    r"{\stylesheet{\ql \f0\fs24\snext0 Normal;}"
    r"{\s1\ql\b\f1\fs32\sbasedon0\snext0 heading 1;}}" "\n"
    r"{\info{\title %s}{\author trovix bench}"
    r"{\creatim\yr2024\mo6\dy11\hr9\min0}}" "\n"
    r"\paperw12240\paperh15840\margl1800\margr1800\margt1440\margb1440"
    r"\widowctrl\ftnbj\aenddoc\formshade \fet0\sectd\linex0\endnhere" "\n"
)

CP932_HEADER = (
    r"{\rtf1\ansi\ansicpg932\deff0\deflang1041\deflangfe1041"
    r"{\fonttbl{\f0\fnil\fcharset128\fprq1 MS Mincho;}"
    r"{\f1\fswiss\fcharset0\fprq2 Arial;}}" "\n"
    r"{\colortbl;\red255\green0\blue0;\red0\green0\blue255;}" "\n"
    r"{\info{\title %s}{\author trovix bench}}" "\n"
    r"\paperw11906\paperh16838\margl1701\margr1701\margt1985\margb1701"
    r"\widowctrl\ftnbj\aenddoc\formshade \fet0\sectd\linex0\endnhere" "\n"
)

UNICODE_HEADER = (
    r"{\rtf1\ansi\ansicpg1252\uc1\deff0\deflang1033"
    r"{\fonttbl{\f0\froman\fcharset0\fprq2 Times New Roman;}"
    r"{\f1\fswiss\fcharset0\fprq2 Arial;}"
    r"{\f2\fnil\fcharset0\fprq2 Arial Unicode MS;}}" "\n"
    r"{\colortbl;\red255\green0\blue0;\red0\green0\blue255;}" "\n"
    r"{\info{\title %s}{\author trovix bench}}" "\n"
    r"\paperw12240\paperh15840\margl1800\margr1800\margt1440\margb1440"
    r"\widowctrl\ftnbj\aenddoc\formshade \fet0\sectd\linex0\endnhere" "\n"
)

PARA = "\\pard\\plain\\f0\\fs24 "
PARA_END = "\\par"


# ---------------------------------------------------------------- helpers

def wrap(text, nl):
    """Break one paragraph's RTF into lines of at most LINE_MAX bytes.

    A line ends right after a space (Word does the same), so the space stays
    in the text or still ends the control word before it, and the line break
    itself is ignored by RTF readers.  A run with no space in reach (a long
    \\uN or \\'hh word) is broken in front of a backslash instead.
    """
    out = []
    n = len(text)
    pos = 0
    while n - pos > LINE_MAX:
        cut = text.rfind(" ", pos, pos + LINE_MAX)
        if cut >= pos:
            cut += 1
        else:
            cut = text.rfind("\\", pos + 1, pos + LINE_MAX)
            if cut <= pos:
                cut = pos + LINE_MAX
        out.append(text[pos:cut])
        pos = cut
    out.append(text[pos:])
    return nl.join(out)


def make_vocabulary(rng, count):
    """English-looking words built from syllables, most common first."""
    onsets = ["", "b", "c", "d", "f", "g", "h", "l", "m", "n", "p", "r", "s",
              "t", "v", "w", "br", "ch", "cl", "dr", "fr", "gr", "pl", "pr",
              "sh", "st", "str", "th", "tr", "wh"]
    vowels = ["a", "e", "i", "o", "u", "ea", "ou", "ai", "ee", "oo", "y"]
    codas = ["", "", "", "n", "r", "s", "t", "l", "m", "nd", "ng", "st",
             "ck", "rt", "nt", "ll", "ss", "th"]
    short = ["the", "of", "and", "to", "a", "in", "is", "it", "that", "was",
             "for", "on", "are", "as", "with", "his", "they", "at", "be",
             "this", "from", "or", "had", "by", "not", "but", "what", "all",
             "were", "when", "we", "there", "can", "an", "your", "which"]
    words = list(short)
    seen = set(words)
    while len(words) < count:
        syl = rng.choice((1, 1, 2, 2, 2, 3, 3, 4))
        w = "".join(rng.choice(onsets) + rng.choice(vowels) + rng.choice(codas)
                    for _ in range(syl))
        if 2 <= len(w) <= 14 and w not in seen:
            seen.add(w)
            words.append(w)
    return words


def zipf_cum_weights(n):
    cum, total = [], 0.0
    for rank in range(n):
        total += 1.0 / (rank + 2)
        cum.append(total)
    return cum


# Latin-1 accented letters as Word writes them in a cp1252 document.
ACCENTS = {"e": ["\\'e9", "\\'e8", "\\'ea", "\\'eb"],
           "a": ["\\'e0", "\\'e1", "\\'e2", "\\'e4"],
           "o": ["\\'f3", "\\'f4", "\\'f6"],
           "u": ["\\'fa", "\\'fc"],
           "i": ["\\'ed", "\\'ef"],
           "n": ["\\'f1"],
           "c": ["\\'e7"]}


def accented(rng, word):
    spots = [i for i, ch in enumerate(word) if ch in ACCENTS]
    if not spots:
        return word + "\\'e9"
    i = rng.choice(spots)
    return word[:i] + rng.choice(ACCENTS[word[i]]) + word[i + 1:]


class Writer:
    """Collects a document in pieces and stops at the target size."""

    def __init__(self, path, nl):
        self.path = path
        self.tmp = path + ".tmp"
        self.nl = nl
        self.f = open(self.tmp, "wb")
        self.size = 0

    def raw(self, s):
        b = s.encode("ascii")
        self.f.write(b)
        self.size += len(b)

    def para(self, body, start=PARA):
        self.raw(wrap(start + body + PARA_END, self.nl) + self.nl)

    def close(self):
        self.raw("}" + self.nl)
        self.f.close()
        os.replace(self.tmp, self.path)
        return self.size


def header(template, title, nl):
    return (template % title).replace("\n", nl)


# ---------------------------------------------------------------- documents

def gen_text(path, size, seed):
    """Plain prose: Zipf-distributed words, punctuation, now and then a bold
    word, an italic span (\\i ... \\i0) or a word with a Latin-1 escape."""
    rng = random.Random(seed)
    vocab = make_vocabulary(rng, 3000)
    cum = zipf_cum_weights(len(vocab))

    # Word tokens with their punctuation and decoration, drawn in bulk below.
    pool, pool_cum, total = [], [], 0.0

    def add(tok, weight):
        nonlocal total
        total += weight
        pool.append(tok)
        pool_cum.append(total)

    for rank, w in enumerate(vocab):
        weight = 1.0 / (rank + 2)
        add(w, weight * 0.86)
        add(w + ",", weight * 0.06)
        add(w + ".", weight * 0.07)
        add(w.capitalize(), weight * 0.01)
    special = total * 0.02       # about one word in fifty is decorated
    kinds = 1500
    for _ in range(kinds):
        r = rng.random()
        words = rng.choices(vocab, cum_weights=cum, k=rng.randint(2, 8))
        if r < 0.35:
            tok = "{\\b %s}" % words[0]
        elif r < 0.55:
            tok = "\\i %s\\i0 " % " ".join(words)   # Word writes two spaces
        elif r < 0.65:
            tok = "{\\i\\b %s}" % " ".join(words[:3])
        else:
            tok = accented(rng, words[0])
        add(tok, special / kinds)

    w = Writer(path, "\r\n")
    w.raw(header(LATIN_HEADER, os.path.basename(path), "\r\n"))
    w.para("{\\b\\f1\\fs32 Benchmark text}", start="\\pard\\plain\\s1\\f1\\fs32 ")
    while w.size < size:
        n = rng.randint(60, 600)
        words = rng.choices(pool, cum_weights=pool_cum, k=n)
        words[0] = words[0].capitalize() if words[0][0].isalpha() else words[0]
        w.para(" ".join(words))
    return w.close()


def gen_format(path, size, seed):
    """Formatting-heavy prose: a group every few words, some nested."""
    rng = random.Random(seed)
    vocab = make_vocabulary(rng, 2000)
    cum = zipf_cum_weights(len(vocab))
    opens = ["\\b", "\\i", "\\ul", "\\cf1", "\\cf2", "\\cf3", "\\b\\i",
             "\\ul\\cf2", "\\i\\cf4", "\\ulw", "\\strike", "\\f1", "\\fs20"]

    def group(depth):
        words = rng.choices(vocab, cum_weights=cum, k=rng.randint(1, 5))
        if depth < 3 and rng.random() < 0.25:
            k = rng.randint(0, len(words))
            words.insert(k, group(depth + 1))
        return "{%s %s}" % (rng.choice(opens), " ".join(words))

    w = Writer(path, "\n")
    w.raw(header(LATIN_HEADER, os.path.basename(path), "\n"))
    while w.size < size:
        parts = []
        for _ in range(rng.randint(20, 120)):
            parts.extend(rng.choices(vocab, cum_weights=cum, k=rng.randint(1, 4)))
            parts.append(group(0))
        w.para(" ".join(parts) + ".")
    return w.close()


def png_prefix(width, height):
    def chunk(kind, data):
        crc = zlib.crc32(kind + data) & 0xFFFFFFFF
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", crc)
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)


def gen_pict(path, size, seed):
    """A few pictures of several MB of hex each between short paragraphs."""
    rng = random.Random(seed)
    vocab = make_vocabulary(rng, 500)
    nl = "\r\n"
    count = 3
    # Hex doubles the bytes and a CRLF follows every 128 hex digits.
    per_pict = int(size / count / 2 / (1 + 2 / 128)) + 1
    w = Writer(path, nl)
    w.raw(header(LATIN_HEADER, os.path.basename(path), nl))
    for n in range(count):
        for _ in range(2):
            w.para(" ".join(rng.choices(vocab, k=rng.randint(20, 60))) + ".")
        data = png_prefix(640, 480)
        data += rng.randbytes(per_pict - len(data))
        hexdata = data.hex()
        lines = [hexdata[i:i + 128] for i in range(0, len(hexdata), 128)]
        w.raw("\\pard\\plain\\qc\\f0\\fs24 {\\pict\\pngblip\\picw640\\pich480"
              "\\picwgoal9600\\pichgoal7200" + nl)
        w.raw(nl.join(lines) + nl + "}\\par" + nl)
    w.para("The end of the %d pictures." % count)
    return w.close()


HIRAGANA = "".join(chr(c) for c in range(0x3041, 0x3094))
KATAKANA = "".join(chr(c) for c in range(0x30A1, 0x30F7))
KANJI = ("日一国会人年大十二本中長出三同時政事自行社見月分議後前民生連五発間"
         "対上部東者党地合市業内相方四定今回新場金員九入選立開手米力学問高代"
         "明実円関決子動京全目表戦経通外最言氏現理調体化田当八六約主題下首意"
         "法不来作性的要用制治度務強気小七成期公持野協取都和統以機平総加山思"
         "家話世受区領多県続進正安設保改数記院女初北午指権心界支第産結百派点"
         "教報済書府活原先共得解名交資予川向際査勝面委告軍文反元重近千考判認"
         "画海参売利組知案道信策集在件団別物側任引使求所次水半品昨論計死官増"
         "係感特情投示変打男基私各始島直両朝革価式確村提運終挙果西勢減台広容"
         "必応演電歳住争談能無再位置企真流格有疑口過局少放税検藤町常校料沢裁"
         "状工建語球営空職証土与急止送援供可役構木割聞身費付施切由説転食比難")


def gen_cp932(path, size, seed):
    """Japanese prose in Shift-JIS, every byte written as \\'hh."""
    rng = random.Random(seed)

    def esc(s):
        return "".join("\\'%02x" % b for b in s.encode("cp932"))

    # Words: runs of kanji, hiragana or katakana, pre-escaped.
    words = []
    for _ in range(4000):
        r = rng.random()
        if r < 0.4:
            s = "".join(rng.choices(KANJI, k=rng.randint(1, 3)))
            s += "".join(rng.choices(HIRAGANA, k=rng.randint(0, 3)))
        elif r < 0.8:
            s = "".join(rng.choices(HIRAGANA, k=rng.randint(1, 5)))
        else:
            s = "".join(rng.choices(KATAKANA, k=rng.randint(2, 6)))
        words.append(esc(s))
    cum = zipf_cum_weights(len(words))
    punct = [esc("、"), esc("。"), ",", ".", "!", "?", "(1)", "2024"]

    w = Writer(path, "\r\n")
    w.raw(header(CP932_HEADER, os.path.basename(path), "\r\n"))
    while w.size < size:
        toks = rng.choices(words, cum_weights=cum, k=rng.randint(30, 250))
        for i in range(rng.randint(1, 8)):
            toks.insert(rng.randrange(len(toks)), rng.choice(punct))
        w.para(" ".join(toks) + esc("。"))
    return w.close()


def gen_unicode(path, size, seed):
    """Greek, Cyrillic and CJK text as \\uN? escapes (\\uc1), N signed 16-bit."""
    rng = random.Random(seed)

    def esc(s):
        out = []
        for ch in s:
            cp = ord(ch)
            out.append("\\u%d?" % (cp - 65536 if cp > 32767 else cp))
        return "".join(out)

    greek = [chr(c) for c in range(0x03B1, 0x03CA)] + \
            [chr(c) for c in range(0x0391, 0x03AA) if c != 0x03A2]
    cyrillic = [chr(c) for c in range(0x0430, 0x0450)] + \
               [chr(c) for c in range(0x0410, 0x0430)]
    cjk = [chr(c) for c in range(0x4E00, 0x9FA6, 7)]   # both signs of N
    hangul = [chr(c) for c in range(0xAC00, 0xD7A4, 11)]
    scripts = [(greek, 2, 9), (cyrillic, 2, 10), (cjk, 1, 4), (hangul, 1, 4)]

    words = []
    for _ in range(4000):
        letters, lo, hi = scripts[rng.randrange(len(scripts))]
        words.append(esc("".join(rng.choices(letters, k=rng.randint(lo, hi)))))
    latin = make_vocabulary(rng, 300)
    words.extend(latin)
    cum = zipf_cum_weights(len(words))
    rng.shuffle(words)

    w = Writer(path, "\n")
    w.raw(header(UNICODE_HEADER, os.path.basename(path), "\n"))
    while w.size < size:
        toks = rng.choices(words, cum_weights=cum, k=rng.randint(30, 300))
        w.para(" ".join(toks) + ".", start="\\pard\\plain\\f2\\fs24 ")
    return w.close()


# ---------------------------------------------------------------- main

def documents(text_sizes):
    docs = {}
    for mb in text_sizes:
        docs["text-%dMB" % mb] = (gen_text, mb)
    docs["format-10MB"] = (gen_format, 10)
    docs["pict-10MB"] = (gen_pict, 10)
    docs["cp932-10MB"] = (gen_cp932, 10)
    docs["unicode-10MB"] = (gen_unicode, 10)
    return docs


def main():
    ap = argparse.ArgumentParser(description="Write the RTF benchmark inputs.")
    ap.add_argument("-o", "--out", default=DEFAULT_OUT,
                    help="output directory (default: bench/data/)")
    ap.add_argument("--only", action="append", metavar="NAME",
                    help="write only this document (repeatable; .rtf optional)")
    ap.add_argument("--sizes", default="1,10,100",
                    help="sizes in MiB of the text-NMB series (default 1,10,100)")
    ap.add_argument("--list", action="store_true", help="print the names and exit")
    ap.add_argument("-q", "--quiet", action="store_true")
    args = ap.parse_args()

    try:
        sizes = [int(s) for s in args.sizes.split(",") if s]
    except ValueError:
        ap.error("--sizes takes whole numbers separated by commas")
    docs = documents(sizes)
    if args.only:
        for name in args.only:
            # a text size not in --sizes is still accepted by name
            base = name[:-4] if name.endswith(".rtf") else name
            if base not in docs and base.startswith("text-") and base.endswith("MB"):
                try:
                    docs[base] = (gen_text, int(base[5:-2]))
                except ValueError:
                    pass
        names = [n[:-4] if n.endswith(".rtf") else n for n in args.only]
        unknown = [n for n in names if n not in docs]
        if unknown:
            ap.error("unknown document %s (known: %s)"
                     % (", ".join(unknown), ", ".join(docs)))
    else:
        names = list(docs)
    if args.list:
        print("\n".join(names))
        return 0

    os.makedirs(args.out, exist_ok=True)
    for name in names:
        func, mb = docs[name]
        path = os.path.join(args.out, name + ".rtf")
        # The seed depends on the document, not on which others are written.
        seed = SEED + zlib.crc32(func.__name__.encode())
        written = func(path, mb * MIB, seed)
        if not args.quiet:
            print("%-16s %11d bytes  %s" % (name, written, path))
    return 0


if __name__ == "__main__":
    sys.exit(main())
