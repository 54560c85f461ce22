// Geometry blocks.
#include "matrix/gl/mesh/pxm_gl_geometry_alloc.h"

#include <atomic>

#include "pxm_memory.h"

namespace pxm::gl {

namespace {
// Set by tests only.
std::atomic<int> g_skip{0};
std::atomic<int> g_fail{0};
}  // namespace

void *geometry_getbytes(int64_t n) {
    if (n <= 0 || n > INT32_MAX) return nullptr;
    if (g_fail.load(std::memory_order_relaxed) > 0) {
        // Skips are used up before failures: with skip 1 and count 2, the first call succeeds, the
        // next two return null and the fourth succeeds again.
        if (g_skip.load(std::memory_order_relaxed) > 0) {
            g_skip.fetch_sub(1, std::memory_order_relaxed);
        } else {
            g_fail.fetch_sub(1, std::memory_order_relaxed);
            return nullptr;
        }
    }
    return pxm_getbytes(static_cast<long>(n));
}

// Replaces both counters; a count of 0 turns the failures off.
void geometry_alloc_fail(int skip, int count) {
    g_skip.store(skip, std::memory_order_relaxed);
    g_fail.store(count, std::memory_order_relaxed);
}

}  // namespace pxm::gl
