/*
 * Takes one document from input to finished output: the input is opened and checked, the output
 * and picture settings are prepared, the library converts through callbacks, and the resulting
 * status decides whether the output file is kept. Checking the input first means that an
 * unreadable or empty one fails before an output file is opened. One status value passes through
 * the closing steps, each of which may change it.
 */
#include "document.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "input.h"
#include "output_file.h"

namespace {

int to_stdout(void *, const char *data, size_t length)
{
    return fwrite(data, 1, length, stdout) == length ? 0 : 1;
}

unsigned flags_of(const Command &cmd)
{
    unsigned flags = cmd.flags;
    if (cmd.verbose)
        flags |= TROVIX_VERBOSE;
    if (cmd.debug)
        flags |= TROVIX_DEBUG;
    if (cmd.dump)
        flags |= TROVIX_DUMP;
    return flags;
}

bool same_file(const std::string &path, const struct stat &st)
{
    struct stat out;
    // Comparing device and inode also catches links and other spellings of the same path. An
    // output that does not exist yet makes stat fail, which counts as a different file.
    return stat(path.c_str(), &out) == 0 && out.st_dev == st.st_dev && out.st_ino == st.st_ino;
}

// The output file, made new beside its name; none for standard output.
bool open_output(const Placement &place, const Input &in, OutputFile &file, Report &report)
{
    if (place.output.empty())
        return true;
    // The comparison uses the status that Input::check filled in with fstat, so check has to run
    // first. It covers a file redirected to standard input as well.
    if (same_file(place.output, in.status())) {
        report.about(in.name(), "the output " + place.output + " would replace it");
        return false;
    }
    return file.open(place.output, report);
}

bool set_pictures(trovix_conversion *c, Placement &place, const Command &cmd, Report &report)
{
    if (cmd.flags & TROVIX_NOPICT)
        return true;
    if (cmd.has_pictures_dir && !make_directories(cmd.pictures_dir, report))
        return false;
    if (!link_pictures(place, cmd, report))
        return false;
    return trovix_conversion_set_picture_directory(c, place.picture_dir.c_str()) == TROVIX_OK &&
           trovix_conversion_set_picture_prefix(c, place.picture_prefix.c_str()) == TROVIX_OK &&
           trovix_conversion_set_picture_link(c, place.picture_link.c_str()) == TROVIX_OK;
}

// What the run leaves to say about the input, and the status it makes.
int after_conversion(int status, const Input &in, const trovix_conversion *c, Report &report)
{
    // A read error turns a successful status into 1, but a failure the library already returned is
    // kept.
    if (in.read_error()) {
        report.about(in.name(), strerror(in.read_error()));
        if (status == TROVIX_OK)
            status = 1;
    }
    unsigned long open = trovix_conversion_unclosed_groups(c);
    if (open > 0)
        report.about(in.name(), "the input ended inside " + std::to_string(open) +
                                    (open == 1 ? " unclosed group" : " unclosed groups"));
    // Only a status that is still good becomes 4, so a read error outranks failed pictures.
    // Unclosed groups are reported without changing the status.
    if (status == TROVIX_OK && trovix_conversion_pictures_failed(c) > 0)
        status = status_pictures_failed;
    return status;
}

// A converted document is given its name; one that failed is removed.
int finish_output(int status, const Placement &place, OutputFile &file, Report &report)
{
    if (place.output.empty()) {
        fflush(stdout);
        return status;
    }
    // Failed pictures still leave a whole document, so status 4 commits the file just as success
    // does.
    bool whole = status == TROVIX_OK || status == status_pictures_failed;
    if (!whole) {
        if (file.write_error())
            report.about(place.output, std::string("cannot write: ") + strerror(file.write_error()));
        file.discard();
        return status;
    }
    // A failed commit gives 1 even when the status was 4, since the document did not get its name.
    return file.commit(report) ? status : 1;
}

void statistics(const Command &cmd, const trovix_conversion *c, Report &report)
{
    if (!cmd.verbose && !cmd.debug)
        return;
    report.say("Done.\n");
    report.say(std::to_string(trovix_conversion_texts_stored(c)) + " words were hashed.\n");
    if (cmd.debug)
        report.say("Total memory allocated " + std::to_string(trovix_conversion_bytes_allocated(c)) +
                   " bytes.\n");
}

int run(trovix_conversion *c, const Command &cmd, const char *input, Placement &place,
        Report &report)
{
    Input in;
    if (int status = in.open(input, report))
        return status;
    if (cmd.verbose || cmd.debug)
        report.say(std::string("Processing ") + (input ? input : "standard input") + "...\n");
    if (int status = in.check(report))
        return status;
    // The conversion is given the addresses of this file, the input and the report, so all three
    // must outlive trovix_convert_stream. Afterwards it is only asked for its counts.
    OutputFile file;
    if (!open_output(place, in, file, report) || !set_pictures(c, place, cmd, report))
        return 1;
    trovix_conversion_set_flags(c, flags_of(cmd));
    if (place.output.empty())
        trovix_conversion_set_output(c, to_stdout, nullptr);
    else
        trovix_conversion_set_output(c, OutputFile::write, &file);
    trovix_conversion_set_diagnostics(c, Report::diagnostic, &report);
    int status = trovix_convert_stream(c, Input::read, &in);
    // This has to come before finish_output: a read error noticed here makes the status 1, and
    // that is what gets the partial output discarded instead of committed.
    status = after_conversion(status, in, c, report);
    status = finish_output(status, place, file, report);
    if (status == TROVIX_OK || status == status_pictures_failed)
        statistics(cmd, c, report);
    return status;
}

}  // namespace

int convert_document(const trovix_personality *p, const Command &cmd, const char *input,
                     Placement place, Report &report)
{
    // The conversion is freed here and not in run, so every early return there still releases it.
    trovix_conversion *c = trovix_conversion_new(p);
    if (c == nullptr) {
        report.say("trovix: out of memory\n");
        return 1;
    }
    int status = run(c, cmd, input, place, report);
    trovix_conversion_free(c);
    return status;
}
