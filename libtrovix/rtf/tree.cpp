#include "tree.h"

#include <cstdlib>

#include "base/stop.h"

namespace trovix {

namespace {
constexpr size_t MAX_NODES = 0x7ffffff0u;
}

WordTree::WordTree(StringStore &store, Allocations &alloc) : store_(store), alloc_(alloc)
{
    append(END_MARK);
}

WordTree::~WordTree()
{
    free(nodes_);
}

void WordTree::grow()
{
    size_t cap = cap_ ? cap_ * 2 : 4096;
    if (cap > MAX_NODES)
        cap = MAX_NODES;
    if (n_ >= cap)
        fatal("out of memory");
    // realloc of a large block moves pages rather than copying them, so the
    // array's growth does not double its peak memory.
    auto *p = static_cast<uint32_t *>(realloc(nodes_, cap * sizeof(uint32_t)));
    if (p == nullptr)
        fatal("out of memory");
    nodes_ = p;
    cap_ = cap;
}

int WordTree::simplify(Word first, int depth)
{
    constexpr int max_depth = 1000;
    struct Chain {
        uint32_t last[3];  // the last text of each kind, as its number + 1
    };
    std::vector<Chain> chains{Chain{{0, 0, 0}}};
    int too_deep = 0;
    int d = depth;
    for (uint32_t i = first;; i++) {
        uint32_t v = nodes_[i];
        if (v == REMOVED)
            continue;
        if (v == END_MARK) {
            chains.pop_back();
            if (chains.empty())
                break;
            d--;
            continue;
        }
        if (v & GROUP_BIT) {
            if (child(i) == NO_WORD) {
                i = v & ~GROUP_BIT;  // its end mark
                continue;
            }
            if (d + 1 > max_depth) {
                too_deep++;
                i = v & ~GROUP_BIT;
                continue;
            }
            chains.push_back(Chain{{0, 0, 0}});
            d++;
            continue;
        }
        if (unsigned kind = store_.kind(v)) {
            Chain &c = chains.back();
            if (c.last[kind] == v + 1)
                nodes_[i] = REMOVED;
            else
                c.last[kind] = v + 1;
        }
    }
    return too_deep;
}

}  // namespace trovix
