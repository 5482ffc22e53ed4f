/*
 * Computes the paths for a document's output and pictures, and then the link from one to the
 * other. place_single and place_in_directory work on the strings alone and touch no files.
 * link_pictures resolves real paths, so the output's directory and the picture directory must both
 * exist before it runs; make_directories can see to that.
 */
#include "placement.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <vector>

#include "output_file.h"

namespace {

// A prefix from the command line wins even when empty, which gives names with no prefix at all.
// Otherwise the name serves: "report" gives "report-".
std::string prefix_for(const Command &cmd, const std::string &name)
{
    if (cmd.has_picture_prefix)
        return cmd.picture_prefix.empty() ? "" : cmd.picture_prefix + "-";
    return name.empty() ? "" : name + "-";
}

// Empty parts are dropped, so "/a//b/" gives "a" and "b"; whether the path was absolute is lost,
// and callers must know it.
std::vector<std::string> components(const std::string &path)
{
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < path.size()) {
        size_t slash = path.find('/', i);
        if (slash == std::string::npos)
            slash = path.size();
        if (slash > i)
            parts.push_back(path.substr(i, slash - i));
        i = slash + 1;
    }
    return parts;
}

// The path of directory `to` as seen from directory `from`, both absolute
// and without links, "." or ".." ("" for the same directory).
std::string relative(const std::string &from, const std::string &to)
{
    // From /a/b/c to /a/d the common part is "a": "b" and "c" each give "../", then "d/" is added,
    // and without its last slash the result is "../../d".
    std::vector<std::string> a = components(from), b = components(to);
    size_t common = 0;
    while (common < a.size() && common < b.size() && a[common] == b[common])
        common++;
    std::string path;
    for (size_t i = common; i < a.size(); i++)
        path += "../";
    for (size_t i = common; i < b.size(); i++)
        path += b[i] + "/";
    if (!path.empty())
        path.pop_back();
    return path;
}

// Resolves links, "." and ".."; the path must exist. On failure `out` is left as it was.
bool real_path(const std::string &path, std::string &out, Report &report)
{
    char buf[PATH_MAX];
    if (realpath(path.c_str(), buf) == nullptr) {
        report.about(path, strerror(errno));
        return false;
    }
    out = buf;
    return true;
}

}  // namespace

std::string stem(const std::string &path)
{
    std::string name = last_part(path);
    size_t dot = name.find_last_of('.');
    // "a.tar.gz" gives "a.tar"; a name whose only dot comes first, such as ".profile", is kept
    // whole.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string output_extension(const std::string &personality)
{
    if (personality.empty() || personality == "html")
        return "html";
    if (personality == "text" || personality == "vt")
        return "txt";
    if (personality == "latex")
        return "tex";
    return personality;  // rtf, md, and a personality of one's own
}

Placement place_single(const Command &cmd)
{
    Placement p;
    p.output = cmd.output;
    if (cmd.has_pictures_dir)
        p.picture_dir = cmd.pictures_dir;
    else if (!cmd.output.empty())
        p.picture_dir = directory_of(cmd.output);
    p.picture_prefix = prefix_for(cmd, cmd.output.empty() ? "" : stem(cmd.output));
    return p;
}

Placement place_in_directory(const Command &cmd, const std::string &input,
                             const std::string &extension)
{
    Placement p;
    std::string dir = cmd.output;
    // A lone "/" is kept, since an empty picture_dir would mean the current directory.
    if (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    p.output = dir + "/" + stem(input) + "." + extension;
    p.picture_dir = cmd.has_pictures_dir ? cmd.pictures_dir : dir;
    p.picture_prefix = stem(input) + "-";
    return p;
}

bool link_pictures(Placement &place, const Command &cmd, Report &report)
{
    if (!cmd.has_pictures_dir)
        return true;  // next to the output: linked by their names
    if (cmd.pictures_dir[0] == '/' || place.output.empty()) {
        place.picture_link = cmd.pictures_dir;
        return true;
    }
    std::string from, to;
    // relative compares names only, so a link or ".." left in either path would make it climb the
    // wrong number of directories.
    if (!real_path(directory_of(place.output), from, report) ||
        !real_path(cmd.pictures_dir, to, report))
        return false;
    place.picture_link = relative(from, to);
    return true;
}

bool make_directories(const std::string &path, Report &report)
{
    if (path.empty())
        return true;  // the current directory
    std::string so_far = path[0] == '/' ? "/" : "";
    for (const std::string &part : components(path)) {
        so_far += part;
        // For "a/b" this tries "a", then "a/b". EEXIST is accepted so that parents already there,
        // or made meanwhile by someone else, do not stop the walk.
        if (mkdir(so_far.c_str(), 0777) != 0 && errno != EEXIST) {
            report.about(path, std::string("cannot make the directory: ") + strerror(errno));
            return false;
        }
        so_far += "/";
    }
    // mkdir also gives EEXIST when a plain file has the name, so the end result is checked; stat
    // follows links, so a link to a directory passes.
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        report.about(path, "is not a directory");
        return false;
    }
    return true;
}
