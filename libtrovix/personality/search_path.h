// The search path for personality and charmap files: directories separated
// by ':', turned once into the list of those that exist.
#ifndef TROVIX_PERSONALITY_SEARCH_PATH_H
#define TROVIX_PERSONALITY_SEARCH_PATH_H

#include <string>
#include <vector>

#include "base/alloc.h"
#include "base/diag.h"

namespace trovix {

struct SearchPath {
    std::string path;
    std::vector<std::string> dirs;  // the usable ones, once checked
    bool checked = false;

    // Lists the directories of the path that can be read and searched;
    // returns how many there are.
    size_t check();
    // The first readable "name.suffix" in the directories, or "" when there
    // is none.  The name buffers it makes are counted in `alloc`.
    std::string find(const char *name, const char *suffix, Allocations &alloc,
                     const Diag &diag) const;
};

}  // namespace trovix

#endif
