// Personality files: tag definitions and character aliases read onto an
// output personality.
#ifndef TROVIX_USER_H
#define TROVIX_USER_H

#include <cstdio>

#include "output.h"

struct ConfigFile {
    FILE *stream;
    int line_num;
    char *file_name;
};

OutputPersonality *user_init(OutputPersonality *p, const char *path);
int match_name(const char *name, OutputPersonality *p, ConfigFile *cf);
char *give_definition(ConfigFile *cf);
ConfigFile *my_fopen(const char *path);
void my_fclose(ConfigFile *cf);

#endif
