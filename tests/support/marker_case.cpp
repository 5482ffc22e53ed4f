/*
 * Runs a case through the command-line binary and then, where the case allows it, through the API
 * in the same process, holding both to the same expected text. run_marker_case turns the case's
 * fields into a search path and arguments; check_marker_case judges that run and passes the case
 * on to check_in_process.
 */
#include "marker_case.h"

#include "inprocess.h"

std::string marker_doc(const std::string &inner)
{
    return marker_head + marker_body + inner + marker_tail;
}

std::string repeat(const std::string &s, int n)
{
    std::string r;
    for (int i = 0; i < n; i++)
        r += s;
    return r;
}

// gtest prints a test parameter through this operator, so a failing case shows its name.
std::ostream &operator<<(std::ostream &os, const MarkerCase &c)
{
    return os << c.name;
}

// gtest makes this part of the test's name, so case names must be unique and hold only letters,
// digits and underscores.
std::string marker_case_name(const testing::TestParamInfo<MarkerCase> &info)
{
    return info.param.name;
}

RunResult run_marker_case(const MarkerCase &c)
{
    std::string path = TROVIX_TEST_DATA;
    if (c.share)
        path += std::string(":") + TROVIX_SOURCE_DIR + "/share";
    std::vector<std::string> args;
    // only_conf wins if both files are given, and its search path is the new directory alone, so
    // share has no effect there.
    if (!c.only_conf.empty()) {
        std::string dir = temp_dir();
        write_file(dir + "/only.conf", c.only_conf);
        args = {"-P", dir, "--only"};
    } else if (!c.extra_conf.empty()) {
        std::string dir = temp_dir();
        write_file(dir + "/extra.conf", c.extra_conf);
        args = {"-P", dir + ":" + path, "--marker", "--extra"};
    } else {
        args = {"-P", path, "--marker"};
    }
    args.insert(args.end(), c.args.begin(), c.args.end());
    return run_trovix(args, c.rtf);
}

namespace {

// The same case through the API in-process: the same output and status,
// and the same diagnostics but for the command line's own lines.
void check_in_process(const MarkerCase &c, bool debug)
{
    if (!c.only_conf.empty() || !c.extra_conf.empty() || c.status == 253)
        return;  // personality files made for the run, or the command line's usage
    std::string path = TROVIX_TEST_DATA;
    if (c.share)
        path += std::string(":") + TROVIX_SOURCE_DIR + "/share";
    std::vector<std::string> args = {"--marker"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::optional<ApiRun> run = api_run_for(args, path);
    // Without a value there is nothing to run in-process for these arguments, and the binary's run
    // remains the only check.
    if (!run)
        return;
    SCOPED_TRACE("in-process through the API");
    ApiResult r = convert_api(run->personality, c.rtf, run->flags);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    if (debug || (run->flags & TROVIX_VERBOSE))
        return;  // the command line adds its banner and statistics
    std::string err = c.err;
    const std::string dump_line = "Dump mode.\n";
    // The line is dropped only from the very start of the expected text, so the same words further
    // on still count.
    if ((run->flags & TROVIX_DUMP) && err.compare(0, dump_line.size(), dump_line) == 0)
        err.erase(0, dump_line.size());
    EXPECT_EQ(r.err, err);
}

}  // namespace

void check_marker_case(const MarkerCase &c)
{
    RunResult r = run_marker_case(c);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    bool debug = false;
    for (auto &a : c.args)
        if (a == "--debug")
            debug = true;
    if (debug)
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    else
        EXPECT_EQ(r.err, c.err);
    check_in_process(c, debug);
}
