/* Converts an RTF file to HTML on standard output with the trovix library.
 *   cc convert.c $(pkg-config --cflags --libs trovix) -o convert
 *   ./convert SEARCH_PATH FILE.rtf                                          */
#include <stdio.h>
#include <trovix/trovix.h>

static int to_stdout(void *u, const char *data, size_t n) { (void)u; return fwrite(data, 1, n, stdout) != n; }
static long from_file(void *f, char *buf, size_t n) { return (long)fread(buf, 1, n, f); }
static void to_stderr(void *u, trovix_diagnostic_kind k, const char *text, size_t n)
{
    (void)u, (void)k;
    fwrite(text, 1, n, stderr);
}

int main(int argc, char **argv)
{
    FILE *in = argc == 3 ? fopen(argv[2], "rb") : NULL;
    if (in == NULL) {
        fprintf(stderr, "usage: %s SEARCH_PATH FILE.rtf\n", argv[0]);
        return 2;
    }
    trovix_personality *p = trovix_personality_new(argv[1]);
    if (trovix_personality_load(p, "html", to_stderr, NULL) != TROVIX_OK)
        return 1;
    trovix_conversion *c = trovix_conversion_new(p);
    trovix_conversion_set_flags(c, TROVIX_NOPICT);
    trovix_conversion_set_output(c, to_stdout, NULL);
    trovix_conversion_set_diagnostics(c, to_stderr, NULL);
    int status = trovix_convert_stream(c, from_file, in);
    trovix_conversion_free(c);
    trovix_personality_free(p);
    fclose(in);
    return status;
}
