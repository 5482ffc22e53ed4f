// Many conversions at once: 16 threads share one loaded personality and
// convert different documents, each in its own conversion object.  Every
// output, diagnostic and picture equals that of the same document converted
// alone.  Built with ThreadSanitizer in CI, where it also proves that the
// threads share no mutable state.
#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "inprocess.h"
#include "run.h"

namespace {

struct Outcome {
    std::string out, err;
    int status = 0;
    std::map<std::string, std::string> pictures;
    bool operator==(const Outcome &o) const
    {
        return out == o.out && err == o.err && status == o.status && pictures == o.pictures;
    }
};

int append(void *user, const char *data, size_t n)
{
    static_cast<std::string *>(user)->append(data, n);
    return 0;
}

void collect(void *user, trovix_diagnostic_kind, const char *text, size_t n)
{
    static_cast<std::string *>(user)->append(text, n);
}

int keep_picture(void *user, const char *name, const void *data, size_t n)
{
    (*static_cast<std::map<std::string, std::string> *>(user))[name] =
        std::string(static_cast<const char *>(data), n);
    return 0;
}

Outcome convert(const trovix_personality *p, const std::string &rtf, unsigned flags)
{
    Outcome o;
    trovix_conversion *c = trovix_conversion_new(p);
    trovix_conversion_set_flags(c, flags);
    trovix_conversion_set_output(c, append, &o.out);
    trovix_conversion_set_diagnostics(c, collect, &o.err);
    trovix_conversion_set_picture_callback(c, keep_picture, &o.pictures);
    o.status = trovix_convert(c, rtf.data(), rtf.size());
    trovix_conversion_free(c);
    return o;
}

// The documents: the test data, the fuzz seeds and, where it is, the corpus.
std::vector<std::string> documents()
{
    std::vector<std::string> docs;
    std::vector<std::string> dirs = {TROVIX_SOURCE_DIR "/tests/data", TROVIX_SOURCE_DIR "/fuzz/seeds",
                                     TROVIX_SOURCE_DIR "/samples", TROVIX_SOURCE_DIR "/../shared/corpus"};
    for (const std::string &d : dirs) {
        if (!std::filesystem::is_directory(d))
            continue;
        for (auto &e : std::filesystem::recursive_directory_iterator(d))
            if (e.is_regular_file() && e.path().extension() == ".rtf")
                docs.push_back(read_file(e.path().string()));
    }
    return docs;
}

}  // namespace

TEST(Threads, SixteenThreadsShareOnePersonality)
{
    const std::vector<std::string> docs = documents();
    ASSERT_GT(docs.size(), 20u);
    struct Setup {
        const trovix_personality *p;
        unsigned flags;
    } setups[] = {
        {test_personality({"html"}), TROVIX_DEBUG},
        {test_personality({"marker"}), 0},
        {test_personality({"text"}), TROVIX_SIMPLE},
    };
    // Each document under one of the setups, converted alone first.
    std::vector<Outcome> alone(docs.size());
    for (size_t i = 0; i < docs.size(); i++)
        alone[i] = convert(setups[i % 3].p, docs[i], setups[i % 3].flags);

    const int threads = 16;
    std::vector<std::vector<size_t>> wrong(threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++) {
        pool.emplace_back([&, t] {
            std::vector<size_t> order(docs.size());
            for (size_t i = 0; i < order.size(); i++)
                order[i] = i;
            std::shuffle(order.begin(), order.end(), std::mt19937(static_cast<unsigned>(t)));
            for (size_t i : order)
                if (!(convert(setups[i % 3].p, docs[i], setups[i % 3].flags) == alone[i]))
                    wrong[static_cast<size_t>(t)].push_back(i);
        });
    }
    for (auto &th : pool)
        th.join();
    for (int t = 0; t < threads; t++)
        EXPECT_TRUE(wrong[static_cast<size_t>(t)].empty())
            << "thread " << t << ": " << wrong[static_cast<size_t>(t)].size() << " documents differ";
}
