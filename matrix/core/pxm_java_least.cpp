/*
 * Keeps one process-wide count in a relaxed atomic, which puts no order on other memory.
 */
#include "matrix/core/pxm_java_least.h"

#include <atomic>

namespace pxm {

namespace {
std::atomic<long> g_starts{0};
}  // namespace

void java_init() { g_starts.fetch_add(1, std::memory_order_relaxed); }

long java_init_count() { return g_starts.load(std::memory_order_relaxed); }

}  // namespace pxm
