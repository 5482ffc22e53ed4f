#include "user.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "malloc.h"
#include "unicode.h"
#include "util.h"

ConfigFile *my_fopen(const char *path)
{
    FILE *f = fopen(path, "r");
    if (f == nullptr)
        return nullptr;
    auto *cf = static_cast<ConfigFile *>(malloc(sizeof(ConfigFile)));
    if (cf == nullptr) {
        fclose(f);
        return nullptr;
    }
    cf->stream = f;
    cf->line_num = 1;
    cf->file_name = my_strdup(path);
    return cf;
}

void my_fclose(ConfigFile *cf)
{
    fclose(cf->stream);
    my_free(cf->file_name);
}

namespace {

struct Text {
    char *buf;
    size_t len;
    size_t cap;
    bool failed;
};

void append(Text &t, char c)
{
    if (t.failed)
        return;
    if (t.len + 1 >= t.cap) {
        char *bigger = static_cast<char *>(my_realloc(t.buf, t.cap, t.cap * 2));
        if (bigger == nullptr) {
            errno = ENOMEM;
            perror("Cannot allocate memory.");
            t.buf = nullptr;
            t.failed = true;
            return;
        }
        t.buf = bigger;
        t.cap *= 2;
    }
    t.buf[t.len++] = c;
}

}  // namespace

// A definition is the run of tab-led lines after a name line (comment lines
// may stand among them).  Inside them "\\" is a backslash, "\n" a newline,
// "\x" the character x, and "<Uhhhh>" the UTF-8 bytes of a code point; a
// backslash or '<' is held back until the next character tells which.
char *give_definition(ConfigFile *cf)
{
    Text t{static_cast<char *>(my_malloc(16)), 0, 16, false};
    if (t.buf == nullptr)
        return nullptr;
    int p1 = 0, p2 = 0, p3 = 0;
    FILE *f = cf->stream;
    for (;;) {
        int c = fgetc(f);
        if (c == EOF)
            break;
        if (c == '#') {
            leave_line(f);
            cf->line_num++;
            continue;
        }
        if (c != '\t') {
            ungetc(c, f);
            break;
        }
        while ((c = fgetc(f)) != EOF && c != '\n') {
            if (p1 == '<') {
                if (c == 'U' && p2 != '\\') {
                    char *utf8 = get_unicode_utf8(f);
                    if (utf8) {
                        for (char *s = utf8; *s; s++)
                            append(t, *s);
                        my_free(utf8);
                    }
                    p1 = p2 = p3 = 0;
                    continue;
                }
                append(t, '<');
            }
            if (p1 == '\\' && c == '\\') {
                append(t, '\\');
                p1 = p2 = p3 = 0;
                continue;
            }
            if (p1 == '\\' && c == 'n')
                append(t, '\n');
            else if (c == '<' || c == '\\')
                ;  // held back until the next character
            else
                append(t, static_cast<char>(c));
            p3 = p2;
            p2 = p1;
            p1 = c;
        }
        (void)p3;
        if (c == EOF)
            break;
        append(t, '\n');
        cf->line_num++;
    }
    if (t.failed)
        return nullptr;
    if (t.len > 0 && t.buf[t.len - 1] == '\n')
        t.len--;
    t.buf[t.len] = 0;
    return t.buf;
}

namespace {
// Texts that a later file replaced.  They are never released (an earlier
// lookup may still hold one) and stay listed here, reachable to the end.
std::vector<const char *> &replaced_texts = *new std::vector<const char *>;
}  // namespace

int match_name(const char *name, OutputPersonality *p, ConfigFile *cf)
{
    // Every tag name begins with a lower-case letter: alias names (numbers,
    // "<U...") skip the table, which matters for files of many aliases.
    bool may_be_tag = name[0] >= 'a' && name[0] <= 'z';
    for (size_t i = 0; may_be_tag && i < tag_name_count; i++) {
        if (strcmp(name, tag_names[i].name) == 0) {
            char *def = give_definition(cf);
            if (def == nullptr)
                return -1;
            char *&slot = p->*(tag_names[i].field);
            if (slot)
                replaced_texts.push_back(slot);
            slot = def;
            if (tag_names[i].field == &OutputPersonality::unisymbol_print)
                op_reset_translation();
            return 0;
        }
    }
    char *end = nullptr;
    long number = strtol(name, &end, 10);
    bool is_number = end != name && *end == 0;
    if (is_number || strncmp(name, "<U", 2) == 0) {
        int32_t cp = is_number ? static_cast<int32_t>(number) : get_unicode(name + 2);
        if (const char *old = get_alias(p, cp))
            replaced_texts.push_back(old);
        // Out of memory leaves the alias without text.
        add_alias(p, cp, give_definition(cf));
        return 0;
    }
    return 1;
}

OutputPersonality *user_init(OutputPersonality *p, const char *path)
{
    if (p == nullptr)
        p = op_create();
    ConfigFile *cf = my_fopen(path);
    if (cf == nullptr) {
        perror(path);
        return p;
    }
    char line[29];
    OutputPersonality *result = p;
    while (fgets(line, sizeof line, cf->stream) && !feof(cf->stream)) {
        int this_line = cf->line_num;
        cf->line_num++;
        size_t len = strlen(line);
        if (len > 0 && line[len - 1] != '\n')
            leave_line(cf->stream);
        if (line[0] == '\n' || line[0] == '#')
            continue;
        if (len > 0)
            line[len - 1] = 0;
        int r = match_name(line, p, cf);
        if (r == -1) {
            result = nullptr;
            break;
        }
        if (r == 1)
            fprintf(stderr, "trovix: unknown name \"%s\" in line %d of \"%s\"\n", line, this_line,
                    cf->file_name);
    }
    my_fclose(cf);
    free(cf);
    return result;
}
