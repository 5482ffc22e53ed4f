#include "loader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/text.h"
#include "unicode.h"

namespace trovix {

namespace {

// A growing text whose allocation figure is a buffer of 16 bytes that
// doubles as it fills.
struct Text {
    std::string s;
    size_t cap = 16;
    Allocations &alloc;
    explicit Text(Allocations &a) : alloc(a) { alloc.add(cap); }
    void append(char c)
    {
        if (s.size() + 1 >= cap) {
            cap *= 2;
            alloc.add(cap);
        }
        s += c;
    }
};

}  // namespace

// A backslash or '<' is held back until the next character tells which it is.
char *give_definition(FILE *f, int &line_num, Allocations &alloc)
{
    Text t(alloc);
    int p1 = 0, p2 = 0;
    std::string utf8;
    for (;;) {
        int c = fgetc(f);
        if (c == EOF)
            break;
        if (c == '#') {
            leave_line(f);
            line_num++;
            continue;
        }
        if (c != '\t') {
            ungetc(c, f);
            break;
        }
        while ((c = fgetc(f)) != EOF && c != '\n') {
            if (p1 == '<') {
                if (c == 'U' && p2 != '\\') {
                    if (get_unicode_utf8(f, alloc, utf8))
                        for (char u : utf8) {
                            if (u == 0)
                                break;
                            t.append(u);
                        }
                    p1 = p2 = 0;
                    continue;
                }
                t.append('<');
            }
            if (p1 == '\\' && c == '\\') {
                t.append('\\');
                p1 = p2 = 0;
                continue;
            }
            if (p1 == '\\' && c == 'n')
                t.append('\n');
            else if (c != '<' && c != '\\')
                t.append(static_cast<char>(c));
            p2 = p1;
            p1 = c;
        }
        if (c == EOF)
            break;
        t.append('\n');
        line_num++;
    }
    if (!t.s.empty() && t.s.back() == '\n')
        t.s.pop_back();
    char *text = static_cast<char *>(malloc(t.s.size() + 1));
    if (text)
        memcpy(text, t.s.c_str(), t.s.size() + 1);
    return text;
}

namespace {

// 0 when the name was a tag or an alias, 1 when it is unknown, -1 when
// memory ran out.
int match_name(const char *name, Personality &p, FILE *f, int &line_num)
{
    Allocations &alloc = p.loaded;
    // Every tag name begins with a lower-case letter: alias names (numbers,
    // "<U...") skip the table, which matters for files of many aliases.
    bool may_be_tag = name[0] >= 'a' && name[0] <= 'z';
    for (size_t i = 0; may_be_tag && i < tag_name_count; i++) {
        if (strcmp(name, tag_names[i].name) == 0) {
            char *def = give_definition(f, line_num, alloc);
            if (def == nullptr)
                return -1;
            p.*(tag_names[i].field) = p.keep(def);
            return 0;
        }
    }
    char *end = nullptr;
    long number = strtol(name, &end, 10);
    bool is_number = end != name && *end == 0;
    if (is_number || strncmp(name, "<U", 2) == 0) {
        int32_t cp = is_number ? static_cast<int32_t>(number) : get_unicode(name + 2);
        // Counted as a node of the alias list when the code point is new.
        if (!p.set_alias(cp, give_definition(f, line_num, alloc)))
            alloc.add(24);
        return 0;
    }
    return 1;
}

}  // namespace

bool load_personality_file(Personality &p, const char *path, const Diag &diag)
{
    FILE *f = fopen(path, "r");
    if (f == nullptr) {
        diag.printf("%s: %s\n", path, strerror(errno));
        return true;
    }
    p.loaded.add(strlen(path) + 1);  // the file's name, kept while it is read
    int line_num = 1;
    char line[29];
    bool ok = true;
    // A last line without its newline is not read.
    while (fgets(line, sizeof line, f) && !feof(f)) {
        int this_line = line_num;
        line_num++;
        size_t len = strlen(line);
        if (len > 0 && line[len - 1] != '\n')
            leave_line(f);
        if (line[0] == '\n' || line[0] == '#')
            continue;
        if (len > 0)
            line[len - 1] = 0;
        int r = match_name(line, p, f, line_num);
        if (r == -1) {
            ok = false;
            break;
        }
        if (r == 1)
            diag.printf("trovix: unknown name \"%s\" in line %d of \"%s\"\n", line, this_line, path);
    }
    fclose(f);
    return ok;
}

}  // namespace trovix
