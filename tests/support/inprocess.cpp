#include "inprocess.h"

#include <cstdio>
#include <cstdlib>

#include "convert.h"
#include "malloc.h"
#include "output.h"
#include "parse.h"
#include "path.h"
#include "run.h"
#include "user.h"
#include "util.h"

static char *capture_buf = nullptr;
static size_t capture_len = 0;
static FILE *capture_stream = nullptr;

void reset_run(const std::vector<std::string> &personalities)
{
    trovix_reset();
    search_path = TROVIX_TEST_DATA ":" TROVIX_SOURCE_DIR "/share";
    path_reset();
    check_dirs();
    // Personalities are never freed: the ones of earlier tests stay
    // reachable here, so that leak checkers do not report them.
    static std::vector<OutputPersonality *> &loaded = *new std::vector<OutputPersonality *>;
    if (op)
        loaded.push_back(op);
    op = nullptr;
    for (auto &p : personalities) {
        char *path = search_in_path(p.c_str(), "conf");
        if (path == nullptr) {
            fprintf(stderr, "test personality %s not found\n", p.c_str());
            abort();
        }
        op = user_init(op, path);
        my_free(path);
    }
}

void begin_capture()
{
    out_flush();
    capture_stream = open_memstream(&capture_buf, &capture_len);
    out_set_stream(capture_stream);
}

std::string end_capture()
{
    out_flush();
    out_set_stream(nullptr);
    fclose(capture_stream);
    std::string s(capture_buf, capture_len);
    free(capture_buf);
    capture_buf = nullptr;
    capture_len = 0;
    return s;
}

Word read_rtf(const std::string &rtf)
{
    capture_test_input(rtf);
    FILE *f = fmemopen(const_cast<char *>(rtf.data()), rtf.size(), "r");
    parse_reset();
    Word w = word_read(f);
    fclose(f);
    return w;
}

std::string convert_inprocess(const std::string &rtf)
{
    Word root = read_rtf(rtf);
    begin_capture();
    word_print(optimize_word(root, 1));
    return end_capture();
}
