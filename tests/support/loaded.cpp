/*
 * Loads personalities on first request into a function-local list, and appends converter output or
 * diagnostics to the caller's string.
 */
#include "loaded.h"

#include <memory>
#include <utility>
#include <vector>

#include "personality/loader.h"

const trovix::Personality &loaded_personality(const std::string &name)
{
    // Held through unique_ptr, so references already returned stay valid when the vector grows and
    // moves its elements.
    static std::vector<std::pair<std::string, std::unique_ptr<trovix::Personality>>> loaded;
    for (auto &l : loaded)
        if (l.first == name)
            return *l.second;
    auto p = std::make_unique<trovix::Personality>();
    std::string share = std::string(TROVIX_SOURCE_DIR) + "/share";
    p->path.path = share;
    p->path.check();
    // The search path set above stays share even for marker; only the .conf file comes from the
    // test data.
    std::string dir = name == "marker" ? TROVIX_TEST_DATA : share;
    trovix::load_personality_file(*p, (dir + "/" + name + ".conf").c_str(), trovix::Diag{});
    loaded.emplace_back(name, std::move(p));
    return *loaded.back().second;
}

int append_to_string(void *user, const char *data, size_t length)
{
    static_cast<std::string *>(user)->append(data, length);
    return 0;
}

void collect_to_string(void *user, trovix_diagnostic_kind, const char *text, size_t length)
{
    static_cast<std::string *>(user)->append(text, length);
}
