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
import re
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


# ---------------------------------------------------------------- real writers
#
# The shapes of the documents LibreOffice Writer 7.4 and Word write: their
# header tables and the way they spell every paragraph and run.  Text comes
# from prose_words(); every paragraph restates its properties in full, as
# both writers do.

def prose_words(rng, vocab_size):
    """A function drawing k words of prose: Zipf-distributed, some with a
    comma or full stop after them, a few capitalised."""
    vocab = make_vocabulary(rng, vocab_size)
    pool, cum, total = [], [], 0.0
    for rank, w in enumerate(vocab):
        weight = 1.0 / (rank + 2)
        for tok, share in ((w, .86), (w + ",", .06), (w + ".", .07),
                           (w.capitalize(), .01)):
            total += weight * share
            pool.append(tok)
            cum.append(total)
    return lambda k: rng.choices(pool, cum_weights=cum, k=k)


def sentence(draw, k):
    words = draw(k)
    words[0] = words[0].capitalize()
    return words


def typographic(rng, words, esc):
    """Now and then an accented word, a curly apostrophe, quotes or a dash,
    each written by esc(code point) the way the writer spells it."""
    for i in range(len(words)):
        r = rng.random()
        if r < 0.010:
            words[i] = re.sub(r"\\'([0-9a-f]{2})", lambda m: esc(int(m.group(1), 16)),
                              accented(rng, words[i]))
        elif r < 0.015:
            words[i] = words[i].rstrip(",.") + esc(0x2019) + "s"
        elif r < 0.018:
            words[i] = esc(0x201C) + words[i] + esc(0x201D)
        elif r < 0.020:
            words[i] = esc(0x2013)
    return words


CP1252 = {0x2013: 0x96, 0x2019: 0x92, 0x201C: 0x93, 0x201D: 0x94, 0x2022: 0x95}


def lo_char(cp):
    """LibreOffice: \\uN followed by the code page byte as its fallback."""
    return "\\u%d\\'%02x" % (cp, CP1252.get(cp, cp))


def word_char(cp):
    """Word in a cp1252 document: the code page byte only."""
    return "\\'%02x" % CP1252.get(cp, cp)


def lo_header():
    def lst(tid, level):
        return ("{\\list\\listtemplateid%d\n" % tid
                + "\n".join(level(n) for n in range(9)) + "\\listid%d}\n" % tid)
    bullet = lst(1, lambda n: (
        "{\\listlevel\\levelnfc23\\leveljc0\\levelstartat1\\levelfollow0"
        "{\\leveltext \\'01\\u8226 ?;}{\\levelnumbers;}\\f5\\rtlch\\af5 "
        "\\ltrch\\loch\\fi-283\\li%d}" % (709 * (n + 1))))
    number = lst(2, lambda n: (
        "{\\listlevel\\levelnfc0\\leveljc0\\levelstartat1\\levelfollow0"
        "{\\leveltext \\'02\\'%02x.;}{\\levelnumbers\\'01;}\\fi-283\\li%d}"
        % (n, 709 * (n + 1))))
    colours = "".join("\\red%d\\green%d\\blue%d;" % c for c in (
        (0, 0, 0), (0, 0, 255), (0, 255, 255), (0, 255, 0), (255, 0, 255),
        (255, 0, 0), (255, 255, 0), (255, 255, 255), (0, 0, 128), (0, 128, 128),
        (0, 128, 0), (128, 0, 128), (128, 0, 0), (128, 128, 0), (128, 128, 128),
        (192, 192, 192)))
    return (
        "{\\rtf1\\ansi\\deff3\\adeflang1025\n"
        "{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0 Times New Roman;}"
        "{\\f1\\froman\\fprq2\\fcharset2 Symbol;}{\\f2\\fswiss\\fprq2\\fcharset0 Arial;}"
        "{\\f3\\froman\\fprq2\\fcharset0 Liberation Serif{\\*\\falt Times New Roman};}"
        "{\\f4\\fswiss\\fprq2\\fcharset0 Liberation Sans{\\*\\falt Arial};}"
        "{\\f5\\fnil\\fprq2\\fcharset2 OpenSymbol{\\*\\falt Arial Unicode MS};}"
        "{\\f6\\fnil\\fprq2\\fcharset0 DejaVu Sans;}}\n"
        "{\\colortbl;" + colours + "}\n"
        "{\\stylesheet{\\s0\\snext0\\rtlch\\af6\\afs24\\alang1081 \\ltrch\\lang1033"
        "\\langfe2052\\hich\\af3\\loch\\nowidctlpar\\hyphpar0\\ltrpar\\cf0\\f3\\fs24"
        "\\lang1033\\kerning1\\dbch\\af6\\langfe2052 Normal;}\n"
        "{\\s1\\sbasedon17\\snext18\\rtlch\\af6\\afs48\\ab \\ltrch\\hich\\af3\\loch"
        "\\ilvl0\\outlinelevel0\\sb240\\sa120\\keepn\\f3\\fs48\\b\\dbch\\af6 Heading 1;}\n"
        "{\\*\\cs15\\snext15\\rtlch\\af5 \\ltrch\\hich\\af5\\loch\\f5\\dbch\\af5 Bullets;}\n"
        "{\\*\\cs16\\snext16 Numbering Symbols;}\n"
        "{\\s17\\sbasedon0\\snext18\\rtlch\\af6\\afs28 \\ltrch\\hich\\af4\\loch\\sb240"
        "\\sa120\\keepn\\f4\\fs28\\dbch\\af6 Heading;}\n"
        "{\\s18\\sbasedon0\\snext18\\loch\\sl276\\slmult1\\sb0\\sa140 Text Body;}\n"
        "{\\s19\\sbasedon18\\snext19\\loch\\sl276\\slmult1\\sb0\\sa140 List;}\n"
        "{\\s20\\sbasedon0\\snext20\\rtlch\\afs24\\ai \\ltrch\\loch\\sb120\\sa120"
        "\\noline\\fs24\\i Caption;}\n"
        "{\\s21\\sbasedon0\\snext21\\loch\\noline Index;}\n"
        "}{\\*\\listtable" + bullet + number + "}"
        "{\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
        "{\\listoverride\\listid2\\listoverridecount0\\ls2}}"
        "{\\*\\generator LibreOffice/7.4.7.2$Linux_X86_64 LibreOffice_project/40$Build-2}"
        "{\\info{\\creatim\\yr2024\\mo6\\dy11\\hr9\\min0}{\\revtim\\yr2024\\mo6\\dy11\\hr9"
        "\\min30}{\\printim\\yr0\\mo0\\dy0\\hr0\\min0}}{\\*\\userprops}\\deftab709\n"
        "\\hyphauto1\\viewscale100\n"
        "{\\*\\pgdsctbl\n{\\pgdsc0\\pgdscuse451\\pgwsxn11906\\pghsxn16838\\marglsxn1134"
        "\\margrsxn1134\\margtsxn1134\\margbsxn1134\\pgdscnxt0 Default Page Style;}}\n"
        "\\formshade\\paperh16838\\paperw11906\\margl1134\\margr1134\\margt1134"
        "\\margb1134\\sectd\\sbknone\\pgndec\\sftnnar\\saftnnrlc\\sectunlocked1"
        "\\pgwsxn11906\\pghsxn16838\\marglsxn1134\\margrsxn1134\\margtsxn1134"
        "\\margbsxn1134\\ftnbj\\ftnstart1\\ftnrstcont\\ftnnar\\aenddoc\\aftnrstcont"
        "\\aftnstart1\\aftnnrlc\n{\\*\\ftnsep\\chftnsep}\\pgndec")


LO_NORMAL = ("\\pard\\plain \\s0\\rtlch\\af6\\afs24\\alang1081 \\ltrch\\lang1033"
             "\\langfe2052\\hich\\af3\\loch\\nowidctlpar\\hyphpar0\\ltrpar\\cf0\\f3"
             "\\fs24\\lang1033\\kerning1\\dbch\\af6\\langfe2052%s\\ltrpar")
LO_BODY = "\\pard\\plain \\s18\\loch\\sl276\\slmult1\\sb0\\sa140\\sl276\\slmult1%s\\sb0\\sa140\\ltrpar"
LO_HEADING = ("\\pard\\plain \\s1\\rtlch\\af6\\afs48\\ab \\ltrch\\hich\\af3\\loch\\ilvl0"
              "\\outlinelevel0\\sb240\\sa120\\keepn\\f3\\fs48\\b\\dbch\\af6\\ql\\sb240"
              "\\sa120\\ltrpar")
LO_RUNS = ["{\\loch\n", "{\\rtlch\\ab \\ltrch\\loch\\b\\loch\n",
           "{\\rtlch\\ai \\ltrch\\loch\\i\\loch\n",
           "{\\rtlch\\ai\\ab \\ltrch\\loch\\i\\b\\loch\n"]


def lo_runs(rng, words):
    """Plain text in one run, broken by a short bold or italic run about
    once in forty words; spaces stay inside the runs, as Writer writes."""
    out, plain = [], []
    i = 0
    while i < len(words):
        if rng.random() < 0.025 and i:
            k = rng.randint(1, 4)
            out.append(LO_RUNS[0] + " ".join(plain) + " }")
            out.append(rng.choice(LO_RUNS[1:]) + " ".join(words[i:i + k]) + "}")
            plain = [""]
            i += k
        else:
            plain.append(words[i])
            i += 1
    if plain != [""]:
        out.append(LO_RUNS[0] + " ".join(plain) + "}")
    return "".join(out)


def lo_list_item(rng, draw, numbered, n, level):
    li = 709 * (level + 1)
    if numbered:
        label, ls = "{\\listtext\\pard\\plain  %d.\\tab}" % n, 2
    else:
        label, ls = ("{\\listtext\\pard\\plain \\rtlch\\af5 \\ltrch\\hich\\af5"
                     "\\loch\\f5\\dbch\\af5 \\u8226\\'95\\tab}"), 1
    return ("\\pard\\plain \\s19\\loch\\sl276\\slmult1\\sb0\\sa140" + label
            + "\\ilvl%d\\ls%d \\li0\\ri0\\lin0\\rin0\\fi-283\\ql\\tx%d\\li%d\\ri0"
              "\\lin%d\\rin0\\fi-283\\sb0\\sa0\\ltrpar" % (level, ls, li, li, li)
            + lo_runs(rng, typographic(rng, sentence(draw, rng.randint(3, 25)),
                                       lo_char)))


def gen_lo(path, size, seed):
    """The document LibreOffice Writer writes: its header, lines that are
    never wrapped, LF, `\\par ` in front of the next paragraph."""
    rng = random.Random(seed)
    draw = prose_words(rng, 3000)
    w = Writer(path, "\n")
    w.raw(lo_header())
    w.raw(LO_HEADING + "{\\loch\nBenchmark text}")
    while w.size < size:
        r = rng.random()
        if r < 0.04:
            paras = [LO_HEADING + lo_runs(rng, sentence(draw, rng.randint(2, 8)))]
        elif r < 0.10:
            numbered = rng.random() < 0.4
            paras = [lo_list_item(rng, draw, numbered, n + 1, rng.random() < 0.2)
                     for n in range(rng.randint(2, 6))]
        else:
            start = LO_NORMAL if rng.random() < 0.7 else LO_BODY
            align = "\\qj" if rng.random() < 0.3 else "\\ql"
            words = typographic(rng, sentence(draw, rng.randint(40, 400)), lo_char)
            paras = [start % align + lo_runs(rng, words)]
        for p in paras:
            w.raw("\n\\par " + p)
    w.raw("\n\\par ")
    return w.close()


def word_header(rsids):
    panose = "{\\*\\panose 02020603050405020304}"
    fonts = (
        "{\\fonttbl{\\f0\\fbidi \\froman\\fcharset0\\fprq2" + panose + "Times New Roman;}"
        "{\\f2\\fbidi \\fmodern\\fcharset0\\fprq1{\\*\\panose 02070309020205020404}Courier New;}\r\n"
        "{\\f3\\fbidi \\froman\\fcharset2\\fprq2{\\*\\panose 05050102010706020507}Symbol;}"
        "{\\f37\\fbidi \\fswiss\\fcharset0\\fprq2{\\*\\panose 020f0502020204030204}Calibri;}\r\n"
        "{\\flomajor\\f31500\\fbidi \\froman\\fcharset0\\fprq2" + panose + "Times New Roman;}"
        "{\\fdbmajor\\f31501\\fbidi \\froman\\fcharset0\\fprq2" + panose + "Times New Roman;}\r\n"
        "{\\fhimajor\\f31502\\fbidi \\fswiss\\fcharset0\\fprq2{\\*\\panose 020f0302020204030204}Calibri Light;}"
        "{\\fbimajor\\f31503\\fbidi \\froman\\fcharset0\\fprq2" + panose + "Times New Roman;}\r\n"
        "{\\flominor\\f31504\\fbidi \\froman\\fcharset0\\fprq2" + panose + "Times New Roman;}"
        "{\\fdbminor\\f31505\\fbidi \\froman\\fcharset0\\fprq2" + panose + "Times New Roman;}\r\n"
        "{\\fhiminor\\f31506\\fbidi \\fswiss\\fcharset0\\fprq2{\\*\\panose 020f0502020204030204}Calibri;}"
        "{\\fbiminor\\f31507\\fbidi \\froman\\fcharset0\\fprq2" + panose + "Times New Roman;}}\r\n")
    colours = "{\\colortbl;" + "".join("\\red%d\\green%d\\blue%d;" % c for c in (
        (0, 0, 0), (0, 0, 255), (0, 255, 255), (0, 255, 0), (255, 0, 255), (255, 0, 0),
        (255, 255, 0), (255, 255, 255), (0, 0, 128), (0, 128, 128), (0, 128, 0),
        (128, 0, 128), (128, 0, 0), (128, 128, 0), (128, 128, 128), (192, 192, 192),
        (0, 0, 0), (0, 0, 0), (47, 84, 150))) + "}"
    chp = ("\\rtlch\\fcs1 \\af0\\afs22\\alang1025 \\ltrch\\fcs0 \\fs22\\lang1033"
           "\\langfe1033\\loch\\f31506\\hich\\af31506\\dbch\\af31505\\cgrid"
           "\\langnp1033\\langfenp1033 ")
    pap = "\\ql \\li0\\ri0\\sa160\\sl259\\slmult1\\widctlpar\\wrapdefault\\aspalpha\\aspnum\\faauto\\adjustright\\rin0\\lin0\\itap0 "
    styles = (
        "{\\stylesheet{" + pap + chp + "\\snext0 \\sqformat \\spriority0 Normal;}"
        "{\\s1\\ql \\li0\\ri0\\sb240\\sl259\\slmult1\\keepn\\keep\\widctlpar\\wrapdefault"
        "\\aspalpha\\aspnum\\faauto\\outlinelevel0\\adjustright\\rin0\\lin0\\itap0 "
        "\\rtlch\\fcs1 \\af0\\afs32\\alang1025 \\ltrch\\fcs0 \\fs32\\cf19\\lang1033"
        "\\langfe1033\\loch\\f31502\\hich\\af31502\\dbch\\af31501\\cgrid\\langnp1033"
        "\\langfenp1033 \\sbasedon0 \\snext0 \\slink15 \\sqformat \\spriority9 heading 1;}\r\n"
        "{\\*\\cs10 \\additive \\ssemihidden \\sunhideused \\spriority1 Default Paragraph Font;}"
        "{\\*\\ts11\\tsrowd\\trftsWidthB3\\trpaddl108\\trpaddr108\\trpaddfl3\\trpaddft3"
        "\\trpaddfb3\\trpaddfr3\\tblind0\\tblindtype3\\tsvertalt\\tsbrdrt\\tsbrdrl\\tsbrdrb"
        "\\tsbrdrr\\tsbrdrdgl\\tsbrdrdgr\\tsbrdrh\\tsbrdrv \r\n" + pap + chp
        + "\\snext11 \\ssemihidden \\sunhideused Normal Table;}"
        "{\\*\\cs15 \\additive \\rtlch\\fcs1 \\af0\\afs32 \\ltrch\\fcs0 \\fs32\\cf19"
        "\\loch\\f31502\\hich\\af31502\\dbch\\af31501 \\sbasedon10 \\slink1 "
        "\\slocked \\spriority9 Heading 1 Char;}\r\n"
        "{\\s34\\ql \\li720\\ri0\\sa160\\sl259\\slmult1\\widctlpar\\wrapdefault\\aspalpha"
        "\\aspnum\\faauto\\adjustright\\rin0\\lin720\\itap0\\contextualspace " + chp
        + "\\sbasedon0 \\snext34 \\sqformat \\spriority34 \\styrsid%d List Paragraph;}}\r\n"
        % rsids[0])

    def lst(lid, tid, level):
        return ("{\\list\\listtemplateid%d\\listhybrid" % tid
                + "".join(level(n) for n in range(9))
                + "{\\listname ;}\\listid%d}\r\n" % lid)
    bullet_chars = ["\\'01\\u-3913 ?", "\\'01o", "\\'01\\u-3929 ?"]
    bullet_fonts = [3, 2, 10]
    bullet = lst(1135366021, 67698689, lambda n: (
        "{\\listlevel\\levelnfc23\\levelnfcn23\\leveljc0\\leveljcn0\\levelfollow0"
        "\\levelstartat1\\levelspace0\\levelindent0{\\leveltext\\leveltemplateid%d%s;}"
        "{\\levelnumbers;}\\f%d\\fbias0 \\fi-360\\li%d\\lin%d }\r\n"
        % (67698689 + n, bullet_chars[n % 3], bullet_fonts[n % 3], 720 * (n + 1),
           720 * (n + 1))))
    number = lst(1948351170, 67698703, lambda n: (
        "{\\listlevel\\levelnfc%d\\levelnfcn%d\\leveljc0\\leveljcn0\\levelfollow0"
        "\\levelstartat1\\levelspace0\\levelindent0{\\leveltext\\leveltemplateid%d"
        "\\'02\\'%02x.;}{\\levelnumbers\\'01;}\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 "
        "\\fi-360\\li%d\\lin%d }\r\n"
        % ((0, 4, 2)[n % 3], (0, 4, 2)[n % 3], 67698703 + n, n, 720 * (n + 1),
           720 * (n + 1))))
    rsidtbl = "{\\*\\rsidtbl " + "".join("\\rsid%d" % r for r in sorted(rsids)) + "}"
    pnseclvl = "".join(
        "{\\*\\pnseclvl%d\\pn%s\\pnstart1\\pnindent720\\pnhang {\\pntxta %s}}"
        % (n + 1, kind, after) for n, (kind, after) in enumerate(
            [("ucrm", "."), ("ucltr", "."), ("dec", "."), ("lcltr", ")"), ("dec", ")"),
             ("lcltr", ")"), ("lcrm", ")"), ("lcltr", ")"), ("lcrm", ")")]))
    return "".join([
        "{\\rtf1\\adeflang1025\\ansi\\ansicpg1252\\uc1\\adeff0\\deff0\\stshfdbch31505"
        "\\stshfloch31506\\stshfhich31506\\stshfbi0\\deflang1033\\deflangfe1033"
        "\\themelang1033\\themelangfe0\\themelangcs0", fonts, colours,
        "{\\*\\defchp \\fs22\\loch\\af31506\\hich\\af31506\\dbch\\af31505 }"
        "{\\*\\defpap \\ql \\li0\\ri0\\sa160\\sl259\\slmult1\r\n\\widctlpar\\wrapdefault"
        "\\aspalpha\\aspnum\\faauto\\adjustright\\rin0\\lin0\\itap0 }\\noqfpromote ",
        styles, "{\\*\\listtable", bullet, number, "}\r\n"
        "{\\*\\listoverridetable{\\listoverride\\listid1135366021\\listoverridecount0\\ls1}"
        "{\\listoverride\\listid1948351170\\listoverridecount0\\ls2}}\r\n", rsidtbl, "\r\n"
        "{\\mmathPr\\mmathFont34\\mbrkBin0\\mbrkBinSub0\\msmallFrac0\\mdispDef1\\mlMargin0"
        "\\mrMargin0\\mdefJc1\\mwrapIndent1440\\mintLim0\\mnaryLim1}"
        "{\\info{\\title Benchmark text}{\\author trovix bench}{\\operator trovix bench}"
        "{\\creatim\\yr2024\\mo6\\dy11\\hr9\\min0}{\\revtim\\yr2024\\mo6\\dy11\\hr9\\min30}"
        "{\\version2}{\\edmins30}{\\nofpages1}{\\vern115}}\r\n"
        "{\\*\\xmlnstbl {\\xmlns1 http://schemas.microsoft.com/office/word/2003/wordml}}"
        "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\\gutter0"
        "\\ltrsect \r\n\\widowctrl\\ftnbj\\aenddoc\\trackmoves0\\trackformatting1"
        "\\donotembedsysfont1\\relyonvml0\\donotembedlingdata0\\grfdocevents0\\validatexml1"
        "\\showplaceholdtext0\\ignoremixedcontent0\\saveinvalidxml0\\showxmlerrors1"
        "\\noxlattoyen\r\n\\expshrtn\\noultrlspc\\dntblnsbdb\\nospaceforul\\formshade"
        "\\horzdoc\\dghspace180\\dgvspace180\\dghorigin1440\\dgvorigin1440\\dghshow1"
        "\\dgvshow1\r\n\\jexpand\\viewkind1\\viewscale100\\pgbrdrhead\\pgbrdrfoot"
        "\\splytwnine\\ftnlytwnine\\htmautsp\\nolnhtadjtbl\\useltbaln\\alntblind"
        "\\lytcalctblwd\\lyttblrtgr\\lnbrkrule\\nobrkwrptbl\\snaptogridincell"
        "\\allowfieldendsel\\wrppunct\r\n\\asianbrkrule\\rsidroot%d\\newtblstyruls" % rsids[0],
        "\\nogrowautofit\\usenormstyforlist\\noindnmbrts\\felnbrelev\\nocxsptable"
        "\\indrlsweleven\\noafcnsttbl\\afelev\\utinl\\hwelev\\spltpgpar\\notcvasp"
        "\\notbrkcnstfrctbl\\notvatxbx\\krnprsnet\\cachedcolbal \\nouicompat \\fet0"
        "{\\*\\wgrffmtfilter 2450}\\nofeaturethrottle1\\ilfomacatclnup0\\ltrpar "
        "\\sectd \\ltrsect\r\n\\linex0\\endnhere\\sectlinegrid360\\sectdefaultcl"
        "\\sftnbj ", pnseclvl, "\r\n"])


WORD_CHP = ("\\rtlch\\fcs1 \\af0\\afs22\\alang1025 \\ltrch\\fcs0 \\fs22\\lang1033"
            "\\langfe1033\\cgrid\\langnp1033\\langfenp1033 ")
WORD_PARA = ("\\pard\\plain \\ltrpar\\%s \\li0\\ri0\\sa160\\sl259\\slmult1\\widctlpar"
             "\\wrapdefault\\aspalpha\\aspnum\\faauto\\adjustright\\rin0\\lin0\\itap0"
             "\\pararsid%d " + WORD_CHP)
WORD_HEADING = ("\\pard\\plain \\ltrpar\\s1\\ql \\li0\\ri0\\sb240\\sl259\\slmult1\\keepn"
                "\\keep\\widctlpar\\wrapdefault\\aspalpha\\aspnum\\faauto\\outlinelevel0"
                "\\adjustright\\rin0\\lin0\\itap0\\pararsid%d \\rtlch\\fcs1 \\af0\\afs32"
                "\\alang1025 \\ltrch\\fcs0 \\fs32\\cf19\\lang1033\\langfe1033\\loch\\f31502"
                "\\hich\\af31502\\dbch\\af31501\\cgrid\\langnp1033\\langfenp1033 ")
WORD_LIST = ("\\pard\\plain \\ltrpar\\s34\\ql \\fi-360\\li%d\\ri0\\sa160\\sl259\\slmult1"
             "\\widctlpar\\wrapdefault\\aspalpha\\aspnum\\faauto\\ls%d\\ilvl%d\\adjustright"
             "\\rin0\\lin%d\\itap0\\pararsid%d\\contextualspace " + WORD_CHP)
WORD_FORMATS = ["", "", "", "", "", "", "\\ab", "\\ai", "\\ab\\ai"]


def word_runs(rng, words, rsids, para_rsid, nl):
    """Runs of 1-40 words, each with \\insrsid and \\charrsid (mostly the
    paragraph's revision), some bold or italic; \\par closes the last."""
    out = []
    i = 0
    while i < len(words):
        k = rng.randint(1, 40)
        fmt = rng.choice(WORD_FORMATS)
        ins = para_rsid if rng.random() < 0.7 else rng.choice(rsids)
        out.append("{\\rtlch\\fcs1 %s\\af0 \\ltrch\\fcs0 %s\\insrsid%d\\charrsid%d %s}"
                   % (fmt, fmt.replace("\\a", "\\"), ins, rng.choice(rsids),
                      " ".join(words[i:i + k]) + (" " if i + k < len(words) else "")))
        i += k
    out[-1] = out[-1][:-1] + nl + "\\par }"
    return "".join(out)


def word_list_label(numbered, n, level, rsid):
    if numbered:
        text = ("%d." % n) if level == 0 else "%s." % "abcdefghijklmnopqrstuvwxyz"[(n - 1) % 26]
        font = "\\hich\\af0\\dbch\\af31505\\loch\\f0 "
    else:
        text, font = ("\\'b7", "\\loch\\af3\\hich\\af3\\dbch\\af31505\\loch\\f3 ") \
            if level == 0 else ("o", "\\loch\\af2\\hich\\af2\\dbch\\af31505\\loch\\f2 ")
    return ("{\\listtext\\pard\\plain\\ltrpar \\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 "
            "\\f%d\\insrsid%d %s%s\\tab}" % (0 if numbered else (3, 2)[level], rsid,
                                             font, text))


def gen_word(path, size, seed):
    """The document Word writes: \\rtlch\\fcs1 ... \\ltrch\\fcs0 runs with
    revision marks, \\par inside the paragraph's last run, CRLF, lines of at
    most LINE_MAX bytes, headings and now and then a bulleted or numbered list."""
    rng = random.Random(seed)
    draw = prose_words(rng, 3000)
    rsids = rng.sample(range(1000000, 16777215), 12)
    nl = "\r\n"
    w = Writer(path, nl)
    w.raw(word_header(rsids))
    w.raw(wrap(WORD_HEADING % rsids[0] + word_runs(
        rng, ["Benchmark", "text"], rsids, rsids[0], nl), nl) + nl)
    while w.size < size:
        r = rng.random()
        rsid = rng.choice(rsids)
        if r < 0.04:
            paras = [WORD_HEADING % rsid + word_runs(
                rng, sentence(draw, rng.randint(2, 8)), rsids, rsid, nl)]
        elif r < 0.10:
            numbered = rng.random() < 0.4
            paras = []
            for n in range(1, rng.randint(3, 7)):
                level = int(rng.random() < 0.2)
                li = 720 * (level + 1)
                words = typographic(rng, sentence(draw, rng.randint(3, 25)), word_char)
                paras.append(word_list_label(numbered, n, level, rsid)
                             + WORD_LIST % (li, 2 if numbered else 1, level, li, rsid)
                             + word_runs(rng, words, rsids, rsid, nl))
        else:
            words = typographic(rng, sentence(draw, rng.randint(40, 400)), word_char)
            align = "qj" if rng.random() < 0.3 else "ql"
            paras = [WORD_PARA % (align, rsid) + word_runs(rng, words, rsids, rsid, nl)]
        for p in paras:
            w.raw(wrap(p, nl) + nl)
    return w.close()


# ---------------------------------------------------------------- main

# Every kind comes in any size: KIND-NMB is accepted by --only for every N
# (the benchmark's own sizes are the ones documents() lists).
SERIES = {"text": gen_text, "format": gen_format, "pict": gen_pict, "cp932": gen_cp932,
          "unicode": gen_unicode, "lo": gen_lo, "word": gen_word}


def documents(text_sizes):
    docs = {}
    for mb in text_sizes:
        docs["text-%dMB" % mb] = (gen_text, mb)
    docs["format-10MB"] = (gen_format, 10)
    docs["pict-10MB"] = (gen_pict, 10)
    docs["cp932-10MB"] = (gen_cp932, 10)
    docs["unicode-10MB"] = (gen_unicode, 10)
    for kind in ("lo", "word"):
        for mb in (10, 100):
            docs["%s-%dMB" % (kind, mb)] = (SERIES[kind], mb)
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
            # any size of a series is accepted by name (text-1024MB, lo-1MB)
            base = name[:-4] if name.endswith(".rtf") else name
            m = re.fullmatch(r"(\w+)-([1-9][0-9]*)MB", base)
            if base not in docs and m and m.group(1) in SERIES:
                docs[base] = (SERIES[m.group(1)], int(m.group(2)))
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
