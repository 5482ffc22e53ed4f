// The allocation figure of the debug statistics: the bytes that the
// reader, the tree, the personality and the conversion ask for, counted
// where they ask, whatever container then holds them.
#ifndef TROVIX_BASE_ALLOC_H
#define TROVIX_BASE_ALLOC_H

#include <cstddef>
#include <cstdint>

namespace trovix {

struct Allocations {
    uint32_t count = 0;
    void add(size_t n) { count += static_cast<uint32_t>(n); }
};

}  // namespace trovix

#endif
