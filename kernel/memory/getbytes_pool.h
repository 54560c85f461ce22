// The small-block pools behind getbytes and freebytes.
#pragma once

#include <cstdint>

namespace rux {

// Returns a block whose header says it came from a pool (or a large block that a pool
// handed on) to where it came from; `size` is the header's size.
void freebytes_pool(uint32_t size, void *ptr);

}  // namespace rux
