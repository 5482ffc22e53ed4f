// Word tags only mark the words: under a layer that defines both as empty,
// every shipped personality writes byte for byte what it writes without
// them.  Without word tags the conversion takes a run of text whole; with
// them (and where raw high bytes wait for a converter) word by word, and
// the looks ahead that a word's end asks for (a note's mark before it, a
// \u fallback in it) must come out the same.  Compared on every document of
// the tests' data, the fuzz seeds and, where it is there, the shared corpus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "inprocess.h"
#include "run.h"

namespace {

namespace fs = std::filesystem;

const std::string &layer_dir()
{
    static std::string dir;
    if (dir.empty()) {
        dir = temp_dir();
        write_file(dir + "/empty_word_tags.conf", "word_begin\n\t\nword_end\n\t\n");
    }
    return dir;
}

std::vector<std::string> documents()
{
    std::vector<std::string> paths;
    for (const char *root : {TROVIX_TEST_DATA, TROVIX_SOURCE_DIR "/fuzz/seeds", TROVIX_SOURCE_DIR "/../shared/corpus"}) {
        if (!fs::is_directory(root))
            continue;
        for (const auto &e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file() && e.path().extension() == ".rtf")
                paths.push_back(e.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace

TEST(WordTags, EmptyWordTagsChangeNoOutput)
{
    const std::vector<std::string> paths = documents();
    ASSERT_GT(paths.size(), 100u);
    size_t bytes = 0;
    const std::string pictures = temp_dir();
    const std::string search = layer_dir() + ":" + test_search_path;
    for (const char *name : {"html", "text", "latex", "md", "rtf", "vt"}) {
        const trovix_personality *plain = test_personality({name}, search);
        const trovix_personality *marked = test_personality({name, "empty_word_tags"}, search);
        for (const std::string &path : paths) {
            SCOPED_TRACE(std::string(name) + " " + path);
            const std::string rtf = read_file(path);
            bytes += rtf.size();
            ApiResult a = convert_api(plain, rtf, 0, pictures);
            ApiResult b = convert_api(marked, rtf, 0, pictures);
            EXPECT_EQ(a.status, b.status);
            EXPECT_EQ(a.out, b.out);
        }
    }
    std::printf("%zu documents, %zu bytes\n", paths.size(), bytes / 6);
}
