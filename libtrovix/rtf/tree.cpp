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

}  // namespace trovix
