/*
 * Resolves file names against a colon-separated list of directories. check() splits the list and
 * keeps the usable entries in order, and find() returns the first readable match among them, so
 * check() has to run first.
 */
#include "search_path.h"

#include <cstring>
#include <unistd.h>

namespace trovix {

size_t SearchPath::check()
{
    const char *p = path.c_str();
    for (;;) {
        const char *colon = strchr(p, ':');
        size_t len = colon ? static_cast<size_t>(colon - p) : strlen(p);
        // Empty pieces are skipped: "/a::/b" yields two directories.
        if (len > 0) {
            std::string piece(p, len);
            // For a directory, X_OK asks for permission to reach files inside it.
            if (access(piece.c_str(), R_OK | X_OK) == 0)
                dirs.push_back(piece);
        }
        if (colon == nullptr)
            break;
        p = colon + 1;
    }
    checked = true;
    return dirs.size();
}

std::string SearchPath::find(const char *name, const char *suffix, Allocations &alloc,
                             const Diag &diag) const
{
    if (dirs.empty()) {
        diag.printf("no directories to search for %s\n", name);
        return "";
    }
    std::string file = name;
    if (suffix) {
        // Both "txt" and ".txt" turn "a" into "a.txt", and an empty suffix adds nothing.
        if (*suffix && *suffix != '.')
            file += '.';
        file += suffix;
    }
    // The figure counts the file name and one buffer for the candidates.
    alloc.add(strlen(name) + (suffix ? strlen(suffix) : 0) + 2);
    size_t longest = 0;
    for (const std::string &d : dirs)
        longest = d.size() > longest ? d.size() : longest;
    alloc.add(longest + file.size() + 2);
    for (const std::string &d : dirs) {
        std::string candidate = d;
        if (candidate.empty() || candidate.back() != '/')
            candidate += '/';
        candidate += file;
        if (access(candidate.c_str(), R_OK) == 0)
            return candidate;
    }
    return "";
}

}  // namespace trovix
