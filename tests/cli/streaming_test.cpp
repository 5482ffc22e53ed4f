// Conversion while reading: the output of a document arrives while the
// document is still coming, memory does not grow with its size, and the
// time grows in proportion to it.  The documents are written straight into
// the program's standard input (nothing on disk), in the shape Word writes:
// a font, colour and style table, a page footer (kept to the end), then
// paragraphs of runs with their
// \rtlch\fcs1 \af0 \ltrch\fcs0 and \insrsid words, bold and italic groups,
// a hyperlink field now and then.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "run.h"

namespace {

constexpr bool instrumented = build::address_sanitized || build::thread_sanitized;
constexpr bool optimized = build::optimized;

using Clock = std::chrono::steady_clock;

const std::string head =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033"
    "{\\fonttbl{\\f0\\froman\\fcharset0\\fprq2 Times New Roman;}{\\f1\\fswiss\\fcharset0 Arial;}}"
    "{\\colortbl;\\red0\\green0\\blue0;\\red192\\green0\\blue0;}"
    "{\\stylesheet{\\ql \\f0\\fs24\\snext0 Normal;}{\\s1\\ql\\b\\f1\\fs32\\sbasedon0\\snext0 heading 1;}}"
    "\\paperw12240\\paperh15840\\margl1800\\margr1800\\sectd\n"
    "{\\footer \\pard\\plain \\ql Footer of the stream\\par}\n";

// Paragraph i: the same shape every time, its number in it.
std::string paragraph(unsigned long i)
{
    std::string n = std::to_string(i % 1000);
    std::string p = "\\pard\\plain \\ltrpar\\s0\\ql\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid4458"
                    " Paragraph " + n + " of the stream, with {\\b\\insrsid4458 bold} and"
                    " {\\i\\cf2\\insrsid4458 red italic} words";
    if (i % 10 == 0)
        p += " and {\\field{\\*\\fldinst{ HYPERLINK \"https://example.com/" + n +
             "\" }}{\\fldrslt{\\ul\\cf2 a link}}}";
    return p + ".\\par\n";
}

struct Child {
    pid_t pid = -1;
    int in = -1;   // its standard input, written here
    int out = -1;  // its standard output, read here
};

Child spawn(const std::vector<std::string> &args)
{
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0)
        abort();
    Child c;
    c.pid = fork();
    if (c.pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        close(in[1]);
        close(out[0]);
        std::vector<char *> argv{const_cast<char *>(TROVIX_BINARY)};
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(TROVIX_BINARY, argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    c.in = in[1];
    c.out = out[0];
    return c;
}

bool write_all(int fd, const std::string &s)
{
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = write(fd, s.data() + done, s.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

struct Ended {
    int status;
    long max_rss_kb;
    double cpu_seconds;
};

Ended wait_for(const Child &c)
{
    int status = 0;
    struct rusage ru {};
    wait4(c.pid, &status, 0, &ru);
    Ended e;
    e.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    e.max_rss_kb = ru.ru_maxrss;
    e.cpu_seconds = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                    static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    return e;
}

// What a conversion of `paragraphs` paragraphs wrote: its size, its end,
// and what it cost.
struct Streamed {
    unsigned long long size = 0;
    std::string tail;
    Ended ended{};
};

// The document `start`, piece(0) to piece(n - 1) and `end`, written into
// the program's standard input 64 KB at a time.
Streamed stream(const std::vector<std::string> &args, const std::string &start, unsigned long n,
                const std::function<std::string(unsigned long)> &piece, const std::string &end)
{
    signal(SIGPIPE, SIG_IGN);
    Child c = spawn(args);
    std::thread writer([&] {
        std::string block;
        bool ok = write_all(c.in, start);
        for (unsigned long i = 0; ok && i < n; i++) {
            block += piece(i);
            if (block.size() >= (1 << 16) || i + 1 == n) {
                ok = write_all(c.in, block);
                block.clear();
            }
        }
        if (ok)
            write_all(c.in, end);
        close(c.in);
    });
    Streamed s;
    std::vector<char> buf(1 << 16);
    for (;;) {
        ssize_t got = read(c.out, buf.data(), buf.size());
        if (got <= 0)
            break;
        s.size += static_cast<unsigned long long>(got);
        s.tail.append(buf.data(), static_cast<size_t>(got));
        if (s.tail.size() > 4096)
            s.tail.erase(0, s.tail.size() - 4096);
    }
    writer.join();
    close(c.out);
    s.ended = wait_for(c);
    return s;
}

Streamed stream(const std::vector<std::string> &args, unsigned long paragraphs)
{
    return stream(args, head, paragraphs, paragraph, "}");
}

// Everything the program writes, and when `marker` first came in it (in
// seconds from `start`; -1 when it did not).  `seen` is called then.
struct Watched {
    std::string out;
    double first = -1;
};

Watched watch(int fd, Clock::time_point start, const std::string &marker,
              const std::function<void()> &seen = {})
{
    Watched w;
    char buf[4096];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        w.out.append(buf, static_cast<size_t>(n));
        if (w.first < 0 && w.out.find(marker) != std::string::npos) {
            w.first = std::chrono::duration<double>(Clock::now() - start).count();
            if (seen)
                seen();
        }
    }
    return w;
}

// The paragraphs of a document of about `bytes` bytes.
unsigned long paragraphs_for(unsigned long long bytes)
{
    unsigned long long per = 0;
    for (unsigned long i = 0; i < 1000; i++)
        per += paragraph(i).size();
    return static_cast<unsigned long>(bytes * 1000 / per);
}

const std::vector<std::string> html = {"-P", TROVIX_SOURCE_DIR "/share/", "--html"};

// A gigabyte converts in a few megabytes: 16 MB over what a one-line
// document takes (the program and its personality), and its output is what
// the document's paragraphs make, byte for byte.  Its CPU time per byte is
// that of 100 MB (within half, for a shared machine: bench/run.sh -L
// measures it closely).
TEST(Streaming, GigabyteInBoundedMemory)
{
    if (instrumented || !optimized)
        GTEST_SKIP() << "timed and measured in an optimised build only";
    Streamed one = stream(html, 1000), two = stream(html, 2000);
    ASSERT_EQ(one.ended.status, 0);
    ASSERT_GT(two.size, one.size);
    unsigned long long per_thousand = two.size - one.size;

    unsigned long small_n = paragraphs_for(100ull << 20);
    unsigned long big_n = paragraphs_for(1ull << 30);
    small_n -= small_n % 1000;
    big_n -= big_n % 1000;
    Streamed small = stream(html, small_n);
    Streamed again = stream(html, small_n);
    if (again.ended.cpu_seconds < small.ended.cpu_seconds)
        small = again;
    Streamed big = stream(html, big_n);
    printf("  100 MB: %.2f s CPU, peak %ld KB; 1 GB: %.2f s CPU, peak %ld KB; start-up peak %ld KB\n",
           small.ended.cpu_seconds, small.ended.max_rss_kb, big.ended.cpu_seconds,
           big.ended.max_rss_kb, one.ended.max_rss_kb);
    ASSERT_EQ(big.ended.status, 0);
    EXPECT_EQ(small.size, one.size + (small_n / 1000 - 1) * per_thousand);
    EXPECT_EQ(big.size, one.size + (big_n / 1000 - 1) * per_thousand);
    EXPECT_EQ(big.tail, one.tail);
    EXPECT_NE(one.tail.find("Footer of the stream"), std::string::npos);
    EXPECT_LE(big.ended.max_rss_kb, one.ended.max_rss_kb + 16 * 1024);
    double sizes = static_cast<double>(big_n) / static_cast<double>(small_n);
    EXPECT_LE(big.ended.cpu_seconds, 1.5 * sizes * small.ended.cpu_seconds + 0.5);
}

// A document that never ends: its output arrives while it is still being
// written (a generator writes a paragraph a millisecond for five seconds).
TEST(Streaming, OutputBeforeTheInputEnds)
{
    signal(SIGPIPE, SIG_IGN);
    for (const char *personality : {"--html", "--text", "--md"}) {
        SCOPED_TRACE(personality);
        Child c = spawn({"-P", TROVIX_SOURCE_DIR "/share/", personality});
        std::atomic<bool> stop{false};
        auto start = Clock::now();
        std::thread writer([&] {
            bool ok = write_all(c.in, head);
            for (unsigned long i = 0; ok && !stop && Clock::now() - start < std::chrono::seconds(5);
                 i++) {
                ok = write_all(c.in, paragraph(i));
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            close(c.in);
        });
        Watched w = watch(c.out, start, "Paragraph 0 of the stream", [&] { stop = true; });
        writer.join();
        close(c.out);
        Ended e = wait_for(c);
        EXPECT_EQ(e.status, 0);
        ASSERT_GE(w.first, 0) << w.out.substr(0, 300);
        printf("  %s: the first paragraph after %.3f s\n", personality, w.first);
        EXPECT_LT(w.first, 3.0);
    }
}

// A file whose first paragraph is followed by a picture of many megabytes,
// one word of hexadecimal digits: the paragraph comes out while the picture
// is still being read, not when the conversion ends.
TEST(Streaming, FirstParagraphBeforeALongPicture)
{
    signal(SIGPIPE, SIG_IGN);
    std::string doc = head + "\\pard\\plain Paragraph 0 of the stream.\\par\n"
                             "\\pard{\\pict\\pngblip\\picw640\\pich480\n89504e470d0a1a0a";
    std::string line;
    for (int i = 0; i < 64; i++)
        line += "0123456789abcdef";
    line += "\r\n";
    while (doc.size() < (48u << 20))
        doc += line;
    doc += "}\\par Last.\\par}";
    std::string path = temp_dir() + "/long-picture.rtf";
    write_file(path, doc);
    for (const char *personality : {"--text", "--md"}) {
        SCOPED_TRACE(personality);
        Child c = spawn({"-P", TROVIX_SOURCE_DIR "/share/", personality, "--nopict", path});
        close(c.in);
        auto start = Clock::now();
        Watched w = watch(c.out, start, "Paragraph 0 of the stream");
        double all = std::chrono::duration<double>(Clock::now() - start).count();
        close(c.out);
        EXPECT_EQ(wait_for(c).status, 0);
        ASSERT_GE(w.first, 0) << w.out.substr(0, 300);
        EXPECT_NE(w.out.find("Last."), std::string::npos);
        printf("  %s: the first paragraph after %.3f s of %.3f s\n", personality, w.first, all);
        EXPECT_LT(w.first, all / 2);
    }
}

// One paragraph of 48 MB of words with no control word between them: read
// and converted a piece at a time, in a few megabytes, every word written.
TEST(Streaming, LongRunOfTextInBoundedMemory)
{
    if (instrumented)
        GTEST_SKIP() << "memory is measured in a build without sanitizers";
    signal(SIGPIPE, SIG_IGN);
    for (const char *personality : {"--text", "--html"}) {
        SCOPED_TRACE(personality);
        auto word = [](unsigned long i) { return "word" + std::to_string(i) + " "; };
        std::vector<std::string> args = {"-P", TROVIX_SOURCE_DIR "/share/", personality};
        const char *start = "{\\rtf1\\ansi\\pard ", *end = "last\\par}";
        Streamed small = stream(args, start, 10, word, end);
        unsigned long words = 5000000;  // 48 MB
        Streamed big = stream(args, start, words, word, end);
        EXPECT_EQ(small.ended.status, 0);
        EXPECT_EQ(big.ended.status, 0);
        printf("  %s: peak %ld KB for 48 MB of words (%ld KB for ten)\n", personality,
               big.ended.max_rss_kb, small.ended.max_rss_kb);
        EXPECT_NE(big.tail.find("word" + std::to_string(words - 1) + " last"), std::string::npos);
        EXPECT_GE(big.size, 48ull << 20);
        EXPECT_LE(big.ended.max_rss_kb, small.ended.max_rss_kb + 16 * 1024);
    }
}

// Row i of a table as Word writes one: the row's properties before its
// cells and again before \row, each cell's paragraph in a group of its run.
std::string table_row(unsigned long i)
{
    const std::string props =
        "\\trowd \\irow" + std::to_string(i) + "\\irowband" + std::to_string(i) +
        "\\ltrrow\\ts11\\trgaph108\\trleft-108\\trbrdrt\\brdrs\\brdrw10 \\trbrdrb\\brdrs\\brdrw10 "
        "\\trftsWidth1\\trautofit1\\tblind0\\tblindtype3 "
        "\\clvertalt\\clbrdrt\\brdrs\\brdrw10 \\cltxlrtb\\clftsWidth3\\clwWidth2952 \\cellx2844"
        "\\clvertalt\\clbrdrt\\brdrs\\brdrw10 \\cltxlrtb\\clftsWidth3\\clwWidth2952 \\cellx5796"
        "\\clvertalt\\clbrdrt\\brdrs\\brdrw10 \\cltxlrtb\\clftsWidth3\\clwWidth2952 \\cellx8748\n";
    const std::string para = "\\pard\\plain \\ltrpar\\ql \\li0\\ri0\\widctlpar\\intbl\\wrapdefault"
                             "\\aspalpha\\aspnum\\faauto\\adjustright\\rin0\\lin0\\yts11 "
                             "\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\fs24 ";
    std::string n = std::to_string(i);
    return props + para + "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid4458 Record " + n +
           "\\cell Name " + n + "\\cell {\\b 42}\\cell }" + para +
           "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid4458 " + props + "\\row }\n";
}

// Paragraph i of a page laid out in one table cell.
std::string cell_paragraph(unsigned long i)
{
    return "\\pard\\plain \\ltrpar\\ql\\intbl\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid4458 Paragraph " +
           std::to_string(i) + " of the page, in {\\b one} cell.\\par\n";
}

// Paragraph i of a book with a footnote in each, as Word writes them.
std::string noted_paragraph(unsigned long i)
{
    std::string n = std::to_string(i);
    return "\\pard\\plain \\ltrpar\\s0\\ql\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid4458 Paragraph " +
           n + " of the book, with words enough to fill a line or two of a page."
           "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\cs15\\super\\insrsid4458 \\chftn {\\footnote \\ltrpar "
           "\\pard\\plain \\ltrpar\\s16\\ql \\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 {\\rtlch\\fcs1 \\af0 "
           "\\ltrch\\fcs0 \\cs15\\super \\chftn }{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0  Note " +
           n + ", citing a source.}}}\\par\n";
}

// Documents of 100 MB that hold what must wait: a table of a database's
// records, written in parts as it is read; a page laid out in one table
// cell, whose output is put aside as it comes; a book with a note on every
// paragraph, its notes put aside as they pass a few megabytes.  Each was
// held whole before (50 MB, 77 MB and 46 MB under html; six times the input
// for a table of short cells): now a few megabytes, 16 MB over the same
// shape of ten pieces at most, with the end written.
TEST(Streaming, WhatWaitsInBoundedMemory)
{
    if (instrumented)
        GTEST_SKIP() << "memory is measured in a build without sanitizers";
    signal(SIGPIPE, SIG_IGN);
    const struct {
        const char *name;
        std::vector<const char *> personalities;
        std::string start;
        std::string (*piece)(unsigned long);
        std::string end;
        std::string (*last)(unsigned long);  // the text the last piece writes
    } shapes[] = {
        {"table", {"--html", "--md", "--text"}, head, table_row,
         "\\pard\\plain After the table.\\par}", [](unsigned long n) { return "Record " + std::to_string(n); }},
        {"page in a cell", {"--html", "--md"}, head + "\\trowd\\cellx9000\\cellx9500\n", cell_paragraph,
         "\\cell\\pard\\intbl B\\cell\\row\\pard\\plain After the table.\\par}",
         [](unsigned long n) { return "Paragraph " + std::to_string(n) + " of the page"; }},
        {"notes", {"--html", "--text"}, head, noted_paragraph, "}",
         [](unsigned long n) { return "Note " + std::to_string(n) + ", citing"; }},
    };
    for (const auto &shape : shapes) {
        unsigned long pieces = (100ul << 20) / shape.piece(500000).size();
        for (const char *personality : shape.personalities) {
            SCOPED_TRACE(std::string(shape.name) + " " + personality);
            std::vector<std::string> args = {"-P", TROVIX_SOURCE_DIR "/share/", personality};
            Streamed small = stream(args, shape.start, 10, shape.piece, shape.end);
            Streamed big = stream(args, shape.start, pieces, shape.piece, shape.end);
            EXPECT_EQ(small.ended.status, 0);
            EXPECT_EQ(big.ended.status, 0);
            printf("  %s %s: peak %ld KB for %lu pieces (%ld KB for ten), %llu bytes\n", shape.name,
                   personality, big.ended.max_rss_kb, pieces, small.ended.max_rss_kb, big.size);
            EXPECT_NE(big.tail.find(shape.last(pieces - 1)), std::string::npos);
            EXPECT_GT(big.size, 16ull * pieces);  // each piece writes its words
            EXPECT_LE(big.ended.max_rss_kb, small.ended.max_rss_kb + 16 * 1024);
        }
    }
}

}  // namespace
