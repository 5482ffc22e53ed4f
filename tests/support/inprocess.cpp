/*
 * Runs RTF input inside the test program, either through the public conversion API or through the
 * reader alone, and gathers what comes out into plain strings and structs. On the API path a stack
 * of personality layers is loaded or found in a cache, then a short-lived conversion object writes
 * output and diagnostics into the result through callbacks. On the reader path the input becomes a
 * heap-held tree, which can then be printed as bracketed text for comparison.
 */
#include "inprocess.h"

#include <cstdlib>
#include <map>
#include <mutex>

#include "rtf/runs.h"
#include "run.h"

const char *const test_search_path = TROVIX_TEST_DATA ":" TROVIX_SOURCE_DIR "/share";

namespace {

// Appends by length, so the text needs no terminator, and drops the diagnostic's kind: warnings
// and errors end up in one string in order of arrival.
void collect(void *user, trovix_diagnostic_kind, const char *text, size_t length)
{
    static_cast<std::string *>(user)->append(text, length);
}

int append(void *user, const char *data, size_t length)
{
    static_cast<std::string *>(user)->append(data, length);
    return 0;
}

}  // namespace

const trovix_personality *test_personality(const std::vector<std::string> &names,
                                           const std::string &search_path)
{
    // Loaded once for the test program and shared, as a host would share it.
    // The list is never destroyed, so that the personalities stay reachable
    // to the end and leak checkers do not report them.
    static std::mutex lock;
    static auto &loaded =
        *new std::map<std::pair<std::vector<std::string>, std::string>, trovix_personality *>;
    // Held through the loading too, so two threads asking for the same stack cannot both load it.
    std::lock_guard<std::mutex> guard(lock);
    // The order of the names is part of the key: {"mini", "switch_off"} and the reverse are
    // separate entries, as are equal names under different search paths.
    auto key = std::make_pair(names, search_path);
    auto it = loaded.find(key);
    if (it != loaded.end())
        return it->second;
    trovix_personality *p = trovix_personality_new(search_path.c_str());
    for (const std::string &n : names) {
        std::string err;
        // A layer that fails to load ends the whole test program, so a stack with a missing layer
        // never reaches the cache or a caller.
        if (trovix_personality_load(p, n.c_str(), collect, &err) != TROVIX_OK) {
            fprintf(stderr, "test personality %s not loaded: %s\n", n.c_str(), err.c_str());
            abort();
        }
    }
    loaded[key] = p;
    return p;
}

ApiResult convert_api(const trovix_personality *p, const std::string &rtf, unsigned flags,
                      const std::string &picture_dir)
{
    capture_test_input(rtf);
    ApiResult r;
    trovix_conversion *c = trovix_conversion_new(p);
    trovix_conversion_set_flags(c, flags);
    trovix_conversion_set_output(c, append, &r.out);
    trovix_conversion_set_diagnostics(c, collect, &r.err);
    std::string dir = picture_dir.empty() ? temp_dir() : picture_dir;
    trovix_conversion_set_picture_directory(c, dir.c_str());
    r.status = trovix_convert(c, rtf.data(), rtf.size());
    // The results are copied out before the conversion is freed below.
    r.message = trovix_conversion_message(c);
    r.texts = trovix_conversion_texts_stored(c);
    r.bytes = trovix_conversion_bytes_allocated(c);
    r.line = trovix_conversion_line(c);
    trovix_conversion_free(c);
    return r;
}

std::optional<ApiRun> api_run_for(const std::vector<std::string> &args,
                                  const std::string &search_path_given)
{
    std::string search_path = search_path_given;
    std::vector<std::string> names;
    ApiRun run;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string &a = args[i];
        if (a == "--debug") run.flags |= TROVIX_DEBUG;
        else if (a == "--verbose") run.flags |= TROVIX_VERBOSE;
        else if (a == "--simple") run.flags |= TROVIX_SIMPLE;
        else if (a == "--inline") run.flags |= TROVIX_INLINE;
        else if (a == "--noremap") run.flags |= TROVIX_NOREMAP;
        else if (a == "--nopict" || a == "-n") run.flags |= TROVIX_NOPICT;
        else if (a == "--dump" || a == "-d") run.flags |= TROVIX_DUMP;
        else if (a == "--quiet") continue;
        else if (a == "-P" && i + 1 < args.size() && names.empty()) search_path = args[++i];
        else if (a == "-t" && i + 1 < args.size() && args[i + 1][0] != '-') names.push_back(args[++i]);
        else if (a.size() > 2 && a.compare(0, 2, "--") == 0 && a != "--help" && a != "--version")
            names.push_back(a.substr(2));
        else
            return std::nullopt;
    }
    if (names.empty())
        names.push_back("html");
    // Loading waits until every argument is accepted, so a list that ends in nullopt loads
    // nothing.
    run.personality = test_personality(names, search_path);
    return run;
}

namespace {

// The document is on the heap because its tree and the diagnostic callback refer to its members by
// address, which stay put when the unique_ptr is returned.
std::unique_ptr<Doc> read_with(const trovix::Input &in, bool simplify = false)
{
    auto d = std::make_unique<Doc>();
    trovix::Diag diag{[](void *u, trovix_diagnostic_kind, const char *t, size_t n) {
                          static_cast<std::string *>(u)->append(t, n);
                      },
                      &d->warnings};
    trovix::Reader reader(in, d->tree, d->alloc, &diag);
    reader.simplify = simplify;
    d->root = reader.read();
    d->lineno = reader.lineno;
    return d;
}

}  // namespace

std::unique_ptr<Doc> read_doc(const std::string &rtf)
{
    capture_test_input(rtf);
    trovix::Input in;
    in.data = reinterpret_cast<const unsigned char *>(rtf.data());
    in.size = rtf.size();
    return read_with(in);
}

std::unique_ptr<Doc> read_simplified(const std::string &rtf)
{
    capture_test_input(rtf);
    trovix::Input in;
    in.data = reinterpret_cast<const unsigned char *>(rtf.data());
    in.size = rtf.size();
    return read_with(in, true);
}

std::unique_ptr<Doc> read_doc_stream(trovix_read_fn read, void *user)
{
    trovix::Input in;
    in.read = read;
    in.user = user;
    return read_with(in);
}

// Walks the tree without recursion, so that deep nesting can be shown too.
std::string show_tree(const trovix::WordTree &t, trovix::Word w)
{
    std::string s;
    trovix::TreeWalk walk(t, w);
    int depth = 0;
    for (;;) {
        switch (walk.next()) {
        case trovix::TreeWalk::Text: {
            // A run of text shows as the words it stands for.
            auto word = [&](const char *text, size_t n) {
                s += "[";
                s.append(text, n);
                s += "]";
            };
            trovix::for_each_word_of(t.string(walk.word()), t.length(walk.word()), word);
            break;
        }
        case trovix::TreeWalk::Group:
            s += "{";
            walk.enter();
            depth++;
            break;
        case trovix::TreeWalk::Exit:
            // A brace is closed only for a group entered in this walk. For {\rtf1 x{\b y}} depth
            // goes 1, 2, 1, 0 and the result is {[\rtf1][x]{[\b][y]}}.
            if (depth-- > 0)
                s += "}";
            break;
        case trovix::TreeWalk::End:
            return s;
        }
    }
}
