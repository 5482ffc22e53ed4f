/*
 * trovix: converts RTF documents into the output format of a personality.
 *
 * A personality is a stack of personality files (html.conf, text.conf, ...)
 * found on a search path and layered one on top of the other.  Once loaded it
 * does not change, and any number of conversions may use it at once, in any
 * threads.  A conversion turns one document into output: it is created for a
 * personality, given its options and callbacks, run once and freed.  All the
 * state of a conversion lives in its object; two conversions never share
 * anything but their personality.
 *
 *     trovix_personality *p = trovix_personality_new(NULL);
 *     if (trovix_personality_load(p, "html", NULL, NULL) != TROVIX_OK) ...
 *     trovix_conversion *c = trovix_conversion_new(p);
 *     trovix_conversion_set_output(c, write_to_file, stdout);
 *     int status = trovix_convert(c, data, size);
 *     trovix_conversion_free(c);
 *     trovix_personality_free(p);
 *
 * Errors are returned, never signalled: no function of the library ends the
 * process or prints.  Diagnostics (warnings, and the message of an error)
 * reach a callback as the exact lines the trovix command writes on its
 * standard error.  Strings are NUL-terminated UTF-8 or bytes as noted.
 */
#ifndef TROVIX_TROVIX_H
#define TROVIX_TROVIX_H

#include <stddef.h>

#if defined(_WIN32)
#define TROVIX_API
#elif defined(__GNUC__)
#define TROVIX_API __attribute__((visibility("default")))
#else
#define TROVIX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Results ------------------------------------------------------------ */

/* The result of a call.  The values are the exit statuses of the trovix
 * command for the same outcome. */
typedef enum trovix_status {
    TROVIX_OK = 0,
    /* No usable directory on the search path, a personality file not found,
     * an internal error (an input that yields no document), or a call that
     * is not allowed (a null handle, a conversion run twice). */
    TROVIX_ERROR = 1,
    /* A fatal error while reading or converting the document ("Error (line
     * N): ..."); the output written before it has been delivered. */
    TROVIX_FATAL = 10
} trovix_status;

/* The library's version, as "MAJOR.MINOR.PATCH". */
TROVIX_API const char *trovix_version(void);

/* ---- Callbacks ---------------------------------------------------------- */

/* What a diagnostic is. */
typedef enum trovix_diagnostic_kind {
    TROVIX_WARNING = 0, /* the run goes on */
    TROVIX_ERROR_MESSAGE = 1 /* the message of the error the call returns */
} trovix_diagnostic_kind;

/* Receives one diagnostic: `text` holds `length` bytes, exactly as the
 * trovix command writes them on standard error (most end with a newline;
 * a few messages have none).  Without a callback diagnostics are dropped. */
typedef void (*trovix_diagnostic_fn)(void *user, trovix_diagnostic_kind kind, const char *text,
                                     size_t length);

/* Receives the next `length` bytes of the converted document.  Returns 0 to
 * go on; any other value ends the conversion with TROVIX_ERROR. */
typedef int (*trovix_write_fn)(void *user, const char *data, size_t length);

/* Fills `buffer` with up to `size` bytes of the document and returns how
 * many it put there; 0 at the end of the document, a negative value for a
 * read error (which ends the input there, as its end would). */
typedef long (*trovix_read_fn)(void *user, char *buffer, size_t size);

/* Receives a picture of the document: its file name (such as "pict001.png")
 * and its bytes.  Returns 0 when the picture was kept, so that the output
 * links to it; any other value leaves the link out. */
typedef int (*trovix_picture_fn)(void *user, const char *name, const void *data, size_t length);

/* ---- Personalities ------------------------------------------------------ */

typedef struct trovix_personality trovix_personality;

/* A new, empty personality that finds its files on `search_path`:
 * directories separated by ':'.  NULL gives the path compiled into the
 * library (`trovix_default_search_path`).  The path is turned into the list
 * of its usable directories at the first load; charmap files of the
 * conversions are found there too.  Returns NULL only when memory runs out. */
TROVIX_API trovix_personality *trovix_personality_new(const char *search_path);

/* The search path compiled into the library. */
TROVIX_API const char *trovix_default_search_path(void);

/* Loads one personality file on top of what `p` holds: a later file
 * replaces only the tags and characters it defines.  `name` is looked up as
 * NAME.conf in the search path's directories.  Messages about the file
 * (unknown names in it, for instance) go to the callback.  Returns
 * TROVIX_OK, or TROVIX_ERROR when the search path has no usable directory
 * ("No config directories. Searched: PATH") or the file is not found
 * ("failed to find NAME.conf in search path dirs").  Load every layer
 * before the first conversion starts: from then on `p` is shared read-only. */
TROVIX_API int trovix_personality_load(trovix_personality *p, const char *name,
                                       trovix_diagnostic_fn diagnostics, void *user);

/* The usable directories of the search path, in order (after the first
 * load; before it, none).  `trovix_personality_directory` returns NULL for
 * an index past the end. */
TROVIX_API size_t trovix_personality_directory_count(const trovix_personality *p);
TROVIX_API const char *trovix_personality_directory(const trovix_personality *p, size_t index);

/* Releases a personality.  No conversion may still be using it. */
TROVIX_API void trovix_personality_free(trovix_personality *p);

/* ---- Conversions -------------------------------------------------------- */

typedef struct trovix_conversion trovix_conversion;

/* The options of a conversion (trovix_conversion_set_flags), the command's
 * options of the same names. */
enum {
    TROVIX_DEBUG = 1 << 0,   /* --debug: diagnostic comments in the output */
    TROVIX_VERBOSE = 1 << 1, /* --verbose: more messages */
    TROVIX_SIMPLE = 1 << 2,  /* --simple: fewer attributes (no background colours) */
    TROVIX_INLINE = 1 << 3,  /* --inline: no document frame, no document information */
    TROVIX_NOPICT = 1 << 4,  /* --nopict: pictures neither kept nor linked */
    TROVIX_NOREMAP = 1 << 5, /* --noremap: characters written as they come */
    TROVIX_DUMP = 1 << 6,    /* --dump: the document's group tree instead of a conversion */
    /* --comments: comments and the document information even under a
     * personality that defines "comments" as "none" (such as text) */
    TROVIX_COMMENTS = 1 << 7
};

/* A new conversion through personality `p`, which must outlive it.  By
 * default it has no flags, discards its output and diagnostics, and saves
 * pictures as files in the current directory.  Output that must wait (a
 * long document's notes, a table cell past a megabyte) is put aside in a
 * file of no name in $TMPDIR or /tmp, or held in memory where none can be
 * made.  Returns NULL when memory runs out or `p` is NULL. */
TROVIX_API trovix_conversion *trovix_conversion_new(const trovix_personality *p);

/* A combination of the TROVIX_DEBUG ... TROVIX_DUMP flags. */
TROVIX_API void trovix_conversion_set_flags(trovix_conversion *c, unsigned flags);

/* Where the converted document goes. */
TROVIX_API void trovix_conversion_set_output(trovix_conversion *c, trovix_write_fn write,
                                             void *user);

/* Where diagnostics go. */
TROVIX_API void trovix_conversion_set_diagnostics(trovix_conversion *c,
                                                  trovix_diagnostic_fn diagnostics, void *user);

/* Pictures are saved as files in `directory` (NULL or "": the current
 * directory), which must exist.  The output links to them by their names
 * (see trovix_conversion_set_picture_prefix and _set_picture_link).
 * A picture file is always a new file: a name that exists as anything but a
 * regular file of the user's own is left alone and reported.  Returns
 * TROVIX_OK, or TROVIX_ERROR when the text cannot be copied. */
TROVIX_API int trovix_conversion_set_picture_directory(trovix_conversion *c,
                                                       const char *directory);

/* Pictures go to a callback instead of into files. */
TROVIX_API void trovix_conversion_set_picture_callback(trovix_conversion *c,
                                                       trovix_picture_fn picture, void *user);

/* Keeps at most `limit` pictures of a document (10000 by default); the
 * others are neither saved nor linked, and one warning tells how many were
 * dropped. */
TROVIX_API void trovix_conversion_set_picture_limit(trovix_conversion *c, unsigned long limit);

/* Picture names begin with `prefix` ("report-" makes "report-pict001.png"),
 * so that documents converted into one directory keep their pictures apart;
 * by default they have none.  The name is the one in the directory, the one
 * the callback receives and the one the output links.  Returns TROVIX_OK,
 * or TROVIX_ERROR for a prefix that holds '/' (a picture never lands
 * outside its directory) or when the text cannot be copied. */
TROVIX_API int trovix_conversion_set_picture_prefix(trovix_conversion *c, const char *prefix);

/* The output links to a picture as `directory`/NAME instead of by its name
 * alone: the picture directory as seen from where the output goes (for
 * "media/" and pict001.png, "media/pict001.png").  The link is written as
 * document text is, through the personality's characters.  NULL or ""
 * links by the name alone.  Returns TROVIX_OK, or TROVIX_ERROR when the
 * text cannot be copied. */
TROVIX_API int trovix_conversion_set_picture_link(trovix_conversion *c, const char *directory);

/* Converts the document held in `data` (`length` bytes).  A conversion runs
 * once: a second call returns TROVIX_ERROR.  Returns TROVIX_OK,
 * TROVIX_FATAL (the message went to the diagnostics and is kept for
 * trovix_conversion_message) or TROVIX_ERROR. */
TROVIX_API int trovix_convert(trovix_conversion *c, const void *data, size_t length);

/* The same for a document read through a callback. */
TROVIX_API int trovix_convert_stream(trovix_conversion *c, trovix_read_fn read, void *user);

/* The message of the error the conversion ended with (without the "Error
 * (line N): " the diagnostic has), or "" when there was none. */
TROVIX_API const char *trovix_conversion_message(const trovix_conversion *c);

/* The input line the reader had reached: the N of "Error (line N)". */
TROVIX_API long trovix_conversion_line(const trovix_conversion *c);

/* The groups still open when the input ended: 0 for a whole document, more
 * for one cut short (whose groups the reader closes at its end). */
TROVIX_API unsigned long trovix_conversion_unclosed_groups(const trovix_conversion *c);

/* The pictures that could not be saved as files: each was reported ("trovix:
 * cannot write picture NAME: REASON") and is not linked from the output. */
TROVIX_API unsigned long trovix_conversion_pictures_failed(const trovix_conversion *c);

/* Figures of a finished conversion, as the command's statistics give them:
 * the texts the reader stored (control words, runs of text), and the bytes counted by the
 * conversion's allocators (the personality's loading included). */
TROVIX_API unsigned long trovix_conversion_texts_stored(const trovix_conversion *c);
TROVIX_API unsigned long trovix_conversion_bytes_allocated(const trovix_conversion *c);

/* Releases a conversion; a picture file left unfinished is removed. */
TROVIX_API void trovix_conversion_free(trovix_conversion *c);

#ifdef __cplusplus
}
#endif

#endif
