#include "personality_file.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "utf8.h"

namespace grammar {

namespace {

// One definition line without its tab: "\\" is a backslash, "\n" a newline,
// a backslash before any other character is dropped, <UXXXX> is the UTF-8
// of code point XXXX.
std::string decode_line(const std::string &line)
{
    std::string out;
    for (size_t i = 0; i < line.size(); i++) {
        char c = line[i];
        if (c == '\\' && i + 1 < line.size()) {
            char d = line[++i];
            out += d == 'n' ? '\n' : d;
        } else if (c == '<' && i + 1 < line.size() && line[i + 1] == 'U') {
            size_t end = line.find('>', i);
            if (end == std::string::npos) {
                out += c;
                continue;
            }
            append_utf8(out, strtoul(line.substr(i + 2, end - i - 2).c_str(), nullptr, 16));
            i = end;
        } else if (c != '\\') {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::vector<Definition> read_personality_file(const std::string &path)
{
    std::ifstream in(path);
    if (!in) {
        fprintf(stderr, "fuzz_grammar: cannot read %s\n", path.c_str());
        abort();
    }
    std::vector<Definition> defs;
    std::string line;
    bool first_line = true;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] != '\t') {
            defs.push_back({line, ""});
            first_line = true;
            continue;
        }
        if (defs.empty())
            continue;
        // The lines of a definition are joined by newlines.
        if (!first_line)
            defs.back().text += '\n';
        defs.back().text += decode_line(line.substr(1));
        first_line = false;
    }
    return defs;
}

std::string tag_text(const std::vector<Definition> &defs, const std::string &name)
{
    for (const Definition &d : defs)
        if (d.name == name)
            return d.text;
    return "";
}

}  // namespace grammar
