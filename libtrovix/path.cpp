/*
 * Splits search_path at its colons into a linked list of usable directories, then finds files by
 * trying those directories in order. check_dirs() has to run before search_in_path() or
 * show_dirs(), which otherwise report that there are no directories. The list ends in a node whose
 * dir is null, so walks stop on dir, not on a null node. path_reset() frees the list, after which
 * check_dirs() can build a new one.
 */
#include "path.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "error.h"
#include "malloc.h"

#ifndef TROVIX_DEFAULT_SEARCH_PATH
#define TROVIX_DEFAULT_SEARCH_PATH "../share/"
#endif

const char *search_path = TROVIX_DEFAULT_SEARCH_PATH;
int path_checked = 0;

struct PathDir {
    char *dir;
    PathDir *next;
};

static PathDir *topdir = nullptr;
static int n_path_dirs = 0;

static PathDir *new_end_node()
{
    auto *node = static_cast<PathDir *>(malloc(sizeof(PathDir)));
    if (node == nullptr) {
        fprintf(stderr, "Out of memory\n");
        trovix_exit(1);
    }
    node->dir = nullptr;
    node->next = nullptr;
    return node;
}

// Appends to whatever list exists, so a second call without path_reset() lists the same
// directories twice. Empty pieces are skipped: "a::b" offers just "a" and "b". Returns the length
// of the whole list.
int check_dirs()
{
    if (topdir == nullptr)
        topdir = new_end_node();
    PathDir *end = topdir;
    while (end->dir)
        end = end->next;
    const char *p = search_path;
    for (;;) {
        const char *colon = strchr(p, ':');
        size_t len = colon ? static_cast<size_t>(colon - p) : strlen(p);
        if (len > 0) {
            char *piece = static_cast<char *>(malloc(len + 1));
            if (piece == nullptr) {
                fprintf(stderr, "Out of memory\n");
                trovix_exit(1);
            }
            memcpy(piece, p, len);
            piece[len] = 0;
            if (access(piece, R_OK | X_OK) == 0) {
                end->dir = piece;
                end->next = new_end_node();
                end = end->next;
                n_path_dirs++;
            } else {
                free(piece);
            }
        }
        if (colon == nullptr)
            break;
        p = colon + 1;
    }
    path_checked = 1;
    return n_path_dirs;
}

char *search_in_path(const char *name, const char *suffix)
{
    if (topdir == nullptr || topdir->dir == nullptr) {
        fprintf(stderr, "no directories to search for %s\n", name);
        return nullptr;
    }
    size_t name_len = strlen(name);
    size_t suffix_len = suffix ? strlen(suffix) : 0;
    char *file = static_cast<char *>(my_malloc(name_len + suffix_len + 2));
    if (file == nullptr) {
        fprintf(stderr, "Out of memory\n");
        return nullptr;
    }
    strcpy(file, name);
    if (suffix) {
        // A suffix may bring its own dot: "charmap" and ".charmap" give the same file name. A null
        // or empty suffix adds nothing.
        if (*suffix && *suffix != '.')
            strcat(file, ".");
        strcat(file, suffix);
    }
    size_t longest = 0;
    for (PathDir *d = topdir; d->dir; d = d->next)
        if (strlen(d->dir) > longest)
            longest = strlen(d->dir);
    // One buffer serves every directory, so it is sized for the longest, plus a slash and the NUL:
    // 9 characters of directory and 9 of file name need 20 bytes.
    size_t cap = longest + strlen(file) + 2;
    char *candidate = static_cast<char *>(my_malloc(cap));
    if (candidate == nullptr) {
        fprintf(stderr, "Out of memory\n");
        my_free(file);
        return nullptr;
    }
    for (PathDir *d = topdir; d->dir; d = d->next) {
        size_t dl = strlen(d->dir);
        strcpy(candidate, d->dir);
        if (dl == 0 || d->dir[dl - 1] != '/')
            strcat(candidate, "/");
        strcat(candidate, file);
        if (access(candidate, R_OK) == 0) {
            my_free(file);
            return candidate;
        }
    }
    my_free(file);
    my_free(candidate);
    return nullptr;
}

void show_dirs()
{
    if (topdir == nullptr || topdir->dir == nullptr) {
        fprintf(stderr, "no directories to show\n");
        trovix_exit(1);
    }
    fprintf(stderr, "show_dirs: %d directories\n", n_path_dirs);
    for (PathDir *d = topdir; d->dir; d = d->next)
        fprintf(stderr, "directory = %s\n", d->dir);
}

void path_reset()
{
    while (topdir) {
        PathDir *next = topdir->next;
        // The end node's dir is null, which free() accepts.
        free(topdir->dir);
        free(topdir);
        topdir = next;
    }
    n_path_dirs = 0;
    path_checked = 0;
}
