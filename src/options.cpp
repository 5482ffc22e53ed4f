/*
 * Turns the argument list into a Command in one pass from left to right. Plain settings go
 * straight into its fields, while things whose order matters, such as personalities to load,
 * usage, version and errors, are appended to its steps. An option that ends the reading records
 * its step and returns false, which breaks the loop in run, so later arguments are not looked at.
 */
#include "options.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "trovix/trovix.h"

namespace {

// Walks the arguments once, left to right.  Every option is compared with
// the whole argument.
class Parser {
public:
    Parser(int argc, char **argv, const std::string &search_path)
        : argc_(argc), argv_(argv), search_path_(search_path)
    {
    }
    Command run();

private:
    bool option(const char *arg);    // false when the argument ends the reading
    bool value_option(const char *arg, bool *known);
    void personality(const char *name);
    void file(const char *name);
    // Returns false so that callers can record the last step and end the reading in one statement.
    bool stop(Step::Kind kind, std::string text = "")
    {
        cmd_.steps.push_back({kind, std::move(text)});
        return false;
    }
    // The argument after an option that takes one, whatever it looks like.
    const char *next() { return i_ + 1 < argc_ ? argv_[++i_] : nullptr; }
    bool jobs(const char *value);

    int argc_;
    char **argv_;
    int i_ = 1;
    std::string search_path_;
    bool loaded_ = false;
    bool only_files_ = false;
    Command cmd_;
};

Command Parser::run()
{
    for (; i_ < argc_; i_++) {
        if (only_files_) {
            file(argv_[i_]);
        } else if (!option(argv_[i_])) {
            break;
        }
    }
    // With no personality named, the last -P given still takes effect: "-P a -P b" leaves b.
    if (!loaded_)
        cmd_.search_path = search_path_;
    // Checked after the loop because the prefix and the output directory may come in either order.
    if (cmd_.output_is_directory && cmd_.has_picture_prefix)
        stop(Step::Bad, "trovix: --picture-prefix names the pictures of one document; with -o " +
                            cmd_.output + " each document's pictures take its name");
    return cmd_;
}

void Parser::personality(const char *name)
{
    // The first personality fixes the search path. In "-P a --x -P b" the path stays a, and b goes
    // to late_search_paths.
    if (!loaded_) {
        cmd_.search_path = search_path_;
        cmd_.first_personality = name;
    }
    loaded_ = true;
    cmd_.steps.push_back({Step::Load, name});
}

void Parser::file(const char *name)
{
    // True only when the second file arrives, so a third adds no further step. The step keeps its
    // place among the personalities around it.
    if (cmd_.inputs.size() == 1)
        cmd_.steps.push_back({Step::SecondFile, ""});
    cmd_.inputs.push_back(name);
}

bool Parser::jobs(const char *value)
{
    char *end = nullptr;
    long n = strtol(value, &end, 10);
    // Refuses an empty value, trailing characters as in "4x", and numbers outside 1 to 4096. A
    // number too large for long is clamped by strtol and so fails the upper limit.
    if (end == value || *end != 0 || n < 1 || n > 4096)
        return stop(Step::Bad, std::string("trovix: -j ") + value +
                                   ": give the number of documents to convert at once (1 or more)");
    cmd_.jobs = static_cast<unsigned>(n);
    return true;
}

// The options that take a value.  `known` says whether `arg` was one.
bool Parser::value_option(const char *arg, bool *known)
{
    *known = true;
    const bool out = !strcmp(arg, "-o") || !strcmp(arg, "--output");
    const bool outdir = !strcmp(arg, "--outdir");
    const bool pictures = !strcmp(arg, "--pictures");
    const bool prefix = !strcmp(arg, "--picture-prefix");
    const bool j = !strcmp(arg, "-j");
    if (!(out || outdir || pictures || prefix || j)) {
        *known = false;
        // True with known false means the argument belongs to someone else. False is kept for a
        // recorded stop, so the caller must test the result before known.
        return true;
    }
    // The value is taken even if it looks like an option: "-o --dump" names an output "--dump".
    const char *value = next();
    if (value == nullptr)
        return stop(Step::Usage);
    // An empty picture prefix is let through, and an empty -j value is refused in jobs.
    if (*value == 0 && (out || outdir || pictures))
        return stop(Step::Bad, std::string("trovix: ") + arg + " takes a name, not an empty one");
    if (out || outdir) {
        cmd_.output = value;
        // Both fields are set together, so a later -o or --outdir fully replaces an earlier one.
        cmd_.output_is_directory = outdir || names_directory(value);
    } else if (pictures) {
        cmd_.has_pictures_dir = true;
        cmd_.pictures_dir = value;
    } else if (prefix) {
        if (strchr(value, '/'))
            return stop(Step::Bad, std::string("trovix: --picture-prefix ") + value +
                                       ": a prefix of file names cannot hold '/'");
        cmd_.has_picture_prefix = true;
        cmd_.picture_prefix = value;
    } else {
        return jobs(value);
    }
    return true;
}

bool Parser::option(const char *arg)
{
    bool known;
    if (!strcmp(arg, "--dump") || !strcmp(arg, "-d")) {
        cmd_.dump = true;
    } else if (!strcmp(arg, "--debug")) {
        cmd_.debug = true;
    } else if (!strcmp(arg, "--verbose")) {
        cmd_.verbose = true;
    } else if (!strcmp(arg, "--quiet")) {
        // accepted; changes nothing
    } else if (!strcmp(arg, "--simple")) {
        cmd_.flags |= TROVIX_SIMPLE;
    } else if (!strcmp(arg, "--noremap")) {
        cmd_.flags |= TROVIX_NOREMAP;
    } else if (!strcmp(arg, "-t")) {
        // A name that looks like an option is taken as one instead.
        if (i_ + 1 < argc_ && argv_[i_ + 1][0] != '-')
            personality(argv_[++i_]);
    } else if (!strcmp(arg, "-P")) {
        // A -P at the very end has no value and is ignored.
        if (const char *path = next()) {
            search_path_ = path;
            if (loaded_)
                cmd_.late_search_paths.push_back(path);
        }
    } else if (!strcmp(arg, "--inline")) {
        cmd_.flags |= TROVIX_INLINE;
    } else if (!strcmp(arg, "--help")) {
        return stop(Step::Usage);
    } else if (!strcmp(arg, "--version")) {
        // The step carries the search path as it stands here, so a -P after --version has no
        // effect on it.
        return stop(Step::Version, search_path_);
    } else if (!strcmp(arg, "--nopict") || !strcmp(arg, "-n")) {
        cmd_.flags |= TROVIX_NOPICT;
    } else if (!strcmp(arg, "--comments")) {
        cmd_.flags |= TROVIX_COMMENTS;
    } else if (!strcmp(arg, "--")) {
        only_files_ = true;
    } else if (!value_option(arg, &known)) {
        return false;
    } else if (known) {
        // taken with its value
    } else if (!strncmp(arg, "--", 2)) {
        // Reached only after the known options have been tried, so a personality named like one of
        // them, say "simple", has to be chosen with "-t simple".
        personality(arg + 2);
    } else if (arg[0] == '-') {
        // A lone "-" ends here too; it does not stand for standard input.
        return stop(Step::Usage);
    } else {
        file(arg);
    }
    return true;
}

}  // namespace

Command parse_command_line(int argc, char **argv, const std::string &search_path)
{
    return Parser(argc, argv, search_path).run();
}

bool names_directory(const std::string &path)
{
    struct stat st;
    // A trailing slash is enough even if nothing exists there yet; without one, the path must
    // already be a directory.
    return (!path.empty() && path.back() == '/') || (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}
