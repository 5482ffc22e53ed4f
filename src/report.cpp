/*
 * Routes the program's messages and the library's diagnostics by whether a file name was given:
 * without one they are written at once, with one they gather in kept_ until flush. The mutex
 * covers only the writes to standard error, not kept_ or at_line_start_, so a Report should be
 * used by one thread at a time.
 */
#include "report.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// Standard error is shared by the documents converted at once.
std::mutex &stderr_lock()
{
    static std::mutex m;
    return m;
}

void write_stderr(const char *text, size_t length)
{
    std::lock_guard<std::mutex> hold(stderr_lock());
    fwrite(text, 1, length, stderr);
    fflush(stderr);
}

}  // namespace

void Report::say(const std::string &text)
{
    if (file_.empty())
        write_stderr(text.data(), text.size());
    else
        kept_ += text;
}

void Report::about(const std::string &name, const std::string &what)
{
    say("trovix: " + name + ": " + what + "\n");
}

void Report::diagnostic(void *user, trovix_diagnostic_kind, const char *text, size_t length)
{
    static_cast<Report *>(user)->library_text(text, length);
}

// Each line becomes "trovix: FILE: line", without the "trovix: " that some
// of the library's lines begin with.
void Report::library_text(const char *text, size_t length)
{
    if (file_.empty()) {
        write_stderr(text, length);
        return;
    }
    const std::string own = "trovix: ";
    for (size_t i = 0; i < length;) {
        const char *nl = static_cast<const char *>(memchr(text + i, '\n', length - i));
        // A line keeps its newline. Text without one stays open, and the next call goes on without
        // a second prefix: "ab", then "c\n", gives one line ending in "abc".
        size_t end = nl ? static_cast<size_t>(nl - text) + 1 : length;
        std::string line(text + i, end - i);
        if (at_line_start_) {
            if (line.compare(0, own.size(), own) == 0)
                line.erase(0, own.size());
            kept_ += own + file_ + ": ";
        }
        kept_ += line;
        at_line_start_ = nl != nullptr;
        i = end;
    }
}

void Report::flush()
{
    // Ends an unfinished line so that the next document's messages start on their own. A second
    // flush, as from the destructor, finds nothing to write.
    if (!at_line_start_)
        kept_ += '\n';
    at_line_start_ = true;
    if (!kept_.empty())
        write_stderr(kept_.data(), kept_.size());
    kept_.clear();
}
