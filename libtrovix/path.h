// The search path for personality and charmap files: directories separated
// by ':', turned once per run into the list of those that exist.
#ifndef TROVIX_PATH_H
#define TROVIX_PATH_H

extern const char *search_path;
extern int path_checked;

int check_dirs();
// The first readable "name.suffix" in the listed directories, as a counted
// string the caller frees; nullptr when there is none.
char *search_in_path(const char *name, const char *suffix);
void show_dirs();

// Forgets the directory list (the fuzz harness and tests only).
void path_reset();

#endif
