/*
 * Walks the steps of the command line in order, stacking each named personality onto one object
 * that the first load creates from the search path. Steps that end the run exit from inside the
 * walk, so a personality that fails to load stops the process before a later --version is reached.
 * When a load fails because a file was not found, the directories searched and the names in them
 * are listed on standard error first.
 */
#include "personality.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

namespace {

const char usage_text[] =
    "trovix [--version] [--verbose] [--help] [--nopict|-n] [--noremap] [-P config_search_path] "
    "[--html] [--text] [--vt] [--latex] [--rtf] [-t <file_with_tags>)] <filename>";

[[noreturn]] void usage()
{
    fprintf(stderr, "Usage: %s\n", usage_text);
    // The parent process sees the low eight bits of the status, so -3 arrives as 253.
    exit(-3);
}

// Passes the loader's messages on and notes a file that was not found.
void to_stderr(void *not_found, trovix_diagnostic_kind, const char *text, size_t length)
{
    fwrite(text, 1, length, stderr);
    const char missing[] = "failed to find ";
    // The text comes with a length, so that is checked before the 15 characters are compared;
    // sizeof counts the closing null, hence the - 1.
    if (length >= sizeof missing - 1 && !memcmp(text, missing, sizeof missing - 1))
        *static_cast<bool *>(not_found) = true;
}

// The personality names (NAME of NAME.conf) in a directory, sorted.
std::vector<std::string> personalities_in(const char *dir)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(dir)) {
        while (dirent *e = readdir(d)) {
            size_t n = strlen(e->d_name);
            // "html.conf" gives "html"; a file called just ".conf" has no name left and is passed
            // over.
            if (n > 5 && !strcmp(e->d_name + n - 5, ".conf"))
                names.emplace_back(e->d_name, n - 5);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void list_personalities(const trovix_personality *p)
{
    for (size_t i = 0; i < trovix_personality_directory_count(p); i++) {
        const char *dir = trovix_personality_directory(p, i);
        std::string line = std::string("trovix: searched ") + dir + ":";
        std::vector<std::string> names = personalities_in(dir);
        for (const std::string &name : names)
            line += " " + name;
        if (names.empty())
            line += " no personality files";
        fprintf(stderr, "%s\n", line.c_str());
    }
}

void load(trovix_personality *&p, const Command &cmd, const std::string &name)
{
    if (p == nullptr)
        p = trovix_personality_new(cmd.search_path.c_str());
    if (p == nullptr)
        exit(1);
    // Set by to_stderr during the load, so that other failures exit with the loader's own message
    // and no listing.
    bool not_found = false;
    if (trovix_personality_load(p, name.c_str(), to_stderr, &not_found) != TROVIX_OK) {
        if (not_found)
            list_personalities(p);
        exit(1);
    }
}

[[noreturn]] void version(const std::string &search_path)
{
    fprintf(stderr, "%s\n", trovix_version());
    fprintf(stderr, "search path is: %s\n", search_path.c_str());
    exit(0);
}

}  // namespace

trovix_personality *load_personality(const Command &cmd)
{
    trovix_personality *p = nullptr;
    for (const Step &step : cmd.steps) {
        switch (step.kind) {
        case Step::Load: load(p, cmd, step.text); break;
        // usage and version do not return, so these cases cannot fall through.
        case Step::Usage: usage();
        case Step::Version: version(step.text);
        case Step::SecondFile:
            if (!cmd.output_is_directory)
                usage();
            break;
        case Step::Bad:
            fprintf(stderr, "%s\n", step.text.c_str());
            exit(-3);
        }
    }
    // Still null here means that no Load step came, since load either sets p or exits.
    if (p == nullptr)
        load(p, cmd, "html");
    return p;
}
