// The choice between the baseline and the AVX2 builds of the char kernels' contiguous loops.
#include <atomic>

#include "matrix/ops/pxm_op_vector_loop.h"

namespace pxm {

namespace {

bool processor_has_avx2() {
#ifdef PXM_VECTOR_AVX2
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

std::atomic<bool> g_force_baseline{false};

}  // namespace

bool vector_avx2() {
    static const bool has = processor_has_avx2();
    return has && !g_force_baseline.load(std::memory_order_relaxed);
}

void vector_force_baseline(bool force) { g_force_baseline.store(force, std::memory_order_relaxed); }

}  // namespace pxm
