// The bytes a test program has in use: the heap as the allocator (or the address sanitizer,
// which takes its place) counts it, plus the blocks the runtime's small-block pools have given
// out and not taken back. A loop that leaks nothing leaves it flat once warmed up.
#pragma once

#include <malloc.h>

#include "kernel/memory/sysmem.h"

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define RUXTEST_ASAN 1
// The address sanitizer's count of the bytes the program has allocated and not freed.
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

namespace ruxtest {

inline long long heap_in_use() {
#ifdef RUXTEST_ASAN
    long long heap = static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    // Blocks too large for the heap's arenas are mapped on their own: counted apart.
    const struct mallinfo2 info = mallinfo2();
    long long heap = static_cast<long long>(info.uordblks) + static_cast<long long>(info.hblkhd);
#endif
    for (int pool = 0; pool < 2; ++pool) {
        const rux::PoolStats s = rux::getbytes_poolstats(pool, false);
        heap += s.given - s.taken_back;
    }
    return heap;
}

}  // namespace ruxtest
