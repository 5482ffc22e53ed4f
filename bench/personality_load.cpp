// How long loading a personality takes inside a process, apart from the
// process's own start: the first load (pages of the file block and the
// alias table new to the process, caches cold) and the best and median of
// the loads after it, each into a new personality, freed before the next.
//
//   c++ -O2 -Iinclude bench/personality_load.cpp -Lbuild/libtrovix -ltrovix -Wl,-rpath,$PWD/build/libtrovix -o /tmp/personality_load
//   /tmp/personality_load $PWD/share/ text      # -r RUNS (default 51)
//
// One name per run gives each its own first load; later names find the
// memory of earlier ones.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "trovix/trovix.h"

namespace {

double load_ms(const char *search_path, const char *name)
{
    auto start = std::chrono::steady_clock::now();
    trovix_personality *p = trovix_personality_new(search_path);
    int r = p ? trovix_personality_load(p, name, nullptr, nullptr) : TROVIX_ERROR;
    auto end = std::chrono::steady_clock::now();
    trovix_personality_free(p);
    if (r != TROVIX_OK) {
        fprintf(stderr, "personality_load: cannot load %s from %s\n", name, search_path);
        exit(1);
    }
    return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main(int argc, char **argv)
{
    int runs = 51, a = 1;
    if (argc > 2 && strcmp(argv[1], "-r") == 0) {
        runs = atoi(argv[2]);
        a = 3;
    }
    if (argc - a < 2 || runs < 1) {
        fprintf(stderr, "usage: personality_load [-r RUNS] SEARCH_PATH NAME...\n");
        return 2;
    }
    const char *search_path = argv[a++];
    printf("| personality | first (ms) | best (ms) | median (ms) |\n|---|--:|--:|--:|\n");
    for (; a < argc; a++) {
        double first = load_ms(search_path, argv[a]);
        std::vector<double> t;
        for (int i = 0; i < runs; i++)
            t.push_back(load_ms(search_path, argv[a]));
        std::sort(t.begin(), t.end());
        printf("| %s | %.3f | %.3f | %.3f |\n", argv[a], first, t[0], t[t.size() / 2]);
    }
    return 0;
}
