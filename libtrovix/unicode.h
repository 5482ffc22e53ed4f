// Code points written in the U notation (<U2022>) and their UTF-8 bytes.
#ifndef TROVIX_UNICODE_H
#define TROVIX_UNICODE_H

#include <cstdio>

int get_unicode(const char *text);
char *unicode_to_utf8(unsigned int code_point);
int get_unicode_int(FILE *f);
char *get_unicode_utf8(FILE *f);

#endif
