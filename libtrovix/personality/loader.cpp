#include "loader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "unicode.h"

namespace trovix {

namespace {

// The whole file in one malloc'd block with a NUL after its last byte;
// nullptr when memory runs out.  A read error ends the data as the end of
// the file would (a directory reads as an empty file).
char *read_whole(int fd, size_t &size)
{
    struct stat st;
    size_t cap = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) : 0;
    bool regular = cap > 0;
    if (cap == 0)
        cap = 4096;
    char *buf = static_cast<char *>(malloc(cap + 1));
    size = 0;
    while (buf) {
        ssize_t n = read(fd, buf + size, cap - size);
        if (n <= 0)
            break;
        size += static_cast<size_t>(n);
        if (size < cap)
            continue;
        if (regular)
            break;  // all that fstat promised: the file is read in one call
        cap *= 2;
        char *bigger = static_cast<char *>(realloc(buf, cap + 1));
        if (bigger == nullptr)
            free(buf);
        buf = bigger;
    }
    if (buf)
        buf[size] = 0;
    return buf;
}

// What the allocation figure counts for a text of `n` bytes built in a
// buffer of `first` bytes that doubles when it fills.
uint32_t grown(uint32_t first, size_t n)
{
    uint32_t sum = first;
    for (size_t cap = first; cap <= n;) {
        cap *= 2;
        sum += static_cast<uint32_t>(cap);
    }
    return sum;
}

// A decimal code point of one to nine digits with an optional minus sign,
// the form nearly every alias name has: the end of its digits, or nullptr.
const char *short_decimal(const char *s, const char *end, int32_t &cp)
{
    const char *q = s + (s < end && *s == '-'), *digits = q;
    uint32_t v = 0;
    while (q < end && q - digits < 9 && static_cast<unsigned>(*q - '0') < 10)
        v = v * 10 + static_cast<uint32_t>(*q++ - '0');
    if (q == digits)
        return nullptr;
    cp = static_cast<int32_t>(*s == '-' ? 0u - v : v);
    return q;
}

// The file, parsed where it lies: each definition is written over the
// bytes it was read from (its name line and its own lines, which are never
// shorter than what they say), so its text stays in the block.
struct Parse {
    char *buf;
    size_t size;      // buf[size] is a NUL
    size_t at = 0;    // the next byte to read
    int line_num = 1;
    Allocations &alloc;

    // Past the next newline, or to the end.
    void leave_line()
    {
        const void *nl = memchr(buf + at, '\n', size - at);
        at = nl ? static_cast<size_t>(static_cast<const char *>(nl) - buf) + 1 : size;
    }

    // The next name line into `line` as fgets with a buffer of 29 bytes
    // reads it (up to 28 bytes, through the newline), and its length as
    // strlen sees it; false at the end of the file, and for a last line
    // without its newline that is shorter than that.
    bool name_line(char (&line)[29], size_t &taken, size_t &len)
    {
        const char *s = buf + at;
        size_t left = size - at;
        size_t most = left < 28 ? left : 28;
        size_t i = 0;
        len = 28;
        bool nl = false;
        while (i < most) {
            char c = s[i];
            line[i++] = c;
            if (c == '\n') {
                nl = true;
                break;
            }
            if (c == 0 && len == 28)
                len = i - 1;
        }
        if (!nl && i < 28)
            return false;
        line[i] = 0;
        if (len > i)
            len = i;
        taken = i;
        at += i;
        return true;
    }

    // "hhhh>" after "<U": the code point's UTF-8 written at `out`, which
    // trails the reading.  Returns the end of what was written.
    char *notation(char *out)
    {
        size_t end = at;
        while (end < size && buf[end] != '>' && buf[end] != '\n')
            end++;
        alloc.add(grown(5, end - at));
        char kept = buf[end];
        buf[end] = 0;
        int cp = get_unicode(buf + at);
        buf[end] = kept;
        at = end < size && buf[end] == '>' ? end + 1 : end;
        char bytes[6];
        int len = utf8_bytes(static_cast<unsigned int>(cp), bytes);
        if (len < 0)
            return out;
        alloc.add(static_cast<size_t>(len) + 1);
        // Code point 0 adds nothing.
        for (int i = 0; i < len && bytes[i] != 0; i++)
            *out++ = bytes[i];
        return out;
    }

    const char *definition(char *text);
    bool plain_alias(Personality &p);

    void set_alias(Personality &p, int32_t cp, const char *text)
    {
        // Counted as a node of the alias list when the code point is new.
        if (!p.set_alias(cp, text))
            alloc.add(24);
    }
};

// The tab-led lines after a name line, written from `text` on.  A backslash
// or '<' is held back until the next character tells which it is, and what
// is held carries over from one line to the next.
const char *Parse::definition(char *text)
{
    char *out = text;
    int p1 = 0, p2 = 0;
    while (at < size) {
        if (buf[at] == '#') {
            leave_line();
            line_num++;
            continue;
        }
        if (buf[at] != '\t')
            break;
        at++;
        bool line_end = false;
        while (at < size) {
            int c = static_cast<unsigned char>(buf[at++]);
            if (c == '\n') {
                line_end = true;
                break;
            }
            if (p1 == '<') {
                if (c == 'U' && p2 != '\\') {
                    out = notation(out);
                    p1 = p2 = 0;
                    continue;
                }
                *out++ = '<';
            }
            if (p1 == '\\' && c == '\\') {
                *out++ = '\\';
                p1 = p2 = 0;
                continue;
            }
            if (p1 == '\\' && c == 'n')
                *out++ = '\n';
            else if (c != '<' && c != '\\')
                *out++ = static_cast<char>(c);
            p2 = p1;
            p1 = c;
        }
        if (!line_end)
            break;  // the file ended inside the line
        *out++ = '\n';
        line_num++;
    }
    // The figure counts the text as a buffer of 16 bytes, doubled as it
    // fills, that held the last newline too.
    alloc.add(grown(16, static_cast<size_t>(out - text)));
    if (out > text && out[-1] == '\n')
        out--;
    *out = 0;
    return text;
}

// The common record, a decimal code point and a definition of one line
// without escapes ("8226\n\t*\n"), read in one go; false, with nothing
// read, for anything else.
bool Parse::plain_alias(Personality &p)
{
    const char *end = buf + size;
    int32_t cp;
    const char *q = short_decimal(buf + at, end, cp);
    if (q == nullptr || end - q < 2 || q[0] != '\n' || q[1] != '\t')
        return false;
    const char *from = q + 2, *t = from;
    // The NUL after the file stops the scan too.
    while (*t != '\n' && *t != '<' && *t != '\\' && *t != 0)
        t++;
    if (*t != '\n' || t[1] == '\t' || t[1] == '#')
        return false;
    size_t n = static_cast<size_t>(t - from);
    char *text = buf + at;
    for (size_t i = 0; i < n; i++)  // short: a loop beats the call
        text[i] = from[i];
    text[n] = 0;
    at = static_cast<size_t>(t + 1 - buf);
    line_num += 2;
    alloc.add(grown(16, n + 1));
    set_alias(p, cp, text);
    return true;
}

// A name of decimal digits as strtol reads them (with space and a sign in
// front, cut to 32 bits), or a "<U" notation: its code point.
bool alias_name(const char *name, int32_t &cp)
{
    const char *q = short_decimal(name, name + 28, cp);
    if (q && *q == 0)
        return true;
    char *end = nullptr;
    long number = strtol(name, &end, 10);
    if (end != name && *end == 0) {
        cp = static_cast<int32_t>(number);
        return true;
    }
    if (strncmp(name, "<U", 2) == 0) {
        cp = get_unicode(name + 2);
        return true;
    }
    return false;
}

// A tag's field by its name.  Every tag name begins with a lower-case
// letter: alias names (numbers, "<U...") skip the table.
const TagName *tag_named(const char *name)
{
    if (name[0] < 'a' || name[0] > 'z')
        return nullptr;
    for (size_t i = 0; i < tag_name_count; i++)
        if (strcmp(name, tag_names[i].name) == 0)
            return &tag_names[i];
    return nullptr;
}

void parse(Parse &f, Personality &p, const char *path, const Diag &diag)
{
    char line[29];
    size_t taken, len;
    for (;;) {
        if (f.at < f.size && f.plain_alias(p))
            continue;
        if (!f.name_line(line, taken, len))
            break;
        char *text = f.buf + f.at - taken;  // a definition may use its name line's bytes
        int this_line = f.line_num++;
        if (len > 0 && line[len - 1] != '\n')
            f.leave_line();
        if (line[0] == '\n' || line[0] == '#')
            continue;
        if (len > 0)
            line[len - 1] = 0;
        int32_t cp;
        if (const TagName *t = tag_named(line)) {
            p.*(t->field) = f.definition(text);
        } else if (alias_name(line, cp)) {
            f.set_alias(p, cp, f.definition(text));
        } else {
            diag.printf("trovix: unknown name \"%s\" in line %d of \"%s\"\n", line, this_line, path);
        }
    }
}

}  // namespace

bool load_personality_file(Personality &p, const char *path, const Diag &diag)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        diag.printf("%s: %s\n", path, strerror(errno));
        return true;
    }
    p.loaded.add(strlen(path) + 1);  // the file's name, kept while it is read
    size_t size;
    char *buf = read_whole(fd, size);
    close(fd);
    if (buf == nullptr)
        return false;
    p.keep(buf);
    Parse f{buf, size, 0, 1, p.loaded};
    parse(f, p, path, diag);
    return true;
}

}  // namespace trovix
