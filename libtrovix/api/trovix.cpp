// The C API: opaque handles over the personality and the conversion, and the
// boundary where an early end of a conversion becomes a status and its
// message.
#include "trovix/trovix.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "base/stop.h"
#include "convert/convert.h"
#include "personality/loader.h"

#ifndef TROVIX_VERSION_STRING
// Used only when the build has not defined a version already; the guard above lets that definition
// win.
#define TROVIX_VERSION_STRING "0"
#endif
#ifndef TROVIX_DEFAULT_SEARCH_PATH
#define TROVIX_DEFAULT_SEARCH_PATH "../share/"
#endif

using trovix::Diag;

// C callers know this only as an incomplete type, so its fields can change without touching the
// public header. The search path travels inside `p`, which is why charmap lookups of a conversion
// can use it after loading.
struct trovix_personality {
    trovix::Personality p;
    bool created = false;  // the record is counted at the first file found
};

// Holds the settings until the run and the results after it. run() hands the settings to a
// trovix::Conversion that lives only during the call, then copies the figures back here so that
// the getters still have them.
struct trovix_conversion {
    // Borrowed, not owned. It has no initial value of its own: trovix_conversion_new sets it at
    // once, and run() dereferences it without a test.
    const trovix_personality *personality;
    unsigned flags = 0;
    trovix_write_fn write = nullptr;
    void *write_user = nullptr;
    Diag diag;
    trovix::PictureTarget pictures;
    bool ran = false;
    std::string message;
    long line = 0;
    unsigned long unclosed_groups = 0;
    unsigned long pictures_failed = 0;
    unsigned long texts = 0;
    unsigned long bytes = 0;
};

extern "C" {

const char *trovix_version(void)
{
    return TROVIX_VERSION_STRING;
}

const char *trovix_default_search_path(void)
{
    return TROVIX_DEFAULT_SEARCH_PATH;
}

trovix_personality *trovix_personality_new(const char *search_path)
{
    auto *p = new (std::nothrow) trovix_personality;
    if (p == nullptr)
        return nullptr;
    // The object itself is allocated without exceptions, but copying the path text can still
    // throw, and no exception may cross into a C caller. The half-made personality is deleted
    // before NULL is returned.
    try {
        p->p.path.path = search_path ? search_path : TROVIX_DEFAULT_SEARCH_PATH;
    } catch (const std::bad_alloc &) {
        delete p;
        return nullptr;
    }
    return p;
}

int trovix_personality_load(trovix_personality *p, const char *name,
                            trovix_diagnostic_fn diagnostics, void *user)
{
    if (p == nullptr || name == nullptr)
        return TROVIX_ERROR;
    Diag diag{diagnostics, user};
    try {
        trovix::SearchPath &path = p->p.path;
        // Once `checked` is set the directory test is skipped, so later layers go straight to the
        // lookup.
        if (!path.checked && path.check() == 0) {
            diag.printf("No config directories. Searched: %s\n", path.path.c_str());
            return TROVIX_ERROR;
        }
        std::string file = path.find(name, "conf", p->p.loaded, diag);
        if (file.empty()) {
            diag.printf("failed to find %s.conf in search path dirs\n", name);
            return TROVIX_ERROR;
        }
        // The record's size counts once per personality, not per file: loading two layers adds it
        // for the first one only, and a name that is not found adds nothing.
        if (!p->created) {
            p->p.loaded.add(trovix::personality_record_size());
            p->created = true;
        }
        return trovix::load_personality_file(p->p, file.c_str(), diag) ? TROVIX_OK : TROVIX_ERROR;
    } catch (const std::bad_alloc &) {
        diag.text("trovix: out of memory\n");
        return TROVIX_ERROR;
    }
}

size_t trovix_personality_directory_count(const trovix_personality *p)
{
    return p ? p->p.path.dirs.size() : 0;
}

const char *trovix_personality_directory(const trovix_personality *p, size_t index)
{
    if (p == nullptr || index >= p->p.path.dirs.size())
        return nullptr;
    // Points into the personality's own string, so the caller must not free it or use it after the
    // personality is gone.
    return p->p.path.dirs[index].c_str();
}

void trovix_personality_free(trovix_personality *p)
{
    delete p;
}

trovix_conversion *trovix_conversion_new(const trovix_personality *p)
{
    if (p == nullptr)
        return nullptr;
    auto *c = new (std::nothrow) trovix_conversion;
    if (c)
        c->personality = p;
    return c;
}

void trovix_conversion_set_flags(trovix_conversion *c, unsigned flags)
{
    // Replaces the whole set rather than adding to it: passing TROVIX_DEBUG and then TROVIX_SIMPLE
    // leaves only TROVIX_SIMPLE. The value is read when the run starts.
    if (c)
        c->flags = flags;
}

void trovix_conversion_set_output(trovix_conversion *c, trovix_write_fn write, void *user)
{
    if (c) {
        c->write = write;
        c->write_user = user;
    }
}

void trovix_conversion_set_diagnostics(trovix_conversion *c, trovix_diagnostic_fn diagnostics,
                                       void *user)
{
    if (c)
        c->diag = Diag{diagnostics, user};
}

int trovix_conversion_set_picture_directory(trovix_conversion *c, const char *directory)
{
    if (c == nullptr)
        return TROVIX_ERROR;
    try {
        c->pictures.directory = directory ? directory : "";
    } catch (const std::bad_alloc &) {
        return TROVIX_ERROR;
    }
    return TROVIX_OK;
}

void trovix_conversion_set_picture_callback(trovix_conversion *c, trovix_picture_fn picture,
                                            void *user)
{
    if (c) {
        c->pictures.callback = picture;
        c->pictures.user = user;
    }
}

void trovix_conversion_set_picture_limit(trovix_conversion *c, unsigned long limit)
{
    if (c)
        c->pictures.limit = limit;
}

int trovix_conversion_set_picture_prefix(trovix_conversion *c, const char *prefix)
{
    // Tested before anything is stored, so a refused prefix such as "a/b" leaves the earlier one
    // in force.
    if (c == nullptr || (prefix && strchr(prefix, '/')))
        return TROVIX_ERROR;
    try {
        c->pictures.prefix = prefix ? prefix : "";
    } catch (const std::bad_alloc &) {
        return TROVIX_ERROR;
    }
    return TROVIX_OK;
}

int trovix_conversion_set_picture_link(trovix_conversion *c, const char *directory)
{
    if (c == nullptr)
        return TROVIX_ERROR;
    try {
        // Unlike the prefix, this text may hold '/', since it only shapes the link.
        c->pictures.link_directory = directory ? directory : "";
    } catch (const std::bad_alloc &) {
        return TROVIX_ERROR;
    }
    return TROVIX_OK;
}

}  // extern "C"

namespace {

// Each field tests one bit: flags of 20 (TROVIX_SIMPLE is 4, TROVIX_NOPICT is 16) turn on `simple`
// and `nopict` alone. TROVIX_DUMP has no field here; run() passes it to run_conversion itself.
trovix::Options options_of(unsigned flags)
{
    trovix::Options o;
    o.debug = flags & TROVIX_DEBUG;
    o.verbose = flags & TROVIX_VERBOSE;
    o.simple = flags & TROVIX_SIMPLE;
    o.inline_mode = flags & TROVIX_INLINE;
    o.nopict = flags & TROVIX_NOPICT;
    o.noremap = flags & TROVIX_NOREMAP;
    o.comments = flags & TROVIX_COMMENTS;
    return o;
}

// One run of a conversion.  An early end is reported through the
// diagnostics, after what was written before it has been delivered.
int run(trovix_conversion *c, const trovix::Input &input)
{
    if (c == nullptr)
        return TROVIX_ERROR;
    // A refused second run replaces only the message; the line and the figures of the first run
    // stay readable.
    if (c->ran) {
        c->message = "a conversion runs once";
        return TROVIX_ERROR;
    }
    // Set before any work, so a run that fails, even for want of memory, uses the conversion up.
    c->ran = true;
    // Declared before the reader because the reader is given its tree, allocator and diagnostics.
    // Locals are destroyed in reverse order, so the reader goes first.
    std::unique_ptr<trovix::Conversion> conv;
    try {
        conv = std::make_unique<trovix::Conversion>(c->personality->p, options_of(c->flags), c->diag);
    } catch (const std::bad_alloc &) {
        c->message = "Out of memory";
        return TROVIX_ERROR;
    }
    conv->out.set_target(c->write, c->write_user);
    conv->picture_target = c->pictures;
    // Copied because `input` is const and a callback source must also be given the output. A
    // document held in memory leaves `out` as it was.
    trovix::Input in = input;
    if (in.read != nullptr)
        in.out = &conv->out;
    trovix::Reader reader(in, conv->tree, conv->alloc, &conv->diag);
    int status = TROVIX_OK;
    auto fatal = [&](const char *message) {
        c->message = message;
        std::string text = "Error (line " + std::to_string(reader.lineno) + "): " + message + "\n";
        c->diag.text(text.data(), text.size(), TROVIX_ERROR_MESSAGE);
        conv->out.flush_quietly();
        status = TROVIX_FATAL;
    };
    try {
        trovix::run_conversion(*conv, reader, c->flags & TROVIX_DUMP);
    } catch (const trovix::FatalError &e) {
        fatal(e.message);
    } catch (const std::bad_alloc &) {
        fatal("Out of memory");
    } catch (const trovix::Stop &e) {
        // A Stop brings its own status and its complete text, so no line prefix is added. The
        // diagnostic receives the text unchanged; the kept message loses its trailing newlines.
        c->message = e.text;
        while (!c->message.empty() && c->message.back() == '\n')
            c->message.pop_back();
        c->diag.text(e.text.data(), e.text.size(), TROVIX_ERROR_MESSAGE);
        conv->out.flush_quietly();
        status = e.status;
    }
    // Reached after a caught failure as well as a success, so the figures describe a run that
    // ended early too. They must be taken now, as `conv` and `reader` end with this function.
    c->line = reader.lineno;
    c->unclosed_groups = reader.unclosed_groups;
    c->pictures_failed = conv->pictures.failed;
    c->texts = conv->tree.texts();
    c->bytes = conv->alloc.count;
    return status;
}

}  // namespace

extern "C" {

int trovix_convert(trovix_conversion *c, const void *data, size_t length)
{
    trovix::Input in;
    // The bytes are not copied here, so they must stay valid until the call returns. `read` is
    // left unset, which is how run() tells this source from a callback.
    in.data = static_cast<const unsigned char *>(data);
    in.size = length;
    return run(c, in);
}

int trovix_convert_stream(trovix_conversion *c, trovix_read_fn read, void *user)
{
    // Refused before run(), so the conversion is not used up and can still be started with a
    // proper callback.
    if (read == nullptr)
        return TROVIX_ERROR;
    trovix::Input in;
    in.read = read;
    in.user = user;
    return run(c, in);
}

const char *trovix_conversion_message(const trovix_conversion *c)
{
    // The pointer belongs to the conversion and ends with it; a caller that needs the text longer
    // must copy it.
    return c ? c->message.c_str() : "";
}

long trovix_conversion_line(const trovix_conversion *c)
{
    return c ? c->line : 0;
}

unsigned long trovix_conversion_unclosed_groups(const trovix_conversion *c)
{
    return c ? c->unclosed_groups : 0;
}

unsigned long trovix_conversion_pictures_failed(const trovix_conversion *c)
{
    return c ? c->pictures_failed : 0;
}

unsigned long trovix_conversion_texts_stored(const trovix_conversion *c)
{
    return c ? c->texts : 0;
}

unsigned long trovix_conversion_bytes_allocated(const trovix_conversion *c)
{
    return c ? c->bytes : 0;
}

void trovix_conversion_free(trovix_conversion *c)
{
    delete c;
}

}  // extern "C"
