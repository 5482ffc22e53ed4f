#include "marker_case.h"

#include "util.h"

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

std::ostream &operator<<(std::ostream &os, const MarkerCase &c)
{
    return os << c.name;
}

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
}
